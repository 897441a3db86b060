// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark's fixed situation, shared by the timing benchmark and the instruction
// counter: one stereo instance at 48 kHz in 512-sample blocks (or the smaller blocks a
// host with a short latency sends), fed a second of noise over and over, in one of four
// settings.
#pragma once

#include "processor/OndrelChorusProcessor.h"
#include "processor/SongPlayHead.h"

namespace ondrel::bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int sourceBlocks = (int)sampleRate / blockSize; // about a second of input

enum class Setting
{
    defaults,
    lush,   // every band at full amount, lush 1
    bloom,  // the lush setting with Bloom on
    synced, // the lush setting synced to a host's transport playing at 120 BPM
};

inline const char* settingName (Setting s)
{
    switch (s)
    {
    case Setting::defaults:
        return "defaults";
    case Setting::lush:
        return "lush";
    case Setting::bloom:
        return "bloom";
    case Setting::synced:
        return "synced";
    }
    return "?";
}

inline void set (OndrelChorusProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** The synced setting's song: a host's transport playing at 120 BPM from its start; the
    caller moves it on after each block. */
constexpr double songBpm = 120.0;
inline SongPlayHead playingSong() { return SongPlayHead (songBpm, sampleRate); }

/** Applies the setting and prepares the processor for blocks of up to `block` samples;
    `song` is the transport of the synced setting and must outlive the processor's use. */
inline void configure (OndrelChorusProcessor& p, Setting setting, SongPlayHead* song = nullptr, int block = blockSize)
{
    if (setting != Setting::defaults)
    {
        for (auto* id : ParamIDs::amount)
            set (p, id, 1.0f);
        set (p, ParamIDs::lush, 1.0f);
        if (setting == Setting::bloom)
            set (p, ParamIDs::bloomOn, 1.0f);
        if (setting == Setting::synced)
        {
            set (p, ParamIDs::sync, 1.0f);
            p.setPlayHead (song);
        }
    }
    p.prepareToPlay (sampleRate, block);
}

/** Noise at half scale, different on the two channels, the same on every run. */
inline juce::AudioBuffer<float> makeSource()
{
    juce::AudioBuffer<float> source (2, sourceBlocks * blockSize);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    return source;
}

/** Copies source block `index` (wrapping), as long as the host buffer, into it; the copy
    costs well under one percent of the processing. */
inline void loadBlock (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source, int index)
{
    const int n = buffer.getNumSamples();
    const int start = (index % (source.getNumSamples() / n)) * n;
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, source, ch, start, n);
}
} // namespace ondrel::bench
