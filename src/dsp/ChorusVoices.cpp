// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/ChorusVoices.h"

#include "maths/DoubleMath.h"
#include "maths/FloatMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

namespace ondrel
{
namespace
{
    constexpr float driftTimeSeconds = 0.4f;
    constexpr float maxModDepthMs = 8.0f;
    constexpr float lockstepPull = 0.0004f;       // phase pull toward the master at spread 0
    constexpr int lowBand = voiceLayout::lowBand; // LOW runs once, in mono, for both channels

    // Drift history older than this many draws has decayed below a float's resolution
    // (each period shrinks it to at most exp (-0.35 / 0.4) = 0.42 of itself).
    constexpr juce::int64 driftDrawsRemembered = 48;

    // cos and sin of the double nearest 2 pi v / N for voice v of N, rounded to float: the
    // values an accurate C library gives. A table, because Windows' runtime returns other
    // tiny sines at multiples of pi (1.2246064e-16 for 1.2246469e-16), which reach the
    // voices' phasors.
    struct Turn
    {
        float cos, sin;
    };
    constexpr std::array<std::array<Turn, maxVoices>, maxVoices> voiceTurns{{
        {{{1.0f, 0.0f}}},
        {{{1.0f, 0.0f}, {-1.0f, 0x1.1a6264p-53f}}},
        {{{1.0f, 0.0f}, {-0.5f, 0x1.bb67aep-1f}, {-0.5f, -0x1.bb67aep-1f}}},
        {{{1.0f, 0.0f}, {0x1.1a6264p-54f, 1.0f}, {-1.0f, 0x1.1a6264p-53f}, {-0x1.a79394p-53f, -1.0f}}},
    }};

    /** Moves `rng` on by `draws` draws at once: its generator, seed = seed x a + c mod 2^48,
        applied k times is one map of the same form, built by squaring. */
    void skipDraws (juce::Random& rng, juce::uint64 draws) noexcept
    {
        constexpr juce::uint64 bits48 = 0xffffffffffffull;
        juce::uint64 a = 0x5deece66dull, c = 11, mul = 1, add = 0;
        for (; draws != 0; draws >>= 1)
        {
            if ((draws & 1) != 0)
            {
                mul = (mul * a) & bits48;
                add = (add * a + c) & bits48;
            }
            c = (c * (a + 1)) & bits48;
            a = (a * a) & bits48;
        }
        rng.setSeed ((juce::int64) ((mul * (juce::uint64)rng.getSeed() + add) & bits48));
    }

    float wrap (float phase) noexcept { return phase - std::floor (phase); }

    int nextPowerOfTwoAtLeast (int n) noexcept
    {
        int size = 1;
        while (size < n)
            size <<= 1;
        return size;
    }

    // Lanes ---------------------------------------------------------------------------

    constexpr const auto& layout = voiceLayout::lanes;

    // Which lane holds a drift record (band, channel, voice), -1 for records no voice
    // uses. A mirror lane copies its record's lane.
    constexpr std::array<int, ChorusVoices::numDrifts> makeLaneOfRecord()
    {
        std::array<int, ChorusVoices::numDrifts> of{};
        for (auto& l : of)
            l = -1;
        for (int l = 0; l < ChorusVoices::numLanes; ++l)
        {
            const auto& lane = layout[(size_t)l];
            if (!lane.mirror)
                of[(size_t)(8 * lane.band + 4 * lane.channel + lane.voice)] = l;
        }
        return of;
    }
    constexpr auto laneOfRecord = makeLaneOfRecord();

    constexpr int recordOfLane (int l)
    {
        const auto& lane = layout[(size_t)l];
        return 8 * lane.band + 4 * lane.channel + lane.voice;
    }

