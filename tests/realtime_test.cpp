// The audio thread must never allocate: this program counts every heap allocation made
// while blocks are processed, through a replaced global operator new.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Gate for the counter. Allocations made while it is false, such as those of setup and of the test
// framework, are not counted.
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

// Shared body of the throwing operator new forms. malloc may return null for a size of zero, which
// would look like exhausted memory, so one byte is requested instead.
void* allocate (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
// Every replaced new takes its memory from malloc, so each delete form has to hand it to free. The
// sized forms ignore the size.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
using namespace ondrel::test;

// Play head that reports only whether the transport runs, set by the test before each block.
struct Transport : juce::AudioPlayHead
{
    bool playing = false;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};

TEST (RealTime, ProcessingNeverAllocates)
{
    for (int outs : { 1, 2 })
    {
        OndrelChorusProcessor p;
        Transport transport;
        p.setPlayHead (&transport);
        setLayout (p, 1, outs);
        p.prepareToPlay (48000, 256);

        // Kept apart from the working buffer because processing overwrites its input in place.
        const auto music = noise (2, 1024);
        juce::AudioBuffer<float> buffer (2, 1024);
        juce::MidiBuffer midi;
        auto* depth = p.apvts.getParameter ("depth");
        auto* bloomOn = p.apvts.getParameter ("bloomon");
        auto* split2 = p.apvts.getParameter ("split2");
        auto* amtLow = p.apvts.getParameter ("amtlow");

        // Buffers and parameter pointers are obtained before the gate opens, and it closes before
        // EXPECT_EQ, so only the loop is measured.
        allocations = 0;
        counting = true;
        for (int block = 0; block < 200; ++block)
        {
            // Block sizes up to and beyond the prepared size, with automation, Bloom
            // toggles, bypass switches and transport starts in between.
            const int len = (block * 97) % 1024;
            // len runs 0, 97, 194 up to 970 at block 10, then wraps to 43, so block 0 is empty.
            // The view borrows the buffer's memory and needs no allocation of its own.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, len);
            // Stretches of silence with the transport stopped, then a start: a restart.
            transport.playing = (block / 20) % 2 == 1;
            for (int ch = 0; ch < 2; ++ch)
                if (transport.playing)
                    view.copyFrom (ch, 0, music, ch, 0, len);
                else
                    view.clear (ch, 0, len);
            // These changes repeat every 10, 7 and 3 blocks, against 20-block transport stretches
            // and 17-block bypass stretches, so the combinations keep shifting.
            depth->setValueNotifyingHost ((float) (block % 10) / 10.0f);
            split2->setValueNotifyingHost ((float) (block % 7) / 7.0f);
            amtLow->setValueNotifyingHost (block % 3 == 0 ? 1.0f : 0.0f);
            if (block % 25 == 0)
                bloomOn->setValueNotifyingHost (bloomOn->getValue() > 0.5f ? 0.0f : 1.0f);
            if ((block / 17) % 2 == 0)
                p.processBlock (view, midi);
            else
                p.processBlockBypassed (view, midi);
        }
        counting = false;
        EXPECT_EQ (allocations.load(), 0) << outs << " output channel(s)";
    }
}
} // namespace
