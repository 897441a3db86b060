#pragma once

#include "processor/Simd.h"
#include "processor/Voicings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <utility>
#include <vector>

namespace ondrel
{
/** Slow random wander of one voice's delay: a fresh target every `period` samples,
    approached with a one-pole smoother. ChorusVoices keeps these in its own layout;
    this is how one record reads from outside. */
struct Drift
{
    juce::Random rng;
    int period = 1;
    int countdown = 0;
    float coeff = 0.0f;
    float current = 0.0f;
    float target = 0.0f;
};

/** The smoothed global values the voices read each sample. */
struct VoiceControls
{
    float depth, width, lush, swirl;
};

/** Per-band Bloom factors; both exactly 1 when Bloom is off. */
struct BloomFactors
{
    alignas (16) std::array<float, numBands> gain;
    alignas (16) std::array<float, numBands> depth;
};

/** The four bands' multi-voice modulated-delay choruses. Audio thread after prepare.

    The voices run in four-lane groups: LOW's two voices in one group, and the stereo
    bands' voices two to a group with channel 0 in lanes 0 and 1 and channel 1 in lanes 2
    and 3 (22 voice reads in six groups). Everything that depends only on the band is
    worked out for all four bands at once and spread onto the lanes, and only when its
    inputs change; per sample a lane computes its two sines, its drift, its delay and
    its cubic read. Every value that decides a delay is computed with the same
    operations in the same order as the one-voice-at-a-time formulation, so read
    positions are exact. */
class ChorusVoices
{
public:
    static constexpr int numChannels = 2;
    static constexpr float baseDelayMs = 14.0f;
    static constexpr float lineLengthMs = 40.0f;
    static constexpr float minDelaySamples = 2.0f;
    static constexpr float skipAmount = 0.00001f; // a band at or below this is not read

    /** Sizes and zeroes the lines, reseeds the drifts, zeroes the phases. */
    void prepare (float sampleRate);

    /** Block start: phase increments from the raw "rate" (Hz) and "spread" (0..1). */
    void setRate (float rateHz, float spread) noexcept;

    /** Writes this sample's band samples (bands[band][channel]) into the lines of the
        first nch channels. */
    void write (const float (&bands)[numBands][numChannels], int nch) noexcept
    {
        if (nch == numChannels && writePos[0] == writePos[1])
        {
            // Both channels in step, as always in stereo: one position for all eight lines,
            // whose order (band, then channel) is the order of `bands`.
            const int pos = writePos[0];
            float* line = lineData.data() + pos;
            const float* sample = &bands[0][0];
            for (int l = 0; l < numLines; ++l, line += lineStride)
                *line = sample[l];
            if (pos < guardSamples)
                for (int l = 0; l < numLines; ++l)
                    lineData[(size_t)(l * lineStride + lineSamples + pos)] = sample[l];
            writePos[0] = writePos[1] = (pos + 1) & mask;
            return;
        }
        for (int ch = 0; ch < nch; ++ch)
        {
            const int pos = writePos[(size_t)ch];
            float* first = lineData.data() + ch * lineStride + pos;
            for (int b = 0; b < numBands; ++b)
                first[2 * b * lineStride] = bands[b][ch];
            if (pos < guardSamples)
                for (int b = 0; b < numBands; ++b)
                    first[2 * b * lineStride + lineSamples] = bands[b][ch];
            writePos[(size_t)ch] = (pos + 1) & mask;
        }
    }

    /** Advances the master, band and shimmer phases by one sample. */
    void advancePhases() noexcept
    {
        using namespace simd;
        const float master = masterPhase + masterInc;
        masterPhase = master - simd::floor (master);

        F4 lfo = load (bandLfo.data()) + load (inc.data());
        if (pull != 0.0f)
        {
            // Below a spread of 0.05 every band is drawn toward the master phase by a
            // share of the shortest signed distance to it (-0.5 to below 0.5).
            const F4 before = load (bandLfo.data());
            F4 d = broadcast (masterPhase) - before;
            d = d - simd::floor (d + k.half, k.one);
            lfo = lfo + broadcast (pull) * d;
        }
        store (bandLfo.data(), lfo - simd::floor (lfo, k.one));

        const F4 shimmer = load (shimmerPhase.data()) + load (shimmerInc.data());
        store (shimmerPhase.data(), shimmer - simd::floor (shimmer, k.one));
    }

    /** The voices of all four bands for one sample: adds the chorus into wet[0..1].
        `amounts` are the bands' smoothed amounts for this sample (a band at or below
        skipAmount is skipped and its drifts hold still); `nch` is the number of channels
        processed. LOW's chorus goes to both channels. */
    void render (const float (&amounts)[numBands], const VoiceControls& c, const BloomFactors& bloom, int nch,
                 float (&wet)[numChannels]) noexcept;

    /** Published movement phase of a band: its phase staggered by the raw swirl. */
    float publishedBandPhase (int band, float swirlRaw) const noexcept;
    float masterPhaseValue() const noexcept { return masterPhase; }

    // Read-only views for tests and the display.
    float bandRateHz (int band) const noexcept { return inc[(size_t)band] * sampleRate; }
    float maxDelaySamples() const noexcept { return maxDelay; }
    int lineSize() const noexcept { return lineSamples; }
    /** Drift record of voice `voice` of band `band` on channel `ch`. */
    Drift drift (int band, int ch, int voice) const noexcept;