    // The lane that copies a lane's voice for channel 1, -1 for none.
    constexpr std::array<int, ChorusVoices::numLanes> makeMirrorOfLane()
    {
        std::array<int, ChorusVoices::numLanes> of{};
        for (auto& l : of)
            l = -1;
        for (int l = 0; l < ChorusVoices::numLanes; ++l)
            if (layout[(size_t)l].mirror)
                of[(size_t)laneOfRecord[(size_t)recordOfLane (l)]] = l;
        return of;
    }
    constexpr auto mirrorOfLane = makeMirrorOfLane();

    // The lanes of each line (band and channel), mirrors left out, -1 after the last.
    constexpr std::array<std::array<int, maxVoices + 1>, numBands * 2> makeLanesOfLine()
    {
        std::array<std::array<int, maxVoices + 1>, numBands * 2> lines{};
        for (auto& line : lines)
            for (auto& lane : line)
                lane = -1;
        for (int l = 0; l < ChorusVoices::numLanes; ++l)
        {
            const auto& lane = layout[(size_t)l];
            if (lane.mirror)
                continue;
            auto& list = lines[(size_t)(2 * lane.band + lane.channel)];
            size_t n = 0;
            while (list[n] >= 0)
                ++n;
            list[n] = l;
        }
        return lines;
    }
    constexpr auto lanesOfLine = makeLanesOfLine();

    // Per-lane constants of a voice, as the one-voice formulation computes them.
    struct LaneConstants
    {
        alignas (16) float seat[ChorusVoices::numLanes];    // the voice's base-delay offset, -1..1
        alignas (16) float panSide[ChorusVoices::numLanes]; // pan x side: the voice's weight slope with width
        alignas (16) int channel1[ChorusVoices::numLanes];  // all ones on lanes of channel 1's lines
        alignas (16) int shimmerSign[ChorusVoices::numLanes];
    };

    constexpr LaneConstants makeLaneConstants()
    {
        LaneConstants c{};
        for (int l = 0; l < ChorusVoices::numLanes; ++l)
        {
            const auto& lane = layout[(size_t)l];
            const int N = voicings[(size_t)lane.band].voices, v = lane.voice;
            const float pan = 2.0f * (float)v / (float)(N - 1) - 1.0f;
            const float side = lane.channel == 0 ? -1.0f : 1.0f;
            c.seat[l] = 2.0f * (float)((v + N / 2) % N) / (float)(N - 1) - 1.0f;
            c.panSide[l] = lane.band == voiceLayout::lowBand ? 0.0f : pan * side;
            // Half a cycle further on, the shimmer of channel 1 is the negated one.
            c.shimmerSign[l] = lane.channel == 1 ? std::numeric_limits<int>::min() : 0;
            c.channel1[l] = lane.channel == 1 ? -1 : 0;
        }
        return c;
    }
    constexpr auto laneConstants = makeLaneConstants();

    template <int G, int i> constexpr int bandOf() { return layout[(size_t)(4 * G + i)].band; }

    template <int G> simd::F4 spread (simd::F4 bandValues) noexcept
    {
        return simd::shuffle<bandOf<G, 0>(), bandOf<G, 1>(), bandOf<G, 2>(), bandOf<G, 3>()> (bandValues);
    }

