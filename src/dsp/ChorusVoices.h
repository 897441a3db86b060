// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/Voicings.h"
#include "dsp/simd/Simd.h"
#include "dsp/simd/SimdPath.h"
#include "dsp/simd/VoiceLanes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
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
struct alignas (16) VoiceControls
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

    The voices run in lanes (see voiceLayout): 22 voice reads and LOW's two again for
    channel 1, in six groups of four. What depends only on the controls is worked out per
    lane when they change. Per sample each band's movement and shimmer phasors (sine and
    cosine) are taken once, and each voice turns them by its place on the cycle; then a
    lane computes its drift, its delay and its cubic read. That render runs on the
    instruction set chosen at prepare (eight lanes where the CPU has AVX2), every choice
    giving the same output bit for bit. Every value that decides a delay is computed
    with the same operations in the same order as the one-voice-at-a-time formulation
    kept in the tests, so read positions agree to rounding. */
class ChorusVoices
{
public:
    static constexpr int numChannels = 2;
    static constexpr float baseDelayMs = 14.0f;
    static constexpr float lineLengthMs = 40.0f;
    static constexpr float minDelaySamples = 2.0f;
    static constexpr float skipAmount = 0.00001f; // a band at or below this is not read

    static constexpr int numGroups = voiceLayout::numGroups;
    static constexpr int numLanes = voiceLayout::numLanes;
    static constexpr int numLines = numBands * numChannels;
    static constexpr int numDrifts = numBands * numChannels * maxVoices;

    /** Sizes the lines for the rate, then reset(); the render runs on `path` from
        here on (a path the CPU lacks falls back to the fastest it has). */
    void prepare (float sampleRate, SimdPath path = fastestSimdPath());

    /** The instruction set the render runs on. */
    SimdPath simdPath() const noexcept { return path; }

    /** Zeroes the lines, reseeds the drifts and zeroes the phases in place, keeping the
        prepared sizes: safe on the audio thread. */
    void reset() noexcept;

    /** Block start: phase increments from the base movement rate (Hz: the raw "rate",
        or the synced note at the host's tempo) and the raw "spread" (0..1). */
    void setRate (float rateHz, float spread) noexcept;

    /** After setRate, while the song plays at a known place: `cycles` is how many cycles
        of the base rate the song has run from its start to this block's first sample, and
        `songSample` how many samples. The phases follow from them: each band's movement
        the phase it would hold had it run from the song's start at the base rate set,
        its band ratio and, below a spread of 0.05, the pull toward the master phase; the
        shimmer the phase it would hold after `songSample` samples. With `land` (a start,
        a jump or a loop) the phases take those values now, and the drifts the values
        they would hold after `songSample` samples from preparation (before the song's
        start, negative: the drifts hold still until it); otherwise the phases
        glide there over the next `samples` samples, each moving at most `glideShare`
        faster or slower than its rate, so that a tempo, note or spread change never
        makes the movement jump. */
    void followSong (double cycles, juce::int64 songSample, bool land, int samples) noexcept;

    /** How much faster or slower than its rate a phase may run while it glides to the
        song's phase. */
    static constexpr float glideShare = 0.5f;

    /** Writes this sample's band samples (bands[band][channel]) into the lines of the
        first nch channels. */
    void write (const float (&bands)[numBands][numChannels], int nch) noexcept
    {
        if (nch == numChannels && writePos[0] == writePos[1])
        {
            // Both channels in step, as always in stereo: one position for all eight lines,
            // whose order (band, then channel) is the order of `bands`.
            const int pos = writePos[0];
            const float* sample = &bands[0][0];
            float* line = lineData.data() + frontGuard + pos;
            for (int l = 0; l < numLines; ++l, line += lineStride)
                *line = sample[l];
            if (needsGuardCopy (pos))
                for (int l = 0; l < numLines; ++l)
                    copyToGuard (l, pos, sample[l]);
            const int next = (pos + 1) & mask;
            writePos[0] = writePos[1] = next;
            lanes.newest[0] = lanes.newest[1] = (float)(next - 1);
            return;
        }
        for (int ch = 0; ch < nch; ++ch)
        {
            const int pos = writePos[(size_t)ch];
            for (int b = 0; b < numBands; ++b)
            {
                const int l = 2 * b + ch;
                lineData[(size_t)(l * lineStride + frontGuard + pos)] = bands[b][ch];
                if (needsGuardCopy (pos))
                    copyToGuard (l, pos, bands[b][ch]);
            }
            writePos[(size_t)ch] = (pos + 1) & mask;
            lanes.newest[ch] = (float)(writePos[(size_t)ch] - 1);
        }
    }

    /** The master, band and shimmer phases held in locals over a run of samples. */
    struct PhaseRun
    {
        float master;
        simd::F4 lfo, shimmer;
    };

