// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/OndrelChorusProcessor.h"

#include <cmath>
#include <vector>

namespace ondrel::test
{
/** Sets a parameter to a value in its own units and notifies the host side, as
    automation would. */
inline void setParam (OndrelChorusProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline void setLayout (OndrelChorusProcessor& p, int in, int out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (in));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (out));
    p.setBusesLayout (layout);
}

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
inline juce::AudioBuffer<float> render (OndrelChorusProcessor& p, const juce::AudioBuffer<float>& input, int blockSize,
                                        bool bypassed = false)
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