    // Per-band constants as four-lane rows.
    template <typename Field> constexpr std::array<float, numBands> perBand (Field field)
    {
        std::array<float, numBands> values{};
        for (size_t b = 0; b < numBands; ++b)
            values[b] = field (voicings[b]);
        return values;
    }
    alignas (16) constexpr auto depthMs = perBand ([] (const Voicing& v) { return v.depthMs; });
    alignas (16) constexpr auto stereoAmount = perBand ([] (const Voicing& v) { return v.stereo; });
    alignas (16) constexpr auto voiceCount = perBand ([] (const Voicing& v) { return (float)v.voices; });
} // namespace

void ChorusVoices::prepare (float fs, SimdPath wanted)
{
    path = simdPathSupported (wanted) ? wanted : fastestSimdPath();
    const auto chosen = voiceKernels (path);
    kernel = chosen.one;
    blockKernel = chosen.block;

    sampleRate = fs;
    msToSamples = fs / 1000.0f;
    const float lineLength = std::ceil (fs * lineLengthMs / 1000.0f);
    maxDelay = lineLength - 4.0f;
    k.minDelay = simd::broadcast (minDelaySamples);
    k.maxDelay = simd::broadcast (maxDelay);
    lineSamples = nextPowerOfTwoAtLeast ((int)lineLength + 8);
    mask = lineSamples - 1;
    lineStride = frontGuard + lineSamples + backGuard;
    lineData.assign ((size_t)(lineStride * numLines), 0.0f);

    driftCoeff = 1.0f - fmath::expf (-1.0f / (driftTimeSeconds * fs));
    for (size_t b = 0; b < numBands; ++b)
    {
        const auto& v = voicings[b];
        driftSamples[b] = v.driftMs * msToSamples;
        spreadSamples[b] = v.spreadMs * msToSamples;
        shimmerSamples[b] = v.shimmerMs * msToSamples;
        gainGrowth[b] = 0.85f * (std::sqrt ((float)v.voices) - 1.0f);
    }

    reset();
}

void ChorusVoices::reset() noexcept
{
    std::fill (lineData.begin(), lineData.end(), 0.0f);
    writePos.fill (0);

    lanes = {};
    lanes.lines = lineData.data();
    lanes.lineStride = lineStride;
    lanes.ringMask = mask;
    std::fill (std::begin (lanes.mask), std::end (lanes.mask), mask);
    std::fill (std::begin (lanes.minDelay), std::end (lanes.minDelay), minDelaySamples);
    std::fill (std::begin (lanes.maxDelay), std::end (lanes.maxDelay), maxDelay);
    for (int l = 0; l < numLanes; ++l)
        lanes.newest[l % 4] = -1.0f;
    for (int l = 0; l < numLanes; ++l)
    {
        const auto& lane = layout[(size_t)l];
        // A tap run starting at ring index j begins at j - 1, one before j: in the front
        // guard for j = 0.
        lanes.tapStart[l] = (2 * lane.band + lane.channel) * lineStride + frontGuard - 1;
        lanes.shimmerSign[l] = laneConstants.shimmerSign[l];
    }
    for (int l = 0; l < numLanes; ++l)
    {
        const auto& lane = layout[(size_t)l];
        const Turn turn = voiceTurns[(size_t)voicings[(size_t)lane.band].voices - 1][(size_t)lane.voice];
        lanes.voiceTurnCos[l] = turn.cos;
        lanes.voiceTurnSin[l] = turn.sin;
    }
    std::fill (std::begin (lanes.driftCoeff), std::end (lanes.driftCoeff), driftCoeff);

    for (int b = 0; b < numBands; ++b)
        for (int ch = 0; ch < numChannels; ++ch)
            for (int v = 0; v < maxVoices; ++v)
            {
                const auto record = (size_t)(8 * b + 4 * ch + v);
                driftRng[record].setSeed (1000 + 97 * b + 31 * ch + 7 * v);
                // At least a sample: below about 3 Hz the product rounds to none, and a drift
                // that never moves on would hold the render loop forever.
                driftPeriod[record] = std::max (1, (int)((0.35f + 0.3f * driftRng[record].nextFloat()) * sampleRate));
            }
    // Every drift draws its first target at its voice's first evaluation.
    driftRemaining.fill (1);
    driftStarted.fill (false);
    lineEvaluations.fill (0);
    lineNextDraw.fill (1);
    lineRuns.fill (false);
    pendingEvaluations = 0;
    findNextDraw();

    masterPhase = 0.0f;

    // A bit pattern no control has (a NaN): the first controls work the band terms out.
    const auto never = simd::fromBits (simd::broadcast (-1));
    held = {never, never, 0};
    anyVoice = false;
}

void ChorusVoices::setRate (float rate, float spread) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        const auto& v = voicings[(size_t)b];
        bandRatio[(size_t)b] = fmath::powf (v.rateRatio, 2.0f * spread);
        inc[(size_t)b] = rate * bandRatio[(size_t)b] / sampleRate;
        shimmerInc[(size_t)b] = v.shimmerHz / sampleRate;
    }
    masterInc = rate / sampleRate;
    pull = std::max (1.0f - 20.0f * spread, 0.0f) * lockstepPull;
    pulled = pull != 0.0f;
}

