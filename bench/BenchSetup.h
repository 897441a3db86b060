// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark's fixed situation, shared by the timing benchmark and the instruction
// counter: one stereo instance at 48 kHz in 512-sample blocks (or the smaller blocks a
// host with a short latency sends), fed a second of noise over and over, in one of four
// settings. The audio figures run the engine itself, with a parameter store, as every
// format does; the window's figures (WindowSetup.h) run the framework adapter.
#pragma once

#include "parameters/ParameterStore.h"
#include "processor/ChorusEngine.h"
#include "processor/SongPlayHead.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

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

/** The engine as a host runs it: its parameters in a store, blocks with the transport. */
struct EngineChorus
{
    params::ParameterStore store;
    ChorusEngine engine{store.refs()};
    juce::AudioPlayHead* head = nullptr;

    void setPlayHead (juce::AudioPlayHead* h) { head = h; }
    void prepareToPlay (double rate, int samplesPerBlock) { engine.prepare (rate, samplesPerBlock); }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        engine.process (buffer, false, {}, head != nullptr ? head->getPosition() : ChorusEngine::HostPosition{});
    }
    const ChorusVoices& getVoices() const noexcept { return engine.getVoices(); }
};

/** Sets a parameter in its own units, as a host's automation does. */
inline void set (EngineChorus& p, const char* id, float value) { p.store.setPlain (params::indexOf (id), value); }

/** The synced setting's song: a host's transport playing at 120 BPM from its start; the
    caller moves it on after each block. */
constexpr double songBpm = 120.0;
inline SongPlayHead playingSong() { return SongPlayHead (songBpm, sampleRate); }

/** Applies the setting and prepares the chorus for blocks of up to `block` samples: the
    engine, or the framework adapter (WindowSetup.h), each with a `set` for its parameters
    found by argument-dependent lookup. `song` is the transport of the synced setting and
    must outlive the chorus's use. */
template <typename Chorus>
void configure (Chorus& p, Setting setting, SongPlayHead* song = nullptr, int block = blockSize)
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
