// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The engine on its own, driven as a host drives the plug-in: a parameter store for its
// parameters, blocks and the play head as the framework adapter passes them on. For the
// test programs that need the signal path and nothing of the framework's plug-in side, so
// they link the engine library alone.
#include "parameters/ParameterStore.h"
#include "processor/ChorusEngine.h"
#include "support/Signals.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace ondrel::test
{
class EngineUnderTest
{
public:
    EngineUnderTest() : engine (store.refs()) {}

    static constexpr double bypassFadeSeconds = ChorusEngine::bypassFadeSeconds;
    static constexpr double tailSeconds = ChorusEngine::tailSeconds;

    void prepareToPlay (double sampleRate, int samplesPerBlock) { engine.prepare (sampleRate, samplesPerBlock); }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { run (buffer, false); }
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { run (buffer, true); }
    /** The host's transport, asked once a block, as the adapter asks it. */
    void setPlayHead (juce::AudioPlayHead* head) { playHead = head; }
    /** The main buses' channels (the adapter's layouts: mono, mono to stereo, stereo). */
    void setChannels (int in, int out) { channels = {in, out, in, out}; }

    void restartFromCurrentValues() noexcept { engine.restartFromCurrentValues(); }
    void allowSteadyRuns (bool allowed) noexcept { engine.allowSteadyRuns (allowed); }
    const Crossover& getCrossover() const noexcept { return engine.getCrossover(); }
    const ChorusVoices& getVoices() const noexcept { return engine.getVoices(); }
    const BloomEnvelope& getBloom() const noexcept { return engine.getBloom(); }

    /** A parameter's value as the signal path reads it. */
    float value (const char* id) const { return store.get (params::indexOf (id)); }

    params::ParameterStore store;

private:
    ChorusEngine engine;
    ChorusEngine::Channels channels;
    juce::AudioPlayHead* playHead = nullptr;

    void run (juce::AudioBuffer<float>& buffer, bool bypassed)
    {
        const auto position = playHead != nullptr ? playHead->getPosition() : ChorusEngine::HostPosition{};
        engine.process (buffer, bypassed, channels, position);
    }

public:
    // As the adapter publishes them.
    std::array<std::atomic<float>, numBands>& bandPhase = engine.published.bandPhase;
    std::atomic<float>& lfoPhase = engine.published.lfoPhase;
    std::atomic<float>& chorusLevel = engine.published.chorusLevel;
    std::array<std::atomic<float>, numBands>& bloomLevel = engine.published.bloomLevel;
};

/** Sets a parameter to a value in its own units, as automation through the adapter would
    (the store rounds as the framework's parameter does). */
inline void setParam (EngineUnderTest& p, const char* id, float value)
{
    const int index = params::indexOf (id);
    jassert (index >= 0);
    p.store.setPlain (index, value);
}

inline void setLayout (EngineUnderTest& p, int in, int out) { p.setChannels (in, out); }
} // namespace ondrel::test
