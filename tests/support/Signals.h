// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Test signals and how to run them through anything that takes blocks as a host gives
// them (the framework adapter or the engine harness).
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ondrel::test
{
/** Deterministic noise, the same for every run. */
inline juce::AudioBuffer<float> noise (int channels, int samples, float level = 0.5f, juce::int64 seed = 1)
{
    juce::AudioBuffer<float> b (channels, samples);
    juce::Random r (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, level * (2.0f * r.nextFloat() - 1.0f));
    return b;
}

/** Runs `input` through `p` in blocks of `blockSize`, returns the output. */
template <typename Chorus>
juce::AudioBuffer<float> render (Chorus& p, const juce::AudioBuffer<float>& input, int blockSize, bool bypassed = false)
{
    juce::AudioBuffer<float> out (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < out.getNumSamples(); start += blockSize)
    {
        const int len = std::min (blockSize, out.getNumSamples() - start);
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), start, len);
        if (bypassed)
            p.processBlockBypassed (view, midi);
        else
            p.processBlock (view, midi);
    }
    return out;
}

inline float maxAbsDiff (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float m = 0.0f;
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            m = std::max (m, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return m;
}

inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t)a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace ondrel::test
