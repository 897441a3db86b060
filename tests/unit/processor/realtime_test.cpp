// SPDX-License-Identifier: GPL-3.0-or-later
// The audio thread must never allocate or free: this program counts every heap call made
// by the processing thread while blocks are processed. Counting at the C allocator, not at
// operator new, also sees what the framework's buffers (AudioBuffer, HeapBlock) take with
// malloc, calloc and realloc.
//
// In a plain build the program defines the C allocator's entry points itself, over glibc's
// own (__libc_malloc and friends), which glibc supports for replacing malloc. A sanitizer
// owns those entry points: there the counts come from its allocation and release hooks.
#include "support/HeapCounter.h"
#include "support/ProcessorHarness.h"
#include "support/SongHost.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel::test;

/** Counts the heap calls this thread makes inside `during`. */
class HeapCalls
{
public:
    HeapCalls()
    {
        allocations = 0;
        releases = 0;
    }

    template <typename Work> void during (Work&& work)
    {
        countingHere = true;
        work();
        countingHere = false;
    }

    long allocated() const { return allocations.load(); }
    long released() const { return releases.load(); }
};

TEST (RealTime, TheCounterSeesEveryKindOfHeapCall)
{
    ASSERT_TRUE (hooksInstalled);
    HeapCalls calls;
    calls.during (
        []
        {
            juce::AudioBuffer<float> buffer (2, 100);
            juce::HeapBlock<float> block (100, true);
            block.realloc (200);
            auto* p = std::malloc (10);
            std::free (p);
            auto vector = std::make_unique<std::vector<int>> (5);
        });
    EXPECT_GE (calls.allocated(), 5);
    EXPECT_GE (calls.released(), 4);
}

TEST (RealTime, ProcessingNeverAllocatesInAnyLayout)
{
    struct Layout
    {
        int ins, outs;
    };
    for (const auto layout : {Layout{1, 1}, Layout{1, 2}, Layout{2, 2}})
    {
        SCOPED_TRACE (testing::Message() << layout.ins << " in, " << layout.outs << " out");
        OndrelChorusProcessor p;
        SongHost transport (133.0, 48000.0); // a host that tells the beats, not the time
        transport.tellsTime = false;
        p.setPlayHead (&transport);
        setLayout (p, layout.ins, layout.outs);
        p.prepareToPlay (48000, 256);

        const int channels = std::max (layout.ins, layout.outs);
        const auto music = noise (channels, 1024);
        juce::AudioBuffer<float> buffer (channels, 1024);
        juce::MidiBuffer midi;
        auto* depth = p.apvts.getParameter ("depth");
        auto* bloomOn = p.apvts.getParameter ("bloomon");
        auto* split2 = p.apvts.getParameter ("split2");
        auto* amtLow = p.apvts.getParameter ("amtlow");
        auto* sync = p.apvts.getParameter ("sync");
        auto* syncNote = p.apvts.getParameter ("syncnote");

        HeapCalls calls;
        for (int block = 0; block < 200; ++block)
        {
            // Block sizes up to and beyond the prepared size, with automation, Bloom and
            // sync toggles, bypass switches and transport starts and jumps in between.
            const int len = (block * 97) % 1024;
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, len);
            // Stretches of silence with the transport stopped, then a start: a restart.
            transport.playing = (block / 20) % 2 == 1;
            for (int ch = 0; ch < view.getNumChannels(); ++ch)
                if (transport.playing)
                    view.copyFrom (ch, 0, music, ch, 0, len);
                else
                    view.clear (ch, 0, len);
            depth->setValueNotifyingHost ((float)(block % 10) / 10.0f);
            split2->setValueNotifyingHost ((float)(block % 7) / 7.0f);
            amtLow->setValueNotifyingHost (block % 3 == 0 ? 1.0f : 0.0f);
            if (block % 25 == 0)
                bloomOn->setValueNotifyingHost (bloomOn->getValue() > 0.5f ? 0.0f : 1.0f);
            // Tempo sync on and off, other notes, and the song jumping far ahead now and
            // then: a landing there sets the drifts from a long history.
            if (block % 11 == 0)
                sync->setValueNotifyingHost (sync->getValue() > 0.5f ? 0.0f : 1.0f);
            syncNote->setValueNotifyingHost ((float)(block % 16) / 15.0f);
            if (block % 13 == 0)
                transport.locate (1.0e5 * block);
            else
                transport.advance (len);
            calls.during (
                [&]
                {
                    if ((block / 17) % 2 == 0)
                        p.processBlock (view, midi);
                    else
                        p.processBlockBypassed (view, midi);
                });
        }
        EXPECT_EQ (calls.allocated(), 0);
        EXPECT_EQ (calls.released(), 0);
    }
}
} // namespace