    /** A run of phase steps starts from the current phases; stepPhases() then does what
        advancePhases() does on it, and endPhases() keeps the phases the run reached.
        Audio thread. */
    PhaseRun beginPhases() const noexcept
    {
        return {masterPhase, simd::load (lanes.bandLfo), simd::load (lanes.shimmerPhase)};
    }

    /** One sample's step of a run, storing the bands' movement phases, then their shimmer
        phases, in to (16-byte aligned). */
    void stepPhases (PhaseRun& r, float* to) const noexcept
    {
        stepPhases (r.master, r.lfo, r.shimmer);
        simd::store (to, r.lfo);
        simd::store (to + 4, r.shimmer);
    }

    void endPhases (const PhaseRun& r) noexcept
    {
        masterPhase = r.master;
        simd::store (lanes.bandLfo, r.lfo);
        simd::store (lanes.shimmerPhase, r.shimmer);
    }

    /** advancePhases() for n samples, storing after each the bands' movement phases, then
        their shimmer phases, in to + 8 i (16-byte aligned). */
    void advancePhases (int n, float* to) noexcept
    {
        PhaseRun r = beginPhases();
        for (int i = 0; i < n; ++i)
            stepPhases (r, to + 8 * i);
        endPhases (r);
    }

    /** Advances the master, band and shimmer phases by one sample. */
    void advancePhases() noexcept
    {
        PhaseRun r = beginPhases();
        stepPhases (r.master, r.lfo, r.shimmer);
        endPhases (r);
    }

    /** The voices' controls: the bands' smoothed amounts (a band at or below skipAmount is
        skipped and its drifts hold still), the smoothed depth, width and lush, and the
        number of channels processed. They hold until set again; setting unchanged values
        costs a comparison. */
    void setControls (const float (&amounts)[numBands], const VoiceControls& c, int nch) noexcept;

    /** The voices of all four bands for one sample, with this sample's smoothed swirl and
        the Bloom factors (null while Bloom is off, when both are exactly 1): the chorus
        signal, channel 0 in lane 0 and channel 1 in lane 1 (0 in the others). LOW's
        chorus goes to both channels. */
    simd::F4 render (float swirl, const BloomFactors* bloom) noexcept
    {
        if (!anyVoice)
            return simd::zero();
        if (++pendingEvaluations == samplesToNextDraw)
            settleDrifts();
        alignas (16) float out[4]{};
        kernel (lanes, swirl, bloom != nullptr ? bloom->gain.data() : nullptr,
                bloom != nullptr ? bloom->depth.data() : nullptr, out);
        return simd::load (out);
    }

    /** Whether renderBlock can take the next stereo samples: both channels' lines are in
        step (they always are unless a mono run came between stereo ones). */
    bool channelsInStep() const noexcept { return writePos[0] == writePos[1]; }

    /** n stereo samples at once, with both channels' lines in step: per sample i, what
        write (bands[i], 2), advancePhases and render (swirl, bloom) would do, given the
        phases advancePhases (phases + 8 i) stored and, while Bloom acts, the factors in
        bloom + 8 i (four gain, four depth; null while Bloom is off). The chorus goes to
        wet0 and wet1. */
    void renderBlock (int n, float swirl, const float (*bands)[numBands][numChannels], const float* phases,
                      const float* bloom, float* wet0, float* wet1) noexcept;

    /** renderBlock on bands that the crossover's eight-lane split (its sections, see
        Crossover::eightLaneSections) makes from `in` in the same loop, into `bands`: what
        splitBlock and then renderBlock give. False, with nothing done, where this path
        has no such kernel or no voice runs. */
    bool renderSplitBlock (CrossoverSection* sections, const float* in, int n, float swirl,
                           float (*bands)[numBands][numChannels], const float* phases, const float* bloom, float* wet0,
                           float* wet1) noexcept;

    /** Published movement phase of a band: its phase staggered by the raw swirl. */
    float publishedBandPhase (int band, float swirlRaw) const noexcept;
    float masterPhaseValue() const noexcept { return masterPhase; }

