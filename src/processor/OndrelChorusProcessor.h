// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/BloomEnvelope.h"
#include "dsp/ChorusVoices.h"
#include "dsp/Crossover.h"
#include "dsp/OutputStage.h"
#include "dsp/SongSync.h"
#include "parameters/Parameters.h"
#include "processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The four-band chorus as the host sees it: buses, the block frame with its bypass
    crossfade, and the signal path. The host drives it on its audio thread; the editor
    reads `apvts` and the published values. */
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

    // Sample rates it is made for: anything a sound card or a file has, with room either
    // side; beyond, the delay lines alone would want gigabytes.
    static constexpr double minSampleRate = 1.0, maxSampleRate = 1536000.0;
    static constexpr double tailSeconds = 0.05;
    static constexpr double bypassFadeSeconds = 0.02;
    static constexpr double smoothingSeconds = 0.05;
    static constexpr double bloomSmoothingSeconds = 0.1;

    juce::AudioProcessorValueTreeState apvts;

    // Published for the editor at the end of every chunk (audio thread writes, any reads).
    std::array<std::atomic<float>, ondrel::numBands> bandPhase{};
    std::atomic<float> lfoPhase{0.0f};
    std::atomic<float> chorusLevel{0.0f};
    std::array<std::atomic<float>, ondrel::numBands> bloomLevel{1.0f, 1.0f, 1.0f, 1.0f};

    /** Starts the signal path over from the current parameter values, as a transport
        start after silence does: for a format entry whose host sets the parameters only
        after preparing (an LV2's control ports), so its first block sounds as a render
        with those settings. Audio thread, between blocks. */
    void restartFromCurrentValues() noexcept { restartSignalPath(); }

    /** Whether steady stereo chunks may run stage by stage (the default). Tests turn it
        off to hold those runs to the sample-by-sample loop. */
    void allowSteadyRuns (bool allowed) noexcept { steadyRunsAllowed = allowed; }

    /** The crossover, for tests that inspect the clamped splits. */
    const ondrel::Crossover& getCrossover() const noexcept { return crossover; }
    const ondrel::ChorusVoices& getVoices() const noexcept { return voices; }
    const ondrel::BloomEnvelope& getBloom() const noexcept { return bloom; }

private:
    void runBlockFrame (juce::AudioBuffer<float>& buffer, float target);
    void process (juce::AudioBuffer<float>& buffer);
    void processSteady (float* const (&io)[2], int n, float swirl, float bloomAmount) noexcept;
    void readBlockRateParameters (int samples);
    using HostPosition = juce::Optional<juce::AudioPlayHead::PositionInfo>;
    void readSongPosition (const HostPosition& position);
    void setMovementRate (int samples) noexcept;
    void restartSignalPath() noexcept;
    bool transportStarts (const HostPosition& position) noexcept;
    void countSilence (const juce::AudioBuffer<float>& chunk, int inChannels) noexcept;
    bool linesHaveFadedOut() const noexcept;

    /** The bypass crossfade at `mix` (1 the processed signal, 0 the dry). Fully bypassed
        it is the dry sample itself, bit for bit, whatever the processed one holds (an
        infinite input would otherwise come out as NaN). */
    static float crossfade (float dry, float processed, float mix) noexcept
    {
        return mix == 0.0f ? dry : dry + mix * (processed - dry);
    }

    // Bypass crossfade: the dry history and the crossfade position.
    std::array<std::vector<float>, 2> dryRing;
    juce::AudioBuffer<float> dryBuffer;
    int maxBlock = 512;
    int ringMask = 0;
    int ringPos = 0;
    float bypassMix = 1.0f;
    float bypassTarget = 1.0f;
    float bypassStep = 0.001f;
    float currentSampleRate = 48000.0f;
    double preparedRate = 48000.0;

    // Transport restart: whether the last position news said playing, and how many
    // input samples in a row were exactly 0 (capped at one line length).
    bool wasPlaying = false;
    int silentSamples = 0;

    // The song position and tempo the synced movement follows.
    ondrel::SongSync song;

    // The factory preset applied last; not part of the saved state.
    int currentProgram = 0;
    std::atomic<unsigned int> replacements{0};

    // The signal path, one stage each, in processing order.
    ondrel::Crossover crossover;
    ondrel::ChorusVoices voices;

    juce::SmoothedValue<float> smoothDepth, smoothWidth, smoothMix, smoothOutput, smoothSwirl, smoothLush;
    std::array<juce::SmoothedValue<float>, ondrel::numBands> smoothAmount;
    ondrel::OutputStage outputStage;
    juce::SmoothedValue<float> smoothBloom;

    ondrel::BloomEnvelope bloom;

    // Stereo chunks where nothing ramps or glides run stage by stage over runs of up to
    // steadyRun samples: input, Bloom and phases per sample into this scratch, then the
    // crossover, the voices and the output mix each over the run. Made with the processor, so the audio
    // thread never allocates it.
    static constexpr int steadyRun = 256;
    struct SteadyScratch
    {
        alignas (32) float input[steadyRun * 2];
        alignas (32) float bands[steadyRun][ondrel::numBands][2];
        alignas (32) float phases[steadyRun * 8];
        alignas (32) float bloom[steadyRun * 8];
        alignas (32) float wet[2][steadyRun];
    };
    std::unique_ptr<SteadyScratch> steady = std::make_unique<SteadyScratch>();
    bool steadyRunsAllowed = true;

    // Raw parameter values, read once per chunk on the audio thread.
    struct RawParameters
    {
        std::atomic<float>*rate, *depth, *spread, *swirl, *width, *lush, *mix, *output, *bloom, *bloomOn;
        std::array<std::atomic<float>*, 3> split;
        std::array<std::atomic<float>*, ondrel::numBands> amount;
        std::atomic<float>*sync, *syncNote;
    } raw;

    std::array<float, 3> currentSplits() const noexcept;
    float bloomTarget() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelChorusProcessor)
};
