// SPDX-License-Identifier: GPL-3.0-or-later
// Golden renders: every factory preset and a state saved by 0.5.2 render exactly the
// samples they rendered in 0.5.2. New parameters are appended with defaults that leave
// the sound alone, and these fingerprints hold them to it.
//
// ONDREL_PRINT_GOLDEN=1 prints fresh fingerprints instead of comparing, for a change
// that is meant to alter the sound (say so in the changelog).
#include "parameters/FactoryPresets.h"
#include "processor/OndrelChorusProcessor.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int renderSamples = 72000; // 1.5 s: several drift draws and a good part of a cycle

bool printing() { return std::getenv ("ONDREL_PRINT_GOLDEN") != nullptr; }

/** FNV-1a over the bit patterns of every sample, channel by channel. */
std::uint64_t fingerprint (const juce::AudioBuffer<float>& b)
{
    std::uint64_t h = 14695981039346656037ull;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            const float x = b.getSample (ch, i);
            std::memcpy (&bits, &x, sizeof bits);
            for (int k = 0; k < 4; ++k)
            {
                h ^= (bits >> (8 * k)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

/** The input through a file, so that another system's build renders this one's: written
    there as 32-bit floats, one channel after the other, when there is no file yet, and
    read from it when there is. */
void shareThroughFile (juce::AudioBuffer<float>& b, const juce::File& file)
{
    const auto bytesPerChannel = sizeof (float) * (size_t)b.getNumSamples();
    juce::MemoryBlock data;
    if (!file.existsAsFile())
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            data.append (b.getReadPointer (ch), bytesPerChannel);
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize())) << file.getFullPathName();
        return;
    }
    ASSERT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
    ASSERT_EQ (data.getSize(), bytesPerChannel * (size_t)b.getNumChannels()) << file.getFullPathName();
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        std::memcpy (b.getWritePointer (ch), static_cast<const char*> (data.getData()) + (size_t)ch * bytesPerChannel,
                     bytesPerChannel);
}

/** A stereo input with a pitched part, so the movement shows, and noise in every band.
    The tone comes from the C library's sine, which other C libraries round differently
    (Wine's Windows runtime in about one sample in eighty): with ONDREL_GOLDEN_INPUT naming a file, the
    input goes through that file (see shareThroughFile), so a Windows build renders the
    input of the Linux one that the fingerprints were made from. */
juce::AudioBuffer<float> programme()
{
    auto b = ondrel::test::noise (2, renderSamples, 0.2f, 7);
    for (int i = 0; i < renderSamples; ++i)
    {
        const float t = (float)i / (float)sampleRate;
        const float tone = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * t);
        b.addSample (0, i, tone);
        b.addSample (1, i, 0.8f * tone);
    }
    if (const char* path = std::getenv ("ONDREL_GOLDEN_INPUT"))
        shareThroughFile (b, juce::File (path));
    return b;
}

std::uint64_t renderFingerprint (OndrelChorusProcessor& p)
{
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    return fingerprint (ondrel::test::render (p, programme(), blockSize));
}

void check (const char* name, std::uint64_t got, std::uint64_t expected)
{
    if (printing())
        std::printf ("    0x%016" PRIx64 "ull, // %s\n", got, name);
    else
        EXPECT_EQ (got, expected) << name << ": got 0x" << std::hex << got;
}

// Fingerprints of 0.5.2, in factory preset order.
constexpr std::uint64_t presetFingerprints[] = {
    0x8675cd3532c5b56dull, // Default Settings
    0x80dac5378202776cull, // Subtle Widener
    0xb9e1bd23d65ffc4dull, // Lush Pad Ensemble
    0x66318c1ee5ca1ffbull, // Bass-Safe Chorus
    0x2f60a46cc1923013ull, // Airy Shimmer
    0x64df07df984b7fddull, // Vintage Ensemble
    0x03196bae0e09d06cull, // Swirling Guitar
    0x23c86b64bd11b353ull, // Bloom Pluck
    0x77de60021fe5b4e5ull, // Bloom Percussion
    0x57654ad56ab39554ull, // Vocal Doubler
    0xef185924614c1d3aull, // Deep Slow Detune
    0xac2f8b7bdd619d28ull, // Fast Warble
};

TEST (GoldenRenders, EveryFactoryPresetRendersAsIn052)
{
    const auto& presets = ondrel::presets::factoryPresets;
    ASSERT_TRUE (printing() || std::size (presetFingerprints) == presets.size());
    for (size_t i = 0; i < presets.size(); ++i)
    {
        // Picked while synced, a preset still runs free, as it always has.
        OndrelChorusProcessor p;
        ondrel::test::setParam (p, ParamIDs::sync, 1.0f);
        p.setCurrentProgram ((int)i);
        check (presets[i].name, renderFingerprint (p), printing() ? 0 : presetFingerprints[i]);
    }
}

juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock block;
    const auto file = juce::File (ONDREL_TEST_FIXTURES).getChildFile (name);
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return block;
}

constexpr std::uint64_t state052Fingerprint = 0x60610fa316de60a3ull;

TEST (GoldenRenders, AStateSavedBy052RendersAsIn052)
{
    const auto block = fixture ("state-0.5.2.bin");
    ASSERT_GT (block.getSize(), 8u);
    // Restored over an instance synced to a sixteenth: a state from before tempo sync
    // runs free, as it did then.
    OndrelChorusProcessor p;
    ondrel::test::setParam (p, ParamIDs::sync, 1.0f);
    ondrel::test::setParam (p, ParamIDs::syncNote, (float)ondrel::params::syncNotes.size() - 2.0f);
    p.setStateInformation (block.getData(), (int)block.getSize());
    EXPECT_EQ (p.apvts.getRawParameterValue (ParamIDs::sync)->load(), 0.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue (ParamIDs::syncNote)->load(), (float)ondrel::params::defaultSyncNote);
    check ("state-0.5.2.bin", renderFingerprint (p), state052Fingerprint);
}
} // namespace