void ChorusVoices::followSong (double cycles, juce::int64 songSample, bool land, int samples) noexcept
{
    // Phases in double: a song hours long counts hundreds of thousands of cycles.
    const auto fraction = [] (double x) { return x - std::floor (x); };
    const auto toPhase = [] (double x) { return std::min ((float)x, std::nextafter (1.0f, 0.0f)); };
    const auto signedDistance = [] (double to, double from)
    {
        const double d = to - from;
        return d - std::floor (d + 0.5);
    };

    const double master = fraction (cycles);
    std::array<double, numBands> band{}, shimmer{};
    for (size_t b = 0; b < numBands; ++b)
    {
        band[b] = fraction (cycles * (double)bandRatio[b]);
        // Held by the pull, a band trails the master by the lag at which the pull makes up
        // its slower rate; a pull too weak for that lets it run at its own rate.
        if (pulled)
            if (const double lag = ((double)masterInc - (double)inc[b]) / (double)pull; std::abs (lag) < 0.5)
                band[b] = fraction (master - lag);
        shimmer[b] = fraction ((double)songSample * (double)voicings[b].shimmerHz / (double)sampleRate);
    }
    // The song keeps the bands where the pull would; the pull itself would drag them off.
    pulled = false;

    if (land)
    {
        masterPhase = toPhase (master);
        for (size_t b = 0; b < numBands; ++b)
        {
            lanes.bandLfo[b] = toPhase (band[b]);
            lanes.shimmerPhase[b] = toPhase (shimmer[b]);
        }
        driftsAfter (songSample);
        return;
    }

    const double n = (double)std::max (samples, 1);
    const auto glide = [n] (float& step, double distance)
    {
        const double limit = (double)glideShare * (double)step;
        step += (float)juce::jlimit (-limit, limit, distance / n);
    };
    glide (masterInc, signedDistance (master, (double)masterPhase));
    for (size_t b = 0; b < numBands; ++b)
    {
        glide (inc[b], signedDistance (band[b], (double)lanes.bandLfo[b]));
        glide (shimmerInc[b], signedDistance (shimmer[b], (double)lanes.shimmerPhase[b]));
    }
}

