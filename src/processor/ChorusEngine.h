// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/BloomEnvelope.h"
#include "dsp/ChorusVoices.h"
#include "dsp/Crossover.h"
#include "dsp/OutputStage.h"
#include "dsp/SongSync.h"
#include "parameters/ParameterStore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace ondrel
{
/** What the signal path shows the window while it runs: written by the audio thread at
    the end of every chunk, read by any thread. Plain atomics, so a window in another
    binary of the same process (an LV2 UI with instance access) reads them too. */
struct PublishedValues
{
    std::array<std::atomic<float>, numBands> bandPhase{};
    std::atomic<float> lfoPhase{0.0f};
    std::atomic<float> chorusLevel{0.0f};
    std::array<std::atomic<float>, numBands> bloomLevel{1.0f, 1.0f, 1.0f, 1.0f};
};

/** The four-band chorus without any host: the block frame with its bypass crossfade, the
    buses' channel handling, song sync, the restart after silence and the signal path.
    Reads the parameters through one set of atomics (the framework's or a store's). Every
    format and tool runs this; the framework's AudioProcessor adapter is one of them. */
class ChorusEngine
{
public:
    /** The engine reads `parameters` for as long as it lives. */
    explicit ChorusEngine (const params::ParameterRefs& parameters);
    ~ChorusEngine();

    /** The channels of the main input and output buses, and of all buses. */
    struct Channels
    {
        int mainIn = 2, mainOut = 2, totalIn = 2, totalOut = 2;
    };

    using HostPosition = juce::Optional<juce::AudioPlayHead::PositionInfo>;

    // Sample rates it is made for: anything a sound card or a file has, with room either
    // side; beyond, the delay lines alone would want gigabytes.
    static constexpr double minSampleRate = 1.0, maxSampleRate = 1536000.0;
    static constexpr double tailSeconds = 0.05;
    static constexpr double bypassFadeSeconds = 0.02;
    static constexpr double smoothingSeconds = 0.05;
    static constexpr double bloomSmoothingSeconds = 0.1;

    /** Prepares for blocks of up to `samplesPerBlock` (longer ones go in pieces). Not
        beside `process`. */
    void prepare (double sampleRate, int samplesPerBlock);

    /** Runs one block in place: processed (`bypassed` false) or crossfading to the dry
        input. `position` is the host's news of its transport for this block, if any;
        `latencySamples` the latency reported to the host. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer, bool bypassed, const Channels& channels,
                  const HostPosition& position, int latencySamples = 0);

    /** Starts the signal path over from the current parameter values, as a transport
        start after silence does. Audio thread, between blocks. */
    void restartFromCurrentValues() noexcept { restartSignalPath(); }

    /** Whether steady stereo chunks may run stage by stage (the default). Tests turn it
        off to hold those runs to the sample-by-sample loop. */
    void allowSteadyRuns (bool allowed) noexcept { steadyRunsAllowed = allowed; }

    /** The crossover, for tests that inspect the clamped splits. */
    const Crossover& getCrossover() const noexcept { return crossover; }
    const ChorusVoices& getVoices() const noexcept { return voices; }
    const BloomEnvelope& getBloom() const noexcept { return bloom; }

    PublishedValues published;

private:
    using Param = params::Param;

    void processChunk (juce::AudioBuffer<float>& buffer, const Channels& channels);
    void processSteady (float* const (&io)[2], int n, float swirl, float bloomAmount) noexcept;
    void processSteadyAvx2 (float* const (&io)[2], int n, float swirl, float bloomAmount) noexcept;
    void steadyRuns (float* const (&io)[2], int n, float swirl, float bloomAmount) noexcept;
    void readBlockRateParameters (int samples);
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

    const params::ParameterRefs raw;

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
    SongSync song;

    // The signal path, one stage each, in processing order.
    Crossover crossover;
    ChorusVoices voices;

    juce::SmoothedValue<float> smoothDepth, smoothWidth, smoothMix, smoothOutput, smoothSwirl, smoothLush;
    std::array<juce::SmoothedValue<float>, numBands> smoothAmount;
    OutputStage outputStage;
    juce::SmoothedValue<float> smoothBloom;

    BloomEnvelope bloom;

    // Stereo chunks where nothing ramps or glides run stage by stage over runs of up to
    // steadyRun samples: input, Bloom and phases per sample into this scratch, then the
    // crossover, the voices and the output mix each over the run. Made with the engine, so
    // the audio thread never allocates it.
    static constexpr int steadyRun = 256;
    struct SteadyScratch
    {
        alignas (32) float input[steadyRun * 2];
        alignas (32) float bands[steadyRun][numBands][2];
        alignas (32) float phases[steadyRun * 8];
        alignas (32) float bloom[steadyRun * 8];
        alignas (32) float wet[2][steadyRun];
    };
    std::unique_ptr<SteadyScratch> steady = std::make_unique<SteadyScratch>();
    bool steadyRunsAllowed = true;
    bool steadyOnAvx2 = false; // the steady runs' own code for AVX2, where the voices run on it

    std::array<float, 3> currentSplits() const noexcept;
    float bloomTarget() const noexcept;
    float amount (size_t band) const noexcept { return raw.load ((Param)((int)Param::amountLow + (int)band)); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusEngine)
};
} // namespace ondrel
