// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/Parameters.h"
#include "processor/ChorusEngine.h"
#include "processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The four-band chorus as the framework's hosts see it: a thin adapter that gives the
    engine (ChorusEngine) the framework's parameter tree, buses, play head and state. The
    host drives it on its audio thread; the editor reads `apvts` and the published values. */
class OndrelChorusProcessor : public juce::AudioProcessor
{
public:
    OndrelChorusProcessor();
    ~OndrelChorusProcessor() override;

    /** The parameters in host order. Any thread. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout() { return ondrel::params::createLayout(); }

    /** "200 Hz", "1.5 kHz": every frequency on screen and in the host reads this way. */
    static juce::String formatHz (float hz) { return ondrel::params::formatHz (hz); }

    // Single precision only; the double-precision overloads keep the framework's default.
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return tailSeconds; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    /** The factory presets are the programs. Message thread. */
    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    /** Applies factory preset `index` to every parameter through the path that
        notifies the host and every listener, as a restore does; any other index changes
        nothing. Message thread. */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    /** Factory presets are read-only: nothing to rename. */
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** setStateInformation, saying whether it took the block (a refused one changes nothing). */
    bool restoreState (const void* data, int sizeInBytes);
    /** How many times the whole setting has been replaced: a restored state or a program
        chosen. The window names the preset anew after each, and forgets the undo steps
        from before one it did not make itself. Any thread. */
    unsigned int settingReplacements() const noexcept { return replacements.load(); }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The engine's limits and timings, under the names the formats and tests use.
    static constexpr double minSampleRate = ondrel::ChorusEngine::minSampleRate;
    static constexpr double maxSampleRate = ondrel::ChorusEngine::maxSampleRate;
    static constexpr double tailSeconds = ondrel::ChorusEngine::tailSeconds;
    static constexpr double bypassFadeSeconds = ondrel::ChorusEngine::bypassFadeSeconds;
    static constexpr double smoothingSeconds = ondrel::ChorusEngine::smoothingSeconds;
    static constexpr double bloomSmoothingSeconds = ondrel::ChorusEngine::bloomSmoothingSeconds;

    juce::AudioProcessorValueTreeState apvts;

private:
    /** The framework's raw parameter values, in table order, for the engine. */
    ondrel::params::ParameterRefs rawParameters();
    void runBlock (juce::AudioBuffer<float>& buffer, bool bypassed);

    ondrel::ChorusEngine engine;

public:
    // Published by the engine for the editor at the end of every chunk (audio thread
    // writes, any reads).
    std::array<std::atomic<float>, ondrel::numBands>& bandPhase = engine.published.bandPhase;
    std::atomic<float>& lfoPhase = engine.published.lfoPhase;
    std::atomic<float>& chorusLevel = engine.published.chorusLevel;
    std::array<std::atomic<float>, ondrel::numBands>& bloomLevel = engine.published.bloomLevel;

    /** All of them, as one block both sides of an LV2 instance know. */
    const ondrel::PublishedValues& publishedValues() const noexcept { return engine.published; }

    /** Starts the signal path over from the current parameter values, as a transport
        start after silence does: for a format entry whose host sets the parameters only
        after preparing (an LV2's control ports), so its first block sounds as a render
        with those settings. Audio thread, between blocks. */
    void restartFromCurrentValues() noexcept { engine.restartFromCurrentValues(); }

    /** Whether steady stereo chunks may run stage by stage (the default). Tests turn it
        off to hold those runs to the sample-by-sample loop. */
    void allowSteadyRuns (bool allowed) noexcept { engine.allowSteadyRuns (allowed); }

    /** The crossover, for tests that inspect the clamped splits. */
    const ondrel::Crossover& getCrossover() const noexcept { return engine.getCrossover(); }
    const ondrel::ChorusVoices& getVoices() const noexcept { return engine.getVoices(); }
    const ondrel::BloomEnvelope& getBloom() const noexcept { return engine.getBloom(); }

private:
    // The factory preset applied last; not part of the saved state.
    int currentProgram = 0;
    std::atomic<unsigned int> replacements{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelChorusProcessor)
};