void ChorusVoices::driftsAfter (juce::int64 evaluations) noexcept
{
    // Each drift as render leaves it after that many evaluations of its voice: a target
    // drawn at evaluations 1, 1 + period, 1 + 2 period and so on, approached by the
    // one-pole smoother, whose run of k steps toward a target is one power of its decay.
    flushDriftCounts();
    const double decay = 1.0 - (double)driftCoeff;
    for (int lane = 0; lane < numLanes; ++lane)
    {
        if (layout[(size_t)lane].mirror)
            continue;
        const auto record = (size_t)recordOfLane (lane);
        const auto& at = layout[(size_t)lane];
        auto& rng = driftRng[record];
        rng.setSeed (1000 + 97 * at.band + 31 * at.channel + 7 * at.voice);
        rng.nextFloat(); // the period's draw
        const juce::int64 period = driftPeriod[record];

        double current = 0.0, target = 0.0;
        juce::int64 remaining = 1; // evaluations to the next draw
        if (evaluations > 0)
        {
            const juce::int64 draws = 1 + (evaluations - 1) / period;
            const juce::int64 sinceLastDraw = evaluations - (draws - 1) * period; // 1 .. period
            const double fullRun = dmath::pow (decay, (double)period);
            const juce::int64 forgotten = std::max (draws - driftDrawsRemembered, (juce::int64)0);
            skipDraws (rng, (juce::uint64)forgotten);
            for (juce::int64 d = forgotten + 1; d <= draws; ++d)
            {
                target = 2.0 * (double)rng.nextFloat() - 1.0;
                current =
                    target + (current - target) * (d < draws ? fullRun : dmath::pow (decay, (double)sinceLastDraw));
            }
            remaining = period - sinceLastDraw + 1;
        }
        else // before the song's start: still, the first draw at its start as for a start there
            remaining = std::min (1 - evaluations, (juce::int64)std::numeric_limits<int>::max());
        lanes.driftCurrent[lane] = (float)current;
        lanes.driftTarget[lane] = (float)target;
        if (const int mirror = mirrorOfLane[(size_t)lane]; mirror >= 0)
        {
            lanes.driftCurrent[mirror] = lanes.driftCurrent[lane];
            lanes.driftTarget[mirror] = lanes.driftTarget[lane];
        }
        driftStarted[(size_t)lane] = evaluations > 0;
        driftRemaining[(size_t)lane] = (int)remaining;
    }
    for (int line = 0; line < numLines; ++line)
    {
        int next = std::numeric_limits<int>::max();
        for (const int lane : lanesOfLine[(size_t)line])
            if (lane >= 0)
                next = std::min (next, driftRemaining[(size_t)lane]);
        lineEvaluations[(size_t)line] = 0;
        lineNextDraw[(size_t)line] = next;
    }
    findNextDraw();
}

void ChorusVoices::setControls (const float (&amounts)[numBands], const VoiceControls& c, int nch) noexcept
{
    using namespace simd;
    // Bit for bit: a control that moved, however little, changes the terms.
    const auto same = [] (F4 a, F4 b) { return signBits (fromBits (equal (bitsOf (a), bitsOf (b)))) == 0xf; };
    const F4 amountsNow = loadUnaligned (amounts);
    const F4 controlsNow = bitAnd (load (&c.depth), fromBits (k.withoutSwirl)); // swirl acts per sample

    if (!same (amountsNow, held.amounts) || !same (controlsNow, held.controls) || nch != held.channels)
    {
        held = {amountsNow, controlsNow, nch};
        updateTerms();
    }
}

void ChorusVoices::updateTerms() noexcept
{
    using namespace simd;
    alignas (16) float controls[4];
    store (controls, held.controls);
    const float D = controls[0], W = controls[1], L = controls[2];
    const float ms = msToSamples;
    const float depthScale = std::min (2.0f * D, 1.0f);
    const F4 amount = held.amounts;

    // Each term with the operations, in the order, of the one-voice formulation; the
    // Bloom factors follow in the render.
    BandTerms t;
    t.baseDelay = baseDelayMs * ms;
    t.modDepth = min (broadcast (2.0f * D) * load (depthMs.data()) * broadcast (ms), broadcast (maxModDepthMs * ms));
    t.driftDepth = load (driftSamples.data()) * broadcast (1.0f + 2.0f * L) * broadcast (depthScale);
    t.voiceSpread = load (spreadSamples.data()) * broadcast (L);
    t.shimmerDepth = load (shimmerSamples.data()) * broadcast (L) * broadcast (depthScale);
    t.panSpread = broadcast (W) * load (stereoAmount.data()) * broadcast (0.35f + 0.65f * L);
    // Per voice, the gain rises from 1 / N toward sqrt (N) / N as depth and lush grow.
    t.gain = amount *
             (broadcast (1.0f) + load (gainGrowth.data()) * broadcast (juce::jlimit (0.0f, 1.0f, 4.0f * D + L))) /
             load (voiceCount.data());
    // Channel 1's movement leads channel 0's by up to half a cycle at full width.
    F4 leadSin, leadCos;
    sinCosCycles (broadcast (0.5f * W) * load (stereoAmount.data()), leadSin, leadCos, k.sine);
    store (lanes.channelTurnCos, leadCos);
    store (lanes.channelTurnSin, leadSin);
    t.active = greaterThan (amount, broadcast (skipAmount));

    // The drift counts run for the lines that ran so far; from here on for the new ones.
    flushDriftCounts();
    spreadTerms (t, held.channels, std::make_index_sequence<numGroups>());

    // LOW runs on channel 0 only, the other bands on every processed channel.
    alignas (16) std::array<float, numBands> bandRuns;
    store (bandRuns.data(), t.active);
    for (int b = 0; b < numBands; ++b)
        for (int ch = 0; ch < numChannels; ++ch)
            lineRuns[(size_t)(2 * b + ch)] =
                bandRuns[(size_t)b] != 0.0f && (ch == 0 || (b != lowBand && held.channels > 1));
    findNextDraw();
}

