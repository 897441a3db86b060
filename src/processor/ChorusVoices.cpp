#include "processor/ChorusVoices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace ondrel
{
namespace
{
    constexpr float driftTimeSeconds = 0.4f;
    constexpr float maxModDepthMs = 8.0f;
    constexpr float lockstepPull = 0.0004f; // phase pull toward the master at spread 0
    constexpr int lowBand = 0;              // LOW runs once, in mono, for both channels

    float wrap (float phase) noexcept { return phase - std::floor (phase); }

    int nextPowerOfTwoAtLeast (int n) noexcept
    {
        int size = 1;
        while (size < n)
            size <<= 1;
        return size;
    }

    // Lane layout --------------------------------------------------------------------

    struct Lane
    {
        int band = -1; // -1: an idle lane
        int channel = 0;
        int voice = 0;
    };
    using Group = std::array<Lane, 4>;
    using Layout = std::array<Group, ChorusVoices::numGroups>;

    constexpr Layout makeLayout()
    {
        Layout groups{};
        int g = 0, lane = 0;
        for (int v = 0; v < voicings[lowBand].voices; ++v)
        {
            groups[(size_t)g][(size_t)lane] = {lowBand, 0, v};
            if (++lane == 4)
            {
                lane = 0;
                ++g;
            }
        }
        if (lane != 0)
            ++g;

        // The stereo bands two voices to a group: channel 0 in lanes 0 and 1, channel 1
        // in lanes 2 and 3, so every group's lanes sum into the same (L, L, R, R).
        int half = 0;
        for (int b = 0; b < numBands; ++b)
        {
            if (b == lowBand)
                continue;
            for (int v = 0; v < voicings[(size_t)b].voices; ++v)
            {
                groups[(size_t)g][(size_t)half] = {b, 0, v};
                groups[(size_t)g][(size_t)half + 2] = {b, 1, v};
                if (++half == 2)
                {
                    half = 0;
                    ++g;
                }
            }
        }
        return groups;
    }

    constexpr Layout layout = makeLayout();

    constexpr int groupsUsed()
    {
        int used = 0;
        for (const auto& group : layout)
            for (const auto& lane : group)
                if (lane.band >= 0)
                {
                    ++used;
                    break;
                }
        return used;
    }
    static_assert (groupsUsed() == ChorusVoices::numGroups, "the voicings fill exactly numGroups lane groups");
    static_assert (layout[0][0].band == lowBand, "the mono band has the first group to itself");

    // Which lane holds a drift record (band, channel, voice), -1 for records no voice uses.
    constexpr std::array<int, ChorusVoices::numDrifts> makeLaneOfRecord()
    {
        std::array<int, ChorusVoices::numDrifts> lanes{};
        for (auto& l : lanes)
            l = -1;
        for (int g = 0; g < ChorusVoices::numGroups; ++g)
            for (int i = 0; i < 4; ++i)
            {
                const auto& lane = layout[(size_t)g][(size_t)i];
                if (lane.band >= 0)
                    lanes[(size_t)(8 * lane.band + 4 * lane.channel + lane.voice)] = 4 * g + i;
            }
        return lanes;
    }
    constexpr auto laneOfRecord = makeLaneOfRecord();

    constexpr int recordOfLane (int laneIndex)
    {
        const auto& lane = layout[(size_t)(laneIndex / 4)][(size_t)(laneIndex % 4)];
        return 8 * lane.band + 4 * lane.channel + lane.voice;
    }

    // The lanes of each line (band and channel), -1 after the last.
    constexpr std::array<std::array<int, maxVoices + 1>, numBands * 2> makeLanesOfLine()
    {
        std::array<std::array<int, maxVoices + 1>, numBands * 2> lines{};
        for (auto& line : lines)
            for (auto& lane : line)
                lane = -1;
        for (int l = 0; l < ChorusVoices::numLanes; ++l)
        {
            const auto& lane = layout[(size_t)(l / 4)][(size_t)(l % 4)];
            if (lane.band < 0)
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
    struct alignas (16) LaneConstants
    {
        float seat[4];       // the voice's base-delay offset, -1..1
        float panSide[4];    // pan x side: the voice's weight slope with width
        int channel1[4];     // all ones on channel 1's lanes
        int channel1Sign[4]; // the sign bit on channel 1's lanes
        int used[4];         // all ones on lanes that hold a voice
    };

    constexpr std::array<LaneConstants, ChorusVoices::numGroups> makeLaneConstants()
    {
        std::array<LaneConstants, ChorusVoices::numGroups> all{};
        for (size_t g = 0; g < all.size(); ++g)
            for (int i = 0; i < 4; ++i)
            {
                const auto& lane = layout[g][(size_t)i];
                auto& c = all[g];
                if (lane.band < 0)
                {
                    c.seat[i] = c.panSide[i] = 0.0f;
                    c.channel1Sign[i] = 0;
                    c.channel1[i] = c.used[i] = 0;
                    continue;
                }
                const int N = voicings[(size_t)lane.band].voices, v = lane.voice;
                const float pan = 2.0f * (float)v / (float)(N - 1) - 1.0f;
                const float side = lane.channel == 0 ? -1.0f : 1.0f;
                c.seat[i] = 2.0f * (float)((v + N / 2) % N) / (float)(N - 1) - 1.0f;
                c.panSide[i] = lane.band == lowBand ? 0.0f : pan * side;
                // Half a cycle further on, the shimmer of channel 1 is the negated one.
                c.channel1Sign[i] = lane.channel == 1 ? std::numeric_limits<int>::min() : 0;
                c.channel1[i] = lane.channel == 1 ? -1 : 0;
                c.used[i] = -1;
            }
        return all;
    }
    constexpr auto laneConstants = makeLaneConstants();

    // A lane's band for spreading band terms; idle lanes borrow band 0's.
    template <int G, int i> constexpr int bandOf() { return std::max (layout[G][i].band, 0); }

    template <int G, int i> constexpr int channelOf() { return layout[G][i].channel; }

    template <int G> simd::F4 spread (simd::F4 bandValues) noexcept
    {
        return simd::shuffle<bandOf<G, 0>(), bandOf<G, 1>(), bandOf<G, 2>(), bandOf<G, 3>()> (bandValues);
    }

    // Per band and channel values onto a group's lanes: lanes 0 and 1 take theirs from
    // their channel's vector, lanes 2 and 3 from theirs.
    template <int G> simd::F4 spread (const simd::F4 (&byChannel)[2]) noexcept
    {
        static_assert (channelOf<G, 0>() == channelOf<G, 1>() && channelOf<G, 2>() == channelOf<G, 3>());
        return simd::shuffle<bandOf<G, 0>(), bandOf<G, 1>(), bandOf<G, 2>(), bandOf<G, 3>()> (
            byChannel[channelOf<G, 0>()], byChannel[channelOf<G, 2>()]);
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
    alignas (16) constexpr std::array<float, numBands> quarterCycles{0.0f, 0.25f, 0.5f, 0.75f}; // 0.25 x band
} // namespace

void ChorusVoices::prepare (float fs)
{
    sampleRate = fs;
    msToSamples = fs / 1000.0f;
    const float lineLength = std::ceil (fs * lineLengthMs / 1000.0f);
    maxDelay = lineLength - 4.0f;
    k.minDelay = simd::broadcast (minDelaySamples);
    k.maxDelay = simd::broadcast (maxDelay);
    lineSamples = nextPowerOfTwoAtLeast ((int)lineLength + 8);
    mask = lineSamples - 1;
    k.mask = simd::broadcast (mask);
    lineStride = frontGuard + lineSamples + backGuard;
    lineData.assign ((size_t)(lineStride * numLines), 0.0f);

    for (int g = 0; g < numGroups; ++g)
    {
        alignas (16) int starts[4];
        for (int i = 0; i < 4; ++i)
        {
            const auto& lane = layout[(size_t)g][(size_t)i];
            // A tap run starting at ring index j begins at j - 1, one before j: in the
            // front guard for j = 0.
            starts[i] = lane.band < 0 ? 0 : (2 * lane.band + lane.channel) * lineStride + frontGuard - 1;
        }
        laneTapStart[(size_t)g] = simd::load (starts);

        for (int i = 0; i < 4; ++i)
        {
            const auto& lane = layout[(size_t)g][(size_t)i];
            const int N = lane.band < 0 ? 1 : voicings[(size_t)lane.band].voices;
            const double turn = 2.0 * juce::MathConstants<double>::pi * lane.voice / N;
            voiceTurns[(size_t)g].cos[i] = (float)std::cos (turn);
            voiceTurns[(size_t)g].sin[i] = (float)std::sin (turn);
        }
    }

    driftCoeff = 1.0f - std::exp (-1.0f / (driftTimeSeconds * fs));
    k.driftCoeff = simd::broadcast (driftCoeff);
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
    newestIndex = {-1.0f, -1.0f, -1.0f, -1.0f};
    for (int b = 0; b < numBands; ++b)
        for (int ch = 0; ch < numChannels; ++ch)
            for (int v = 0; v < maxVoices; ++v)
            {
                const auto record = (size_t)(8 * b + 4 * ch + v);
                driftRng[record].setSeed (1000 + 97 * b + 31 * ch + 7 * v);
                driftPeriod[record] = (int)((0.35f + 0.3f * driftRng[record].nextFloat()) * sampleRate);
            }
    // Every drift draws its first target at its voice's first evaluation.
    driftRemaining.fill (1);
    driftStarted.fill (false);
    driftCurrent.fill (0.0f);
    driftTarget.fill (0.0f);
    lineEvaluations.fill (0);
    lineNextDraw.fill (1);
    lineRuns.fill (false);
    pendingEvaluations = 0;
    findNextDraw();

    bandLfo.fill (0.0f);
    shimmerPhase.fill (0.0f);
    masterPhase = 0.0f;

    // A bit pattern no control has (a NaN): the first controls work the band terms out.
    const auto never = simd::fromBits (simd::broadcast (-1));
    held = {never, never, never, never, 0};
    anyVoice = false;
}

void ChorusVoices::setRate (float rate, float spread) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        const auto& v = voicings[(size_t)b];
        inc[(size_t)b] = rate * std::pow (v.rateRatio, 2.0f * spread) / sampleRate;
        shimmerInc[(size_t)b] = v.shimmerHz / sampleRate;
    }
    masterInc = rate / sampleRate;
    pull = std::max (1.0f - 20.0f * spread, 0.0f) * lockstepPull;
    pulled = pull != 0.0f;
}

void ChorusVoices::setControls (const float (&amounts)[numBands], const VoiceControls& c, const BloomFactors& bloom,
                                int nch) noexcept
{
    using namespace simd;
    // Bit for bit: a control that moved, however little, changes the terms.
    const auto same = [] (F4 a, F4 b) { return signBits (fromBits (equal (bitsOf (a), bitsOf (b)))) == 0xf; };
    const F4 amountsNow = loadUnaligned (amounts);
    const F4 controlsNow = bitAnd (load (&c.depth), fromBits (k.withoutSwirl)); // swirl acts per sample
    const F4 gainNow = load (bloom.gain.data()), depthNow = load (bloom.depth.data());

    if (!same (amountsNow, held.amounts) || !same (controlsNow, held.controls) || nch != held.channels)
    {
        held = {amountsNow, controlsNow, gainNow, depthNow, nch};
        updateTerms();
    }
    else if (!same (gainNow, held.gainBloom) || !same (depthNow, held.depthBloom))
    {
        held.gainBloom = gainNow;
        held.depthBloom = depthNow;
        applyBloom();
    }
}

simd::F4 ChorusVoices::render (float swirl) noexcept
{
    using namespace simd;
    if (!anyVoice)
        return zero();

    if (++pendingEvaluations == samplesToNextDraw)
        settleDrifts();

    // Each band's movement phase, staggered a quarter cycle per band up the spectrum by
    // swirl: its sine and cosine, channel 1's turned by the width offset, and those of each
    // band's shimmer phase. The voices turn these by their places on the cycle.
    Phasors ph;
    const F4 phaseBase = load (bandLfo.data()) - load (quarterCycles.data()) * broadcast (swirl);
    sinCosCycles (phaseBase, ph.lfoSin[0], ph.lfoCos[0], k.sine);
    ph.lfoSin[1] = ph.lfoSin[0] * channelTurnCos + ph.lfoCos[0] * channelTurnSin;
    ph.lfoCos[1] = ph.lfoCos[0] * channelTurnCos - ph.lfoSin[0] * channelTurnSin;
    sinCosCycles (load (shimmerPhase.data()), ph.shimmerSin, ph.shimmerCos, k.sine);

    // Lanes (L, L, R, R) of the sum hold the two chorus channels.
    const F4 newest = load (newestIndex.data());
    const F4 sum = delaysNeedClamp ? renderGroups<true> (ph, newest) : renderGroups<false> (ph, newest);
    const F4 pairs = sum + shuffle<1, 0, 3, 2> (sum);
    return bitAnd (shuffle<0, 2, 0, 2> (pairs), k.firstTwoLanes);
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
    // Bloom factors follow in applyBloom.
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
    sinCosCycles (broadcast (0.5f * W) * load (stereoAmount.data()), channelTurnSin, channelTurnCos, k.sine);
    t.active = greaterThan (amount, broadcast (skipAmount));

    // The drift counts run for the lines that ran so far; from here on for the new ones.
    flushDriftCounts();
    anyVoice = false;
    runningGroups = 0;
    spreadTerms (t, held.channels, std::make_index_sequence<numGroups>());
    applyBloom();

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
    (spreadTerms<(int)G> (bands, nch), ...);
}

template <int G> void ChorusVoices::spreadTerms (const BandTerms& bands, int nch) noexcept
{
    using namespace simd;
    const auto& lc = laneConstants[G];
    auto& t = terms[G];
    const F4 channel1 = fromBits (load (lc.channel1));

    // A voice runs when its band is above the skip amount and its channel is processed.
    F4 active = bitAnd (spread<G> (bands.active), fromBits (load (lc.used)));
    if (nch < 2)
        active = bitAndNot (channel1, active);

    t.baseDelay = broadcast (bands.baseDelay) + spread<G> (bands.voiceSpread) * load (lc.seat);
    t.rawModDepth = spread<G> (bands.modDepth);
    t.rawShimmerDepth = spread<G> (bands.shimmerDepth);
    t.rawDriftDepth = spread<G> (bands.driftDepth);
    const F4 weight = broadcast (1.0f) + load (lc.panSide) * spread<G> (bands.panSpread);
    t.rawHalfCoefficient = bitAnd (broadcast (0.5f) * spread<G> (bands.gain) * weight, active);
    t.active = active;
    t.anyActive = signBits (active) != 0;
    anyVoice = anyVoice || t.anyActive;
    if (t.anyActive)
        runningGroups |= 1 << G;
}

void ChorusVoices::applyBloom() noexcept { applyBloom (std::make_index_sequence<numGroups>()); }

template <size_t... G> void ChorusVoices::applyBloom (std::index_sequence<G...>) noexcept
{
    using namespace simd;
    const auto apply = [this] (auto group)
    {
        constexpr int g = decltype (group)::value;
        auto& t = terms[g];
        const F4 depthBloom = spread<g> (held.depthBloom);
        t.modDepth = t.rawModDepth * depthBloom;
        t.shimmerDepth = t.rawShimmerDepth * depthBloom;
        t.driftDepth = t.rawDriftDepth * depthBloom;
        t.halfCoefficient = t.rawHalfCoefficient * spread<g> (held.gainBloom);
    };
    (apply (std::integral_constant<int, (int)G>()), ...);

    // Movement, shimmer and drift each stay within -1 .. 1 (the turned phasors to within
    // rounding): a voice's delay stays within its base delay plus or minus their depths.
    // With a sample's margin either way the clamp can be left out.
    const F4 lowest = k.minDelay + k.one, highest = k.maxDelay - k.one;
    const auto outOfRange = [&] (const GroupTerms& t)
    {
        const F4 reach = (t.modDepth + t.shimmerDepth + t.driftDepth) * k.reachMargin;
        const F4 out = bitOr (lessThan (t.baseDelay - reach, lowest), greaterThan (t.baseDelay + reach, highest));
        return signBits (bitAnd (out, t.active)) != 0;
    };
    delaysNeedClamp = (outOfRange (terms[G]) || ...);
}

template <bool clampDelays> simd::F4 ChorusVoices::renderGroups (const Phasors& ph, simd::F4 newest) noexcept
{
    // Every band running, or all but LOW (as by default), go without a test per group.
    constexpr int all = (1 << numGroups) - 1, allButLow = all & ~1;
    constexpr auto groups = std::make_index_sequence<numGroups>();
    if (runningGroups == all)
        return renderGroups<clampDelays, all> (ph, newest, groups);
    if (runningGroups == allButLow)
        return renderGroups<clampDelays, allButLow> (ph, newest, groups);
    return renderGroups<clampDelays, -1> (ph, newest, groups);
}

template <bool clampDelays, int running, size_t... G>
simd::F4 ChorusVoices::renderGroups (const Phasors& ph, simd::F4 newest, std::index_sequence<G...>) noexcept
{
    auto sum = simd::zero();
    const auto add = [&] (auto group)
    {
        constexpr int g = decltype (group)::value;
        if constexpr (running < 0)
        {
            if (terms[g].anyActive)
                sum = sum + renderGroup<clampDelays, g> (ph, newest);
        }
        else if constexpr (((running >> g) & 1) != 0)
        {
            sum = sum + renderGroup<clampDelays, g> (ph, newest);
        }
    };
    (add (std::integral_constant<int, (int)G>()), ...);
    return sum;
}

template <bool clampDelays, int G>
forcedinline simd::F4 ChorusVoices::renderGroup (const Phasors& ph, simd::F4 newest) noexcept
{
    using namespace simd;
    const auto& lc = laneConstants[G];
    const auto& t = terms[G];
    const F4 turnCos = load (voiceTurns[G].cos), turnSin = load (voiceTurns[G].sin);

    // The band's phasors turned by each voice's place on the cycle: sin (a + 2 pi v / N).
    const F4 lfo = spread<G> (ph.lfoSin) * turnCos + spread<G> (ph.lfoCos) * turnSin;
    const F4 wobble = bitXor (spread<G> (ph.shimmerSin) * turnCos + spread<G> (ph.shimmerCos) * turnSin,
                              fromBits (load (lc.channel1Sign)));
    const F4 drift = advanceDrifts<G> (t.active);

    F4 delay = ((t.baseDelay + t.modDepth * lfo) + t.shimmerDepth * wobble) + t.driftDepth * drift;
    if constexpr (clampDelays)
        delay = max (min (delay, k.maxDelay), k.minDelay);

    // Read position, its whole part and fraction.
    const F4 p = shuffle<channelOf<G, 0>(), channelOf<G, 1>(), channelOf<G, 2>(), channelOf<G, 3>()> (newest) - delay;
    const I4 truncated = truncateToInt (p);
    const F4 below = lessThan (p, toFloat (truncated)); // negative positions truncate upward
    const I4 whole = truncated + bitsOf (below);
    const F4 f = p - toFloat (whole);

    // The four taps from (whole - 1) on are contiguous thanks to the guard samples. The
    // offsets go through memory: four loads are cheaper than extracting the lanes.
    alignas (16) int first[4];
    store (first, (whole & k.mask) + laneTapStart[G]);
    const volatile int* offsets = first;
    const float* data = lineData.data();
    F4 ym1 = loadUnaligned (data + offsets[0]);
    F4 y0 = loadUnaligned (data + offsets[1]);
    F4 y1 = loadUnaligned (data + offsets[2]);
    F4 y2 = loadUnaligned (data + offsets[3]);
    transpose (ym1, y0, y1, y2);

    // Four-point Catmull-Rom, y = y0 + f (c1 + f (c2 + f c3)), formed at twice its value
    // (the coefficient holds the half) and with c2 from c2 + c3 = (y-1 + y1) / 2 - y0.
    const F4 twiceY0 = y0 + y0;
    const F4 twiceC1 = y1 - ym1;
    const F4 twiceC3 = k.three * (y0 - y1) + (y2 - ym1);
    const F4 twiceC2 = ((ym1 + y1) - twiceY0) - twiceC3;
    const F4 twiceY = twiceY0 + f * (twiceC1 + f * (twiceC2 + f * twiceC3));

    const F4 weighted = twiceY * t.halfCoefficient;
    if constexpr (layout[G][0].band == lowBand)
        return shuffle<0, 1, 0, 1> (weighted, weighted); // the mono band sounds on both channels
    else
        return weighted;
}

template <int G> forcedinline simd::F4 ChorusVoices::advanceDrifts (simd::F4 active) noexcept
{
    using namespace simd;
    float* current = driftCurrent.data() + 4 * G;
    const F4 now = load (current);
    const F4 next = now + bitAnd ((load (driftTarget.data() + 4 * G) - now) * k.driftCoeff, active);
    store (current, next);
    return next;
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
                driftTarget[(size_t)lane] = 2.0f * driftRng[record].nextFloat() - 1.0f;
                driftStarted[(size_t)lane] = true;
            }
            next = std::min (next, remaining);
        }
        lineEvaluations[(size_t)line] = 0;
        lineNextDraw[(size_t)line] = next;
    }
    findNextDraw();
}

float ChorusVoices::publishedBandPhase (int b, float swirlRaw) const noexcept
{
    return wrap (bandLfo[(size_t)b] - 0.25f * (float)b * swirlRaw);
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
        d.current = driftCurrent[(size_t)lane];
        d.target = driftTarget[(size_t)lane];
    }
    return d;
}
} // namespace ondrel