    static constexpr int numGroups = 6;
    static constexpr int numLanes = 4 * numGroups;
    static constexpr int numDrifts = numBands * numChannels * maxVoices;

private:
    // Band terms spread onto one group's lanes.
    struct GroupTerms
    {
        simd::F4 baseDelay; // 14 ms + voice spread x seat
        simd::F4 modDepth, shimmerDepth, driftDepth;
        simd::F4 halfCoefficient; // gain x pan weight / 2, 0 on lanes that do not sound
        simd::F4 active;          // lanes whose voice runs this sample
        bool anyActive = false;
    };

    // What the band terms are worked out from; they are redone only when this changes.
    struct TermInputs
    {
        simd::F4 amounts, gainBloom, depthBloom;
        simd::F4 controls; // depth, width, lush, channels
    };

    // The band terms of all four bands, one band per lane.
    struct BandTerms
    {
        simd::F4 modDepth, shimmerDepth, driftDepth, voiceSpread, panSpread, gain;
        simd::F4 active; // bands above skipAmount
        float baseDelay;
    };

    void updateTerms() noexcept;
    template <size_t... G> void spreadTerms (const BandTerms& bands, int nch, std::index_sequence<G...>) noexcept;
    template <int G> void spreadTerms (const BandTerms& bands, int nch) noexcept;
    // Sine and cosine of this sample's movement phase of each band, per channel, and of
    // each band's shimmer phase.
    struct Phasors
    {
        simd::F4 lfoSin[2], lfoCos[2];
        simd::F4 shimmerSin, shimmerCos;
    };

    template <size_t... G>
    simd::F4 renderGroups (const Phasors& ph, simd::F4 newest, std::index_sequence<G...>) noexcept;
    template <int G> simd::F4 renderGroup (const Phasors& ph, simd::F4 newest) noexcept;
    template <int G> simd::F4 advanceDrifts (simd::F4 active) noexcept;
    void advanceDriftCounts() noexcept
    {
        using namespace simd;
        static_assert (numLines == 8, "two vectors of line counts");
        int* evaluations = lineEvaluations.data();
        const I4 low = load (evaluations) - load (lineRuns.data());
        const I4 high = load (evaluations + 4) - load (lineRuns.data() + 4);
        store (evaluations, low);
        store (evaluations + 4, high);
        const int dueLines = signBits (equal (low, load (lineNextDraw.data()))) |
                             signBits (equal (high, load (lineNextDraw.data() + 4))) << 4;
        if (dueLines != 0)
            drawTargets (dueLines);
    }
    void drawTargets (int dueLines) noexcept;

    // The eight lines (band-major, then channel) in one block, each followed by a copy
    // of its first samples so that a voice's four taps are always contiguous.
    static constexpr int guardSamples = 4;
    std::vector<float> lineData;
    int lineSamples = 0, lineStride = 0, mask = 0;
    std::array<int, numChannels> writePos{};
    std::array<simd::I4, numGroups> laneLineStart{};

    // Drift generators by record (band, channel, voice), and their running values by lane.
    // A drift draws a new target every `period` evaluations of its voice. The voices of
    // one line (band and channel) are evaluated together, so the line counts evaluations
    // and knows when its next draw is due: per sample one comparison per line instead of
    // a countdown per voice.
    static constexpr int numLines = numBands * numChannels;
    std::array<juce::Random, numDrifts> driftRng;
    std::array<int, numDrifts> driftPeriod{};
    float driftCoeff = 0.0f;
    std::array<int, numLanes> driftRemaining{}; // evaluations from the line's last count reset to the next draw
    std::array<bool, numLanes> driftStarted{};  // drawn its first target
    alignas (16) std::array<float, numLanes> driftCurrent{};
    alignas (16) std::array<float, numLanes> driftTarget{};
    alignas (16) std::array<int, numLines> lineEvaluations{}; // since the line's last draw
    alignas (16) std::array<int, numLines> lineNextDraw{};    // evaluations at which a voice of the line draws
    alignas (16) std::array<int, numLines> lineRuns{};        // -1 for lines whose voices run

    alignas (16) std::array<float, numBands> bandLfo{};
    alignas (16) std::array<float, numBands> shimmerPhase{};
    alignas (16) std::array<float, numBands> inc{};
    alignas (16) std::array<float, numBands> shimmerInc{};
    float masterPhase = 0.0f, masterInc = 0.0f, pull = 0.0f;
    float maxDelay = 0.0f;
    float sampleRate = 48000.0f;
    float msToSamples = 48.0f;

    // Voicing depths in samples where the one-voice formulation forms them first.
    alignas (16) std::array<float, numBands> driftSamples{};
    alignas (16) std::array<float, numBands> spreadSamples{};
    alignas (16) std::array<float, numBands> shimmerSamples{};
    alignas (16) std::array<float, numBands> gainGrowth{}; // 0.85 (sqrt N - 1)

    // Vector constants, kept in the object so that the loop reads them from memory.
    struct Constants
    {
        simd::SineConstants sine;
        simd::F4 one = simd::broadcast (1.0f), half = simd::broadcast (0.5f), three = simd::broadcast (3.0f);
        simd::F4 minDelay, maxDelay, driftCoeff;
        simd::I4 mask, minusOne = simd::broadcast (-1);
    } k;

    std::array<GroupTerms, numGroups> terms{};
    // Channel 1's movement leads by 0.5 x width x stereo cycles: the turn's cos and sin.
    simd::F4 channelTurnSin{}, channelTurnCos{};

    // Each lane's voice turn: cos and sin of 2 pi v / N.
    struct VoiceTurns
    {
        alignas (16) float cos[4];
        alignas (16) float sin[4];
    };
    std::array<VoiceTurns, numGroups> voiceTurns{};
    TermInputs held{};
    bool anyVoice = false;
};
} // namespace ondrel