template <size_t... G>
void ChorusVoices::spreadTerms (const BandTerms& bands, int nch, std::index_sequence<G...>) noexcept
{
    lanes.runningGroups = 0;
    bool clamp = false;
    ((clamp = spreadTerms<(int)G> (bands, nch) || clamp), ...);
    lanes.clampDelays = clamp;
    anyVoice = lanes.runningGroups != 0;
}

template <int G> bool ChorusVoices::spreadTerms (const BandTerms& bands, int nch) noexcept
{
    using namespace simd;
    constexpr int o = 4 * G;
    const auto& lc = laneConstants;
    const F4 channel1 = fromBits (load (lc.channel1 + o));

    // A voice runs when its band is above the skip amount and its channel is processed.
    F4 active = spread<G> (bands.active);
    if (nch < 2)
        active = bitAndNot (channel1, active);

    const F4 baseDelay = broadcast (bands.baseDelay) + spread<G> (bands.voiceSpread) * load (lc.seat + o);
    const F4 modDepth = spread<G> (bands.modDepth);
    const F4 shimmerDepth = spread<G> (bands.shimmerDepth);
    const F4 driftDepth = spread<G> (bands.driftDepth);
    const F4 weight = broadcast (1.0f) + load (lc.panSide + o) * spread<G> (bands.panSpread);
    store (lanes.baseDelay + o, baseDelay);
    store (lanes.modDepth + o, modDepth);
    store (lanes.shimmerDepth + o, shimmerDepth);
    store (lanes.driftDepth + o, driftDepth);
    store (lanes.halfCoefficient + o, bitAnd (broadcast (0.5f) * spread<G> (bands.gain) * weight, active));
    store (lanes.active + o, bitsOf (active));

    if (signBits (active) != 0)
        lanes.runningGroups |= 1 << G;

    // Movement, shimmer and drift each stay within -1 .. 1 (the turned phasors to within
    // rounding), and Bloom only shrinks their depths: a voice's delay stays within its base
    // delay plus or minus their depths. With a sample's margin either way the clamp can
    // be left out.
    const F4 lowest = k.minDelay + k.one, highest = k.maxDelay - k.one;
    const F4 reach = (modDepth + shimmerDepth + driftDepth) * k.reachMargin;
    const F4 out = bitOr (lessThan (baseDelay - reach, lowest), greaterThan (baseDelay + reach, highest));
    return signBits (bitAnd (out, active)) != 0;
}

void ChorusVoices::flushDriftCounts() noexcept
{
    for (int line = 0; line < numLines; ++line)
        if (lineRuns[(size_t)line])
            lineEvaluations[(size_t)line] += pendingEvaluations;
    pendingEvaluations = 0;
}

void ChorusVoices::findNextDraw() noexcept
{
    samplesToNextDraw = std::numeric_limits<int>::max();
    for (int line = 0; line < numLines; ++line)
        if (lineRuns[(size_t)line])
            samplesToNextDraw =
                std::min (samplesToNextDraw, lineNextDraw[(size_t)line] - lineEvaluations[(size_t)line]);
}