    // Read-only views for tests and the display.
    float bandRateHz (int band) const noexcept { return inc[(size_t)band] * sampleRate; }
    float maxDelaySamples() const noexcept { return maxDelay; }
    int lineSize() const noexcept { return lineSamples; }
    /** True when every sample the lines hold is below `level` in magnitude: nothing the
        voices could still read would be heard. Audio thread; a scan of the lines. */
    bool linesBelow (float level) const noexcept
    {
        return std::all_of (lineData.begin(), lineData.end(), [level] (float x) { return std::abs (x) < level; });
    }
    /** Drift record of voice `voice` of band `band` on channel `ch`. */
    Drift drift (int band, int ch, int voice) const noexcept;

private:
    // One sample's step of the master, band and shimmer phases.
    void stepPhases (float& master, simd::F4& lfo, simd::F4& shimmer) const noexcept
    {
        using namespace simd;
        // A phase below 1 stepped on by less than 1 wraps by at most one whole cycle.
        master += masterInc;
        if (master >= 1.0f)
            master -= 1.0f;

        if (!pulled)
        {
            lfo = lfo + load (inc.data());
            lfo = lfo - bitAnd (greaterOrEqual (lfo, k.one), k.one);
        }
        else
        {
            // Below a spread of 0.05 every band is drawn toward the master phase by a
            // share of the shortest signed distance to it (-0.5 to below 0.5). The pull
            // joins the increment before the phase takes the step: rounded the other way
            // the difference would build up in a phase that never restarts.
            F4 d = broadcast (master) - lfo;
            d = d - simd::floor (d + k.half, k.one);
            lfo = lfo + (load (inc.data()) + broadcast (pull) * d);
            lfo = lfo - simd::floor (lfo, k.one);
        }

        shimmer = shimmer + load (shimmerInc.data());
        shimmer = shimmer - bitAnd (greaterOrEqual (shimmer, k.one), k.one);
    }

    // The band terms of all four bands, one band per lane.
    struct BandTerms
    {
        simd::F4 modDepth, shimmerDepth, driftDepth, voiceSpread, panSpread, gain;
        simd::F4 active; // bands above skipAmount
        float baseDelay;
    };

    void updateTerms() noexcept;
    template <size_t... G> void spreadTerms (const BandTerms& bands, int nch, std::index_sequence<G...>) noexcept;
    template <int G> bool spreadTerms (const BandTerms& bands, int nch) noexcept;
    void flushDriftCounts() noexcept;
    void driftsAfter (juce::int64 evaluations) noexcept;
    void settleDrifts() noexcept;
    int nextRun (int left) noexcept;
    void findNextDraw() noexcept;

    // The eight lines (band-major, then channel) in one block, each with a copy of its
    // last sample before it and of its first two after it, so that a voice's four taps
    // are always contiguous.
    static constexpr int frontGuard = 1, backGuard = 3;
    std::vector<float> lineData;
    int lineSamples = 0, lineStride = 0, mask = 0;
    std::array<int, numChannels> writePos{};

    bool needsGuardCopy (int pos) const noexcept { return ((pos + 1) & mask) < 3; }
    void copyToGuard (int line, int pos, float x) noexcept
    {
        const int at = pos == mask ? 0 : frontGuard + lineSamples + pos;
        lineData[(size_t)(line * lineStride + at)] = x;
    }

    // Drift generators by record (band, channel, voice); their running values live in the
    // lanes. A drift draws a new target every `period` evaluations of its voice. The
    // voices of one line (band and channel) are evaluated together, so lines count
    // evaluations and know when their next draw is due; while the running lines stay the
    // same, one count of samples tells when the earliest is.
    std::array<juce::Random, numDrifts> driftRng;
    std::array<int, numDrifts> driftPeriod{};
    float driftCoeff = 0.0f;
    std::array<int, numLanes> driftRemaining{};  // evaluations from the line's last count reset to the next draw
    std::array<bool, numLanes> driftStarted{};   // drawn its first target
    std::array<int, numLines> lineEvaluations{}; // since the line's last draw
    std::array<int, numLines> lineNextDraw{};    // evaluations at which a voice of the line draws
    std::array<bool, numLines> lineRuns{};       // the line's voices run
    int pendingEvaluations = 0;                  // samples the running lines have run uncounted
    int samplesToNextDraw = 0;                   // until the earliest draw of a running line

    VoiceLanes lanes;
    VoiceKernel kernel = nullptr;
    VoiceBlockKernel blockKernel = nullptr;
    VoiceSplitKernel splitKernel = nullptr;
    SimdPath path = SimdPath::portable;

    alignas (16) std::array<float, numBands> inc{};
    std::array<float, numBands> bandRatio{}; // band rate over the base rate
    alignas (16) std::array<float, numBands> shimmerInc{};
    float masterPhase = 0.0f, masterInc = 0.0f, pull = 0.0f;
    bool pulled = false; // pull is not 0
    // What setRate last worked the increments out from, while they still hold its values.
    float heldRate = 0.0f, heldSpread = 0.0f;
    bool ratesHeld = false;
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
        simd::F4 one = simd::broadcast (1.0f), half = simd::broadcast (0.5f);
        simd::F4 minDelay, maxDelay;
        simd::F4 reachMargin = simd::broadcast (1.001f);
        simd::I4 withoutSwirl = simd::make (-1, -1, -1, 0); // keeps depth, width and lush
    } k;

    // The controls the band terms were worked out from.
    struct Held
    {
        simd::F4 amounts, controls; // controls: depth, width, lush, 0
        int channels = 0;
    } held;

    bool anyVoice = false;
};
} // namespace ondrel