void ChorusVoices::settleDrifts() noexcept
{
    flushDriftCounts();
    for (int line = 0; line < numLines; ++line)
    {
        if (!lineRuns[(size_t)line] || lineEvaluations[(size_t)line] != lineNextDraw[(size_t)line])
            continue;
        // Some voice of this line draws now: every voice's count restarts from here.
        const int elapsed = lineEvaluations[(size_t)line];
        int next = std::numeric_limits<int>::max();
        for (const int lane : lanesOfLine[(size_t)line])
        {
            if (lane < 0)
                break;
            auto& remaining = driftRemaining[(size_t)lane];
            remaining -= elapsed;
            if (remaining == 0)
            {
                const auto record = (size_t)recordOfLane (lane);
                remaining = driftPeriod[record];
                const float target = 2.0f * driftRng[record].nextFloat() - 1.0f;
                lanes.driftTarget[lane] = target;
                if (const int mirror = mirrorOfLane[(size_t)lane]; mirror >= 0)
                    lanes.driftTarget[mirror] = target;
                driftStarted[(size_t)lane] = true;
            }
            next = std::min (next, remaining);
        }
        lineEvaluations[(size_t)line] = 0;
        lineNextDraw[(size_t)line] = next;
    }
    findNextDraw();
}

void ChorusVoices::renderBlock (int n, float swirl, const float (*bands)[numBands][numChannels], const float* phases,
                                const float* bloom, float* wet0, float* wet1) noexcept
{
    jassert (channelsInStep());
    if (!anyVoice)
    {
        for (int i = 0; i < n; ++i)
            write (bands[i], numChannels);
        std::fill (wet0, wet0 + n, 0.0f);
        std::fill (wet1, wet1 + n, 0.0f);
        return;
    }

    VoiceBlock block;
    block.swirl = swirl;
    for (int done = 0; done < n;)
    {
        // The drifts draw at the sample whose evaluation count reaches samplesToNextDraw
        // (as render counts it): a run ends before that sample, which then runs alone
        // after the draw, counted by it.
        int run = 1;
        if (++pendingEvaluations == samplesToNextDraw)
            settleDrifts();
        else
        {
            run = std::min (n - done, samplesToNextDraw - pendingEvaluations);
            pendingEvaluations += run - 1;
        }

        block.samples = run;
        block.writePos = writePos[0];
        block.bands = &bands[done][0][0];
        block.phases = phases + 8 * done;
        block.bloom = bloom != nullptr ? bloom + 8 * done : nullptr;
        block.wet[0] = wet0 + done;
        block.wet[1] = wet1 + done;
        blockKernel (lanes, block);

        writePos[0] = writePos[1] = (writePos[0] + run) & mask;
        done += run;
    }
    lanes.newest[0] = lanes.newest[1] = (float)(writePos[0] - 1);
}

float ChorusVoices::publishedBandPhase (int b, float swirlRaw) const noexcept
{
    return wrap (lanes.bandLfo[b] - 0.25f * (float)b * swirlRaw);
}

Drift ChorusVoices::drift (int band, int ch, int voice) const noexcept
{
    const auto record = (size_t)(8 * band + 4 * ch + voice);
    Drift d;
    d.rng = driftRng[record];
    d.period = driftPeriod[record];
    d.coeff = driftCoeff;
    if (const int lane = laneOfRecord[record]; lane >= 0)
    {
        // As a countdown: evaluations left before the next draw, 0 before the first.
        const auto line = (size_t)(2 * band + ch);
        const int evaluations = lineEvaluations[line] + (lineRuns[line] ? pendingEvaluations : 0);
        d.countdown = driftStarted[(size_t)lane] ? driftRemaining[(size_t)lane] - evaluations : 0;
        d.current = lanes.driftCurrent[lane];
        d.target = lanes.driftTarget[lane];
    }
    return d;
}
} // namespace ondrel
