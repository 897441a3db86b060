// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The voice engine's per-sample render, written once over a lane backend B and compiled
// for each instruction set in its own file. B supplies a vector of B::width lanes (4 or 8)
// with single IEEE operations per lane, so every backend gives the same values lane by
// lane; B::Acc and B::finish keep the one order of the sums across lanes.
//
// Include only from a kernel's own file, inside a namespace of that kernel: what the
// compiler makes of these templates must not be shared between instruction sets.

#include "dsp/simd/Inline.h"
#include "dsp/simd/Simd.h"
#include "dsp/simd/VoiceLanes.h"

#include <cstdint>
#include <utility>

namespace ondrel::voiceRender
{
/** The kernel's constants as vectors, built at compile time (no code runs to make them)
    so that the loop reads them straight from memory. */
template <class W> struct Constants
{
    W halfCycleBias, twoPi, one, three, s3, s5, s7, s9, c2, c4, c6, c8, c10;
};

template <class W, class Splat> constexpr Constants<W> makeConstants (Splat splat)
{
    namespace c = simd::sine;
    return {splat (c::halfCycleBias),
            splat (c::twoPi),
            splat (1.0f),
            splat (3.0f),
            splat (c::s3),
            splat (c::s5),
            splat (c::s7),
            splat (c::s9),
            splat (c::c2),
            splat (c::c4),
            splat (c::c6),
            splat (c::c8),
            splat (c::c10)};
}

/** sin (2 pi t) and cos (2 pi t) per lane, the same operations as simd::sinCosCycles. */
template <class B, class W> static inline void sinCos (W t, W& sinOut, W& cosOut, const Constants<W>& k) noexcept
{
    const W biased = t + k.halfCycleBias;
    const W oddSign = B::fromBits (B::shiftSignBit (B::bits (biased)));
    const W r = t - (biased - k.halfCycleBias);
    const W x = r * k.twoPi;
    const W x2 = x * x;
    const W p = k.s3 + x2 * (k.s5 + x2 * (k.s7 + x2 * k.s9));
    sinOut = B::bitXor (x + (x * x2) * p, oddSign);
    const W r2 = r * r;
    const W q = k.c2 + r2 * (k.c4 + r2 * (k.c6 + r2 * (k.c8 + r2 * k.c10)));
    cosOut = B::bitXor (k.one + r2 * q, oddSign);
}

alignas (16) inline constexpr float quarterCycles[4]{0.0f, 0.25f, 0.5f, 0.75f}; // 0.25 x band

/** Channel 1's movement phasor: channel 0's turned on by the band's lead. */
template <class V> static inline void channelTurn (V turnCos, V turnSin, V sin0, V cos0, V& sin1, V& cos1) noexcept
{
    sin1 = sin0 * turnCos + cos0 * turnSin;
    cos1 = cos0 * turnCos - sin0 * turnSin;
}

template <class B> struct Render
{
    using V = typename B::V;
    using I = typename B::I;
    using Bands = typename B::Bands;
    static constexpr int width = B::width;
    static constexpr int numPacks = VoiceLanes::numLanes / width;

    struct Inputs
    {
        typename B::Movement lfoSin, lfoCos; // per band and channel
        Bands shimmerSin, shimmerCos, depthBloom;
        V newest; // the newest sample's index: per band and channel, or in every lane (inStep)
    };

    /** Where each running voice reads one sample: per pack, the lanes' first tap (index
        into the lines) and the fraction between the middle two. */
    struct Places
    {
        alignas (4 * width) std::int32_t first[(size_t)numPacks][(size_t)width];
        V fraction[(size_t)numPacks];
    };

    /** The read positions of one sample from the four bands' movement and shimmer phases
        (drifts step on); with inStep the newest index is the same on both channels and
        already in every lane of in.newest. */
    template <bool clamp, bool bloom, bool inStep, bool all = false>
    static ONDREL_ALWAYS_INLINE void place (VoiceLanes& s, Inputs& in, const float* lfoPhase, const float* shimmerPhase,
                                            float swirl, const float* depthBloom, Places& at) noexcept
    {
        B::phasors (s, lfoPhase, shimmerPhase, swirl, in.lfoSin, in.lfoCos, in.shimmerSin, in.shimmerCos);
        if constexpr (bloom)
            in.depthBloom = B::bands (depthBloom);
        placePacks<clamp, bloom, inStep, all> (s, in, at, std::make_index_sequence<(size_t)numPacks>());
    }

    /** The voices' cubic reads at those places, summed per channel into out0 and out1. */
    template <bool bloom, bool all = false>
    static ONDREL_ALWAYS_INLINE void read (const VoiceLanes& s, const Places& at, const float* gainBloom, float* out0,
                                           float* out1) noexcept
    {
        Bands gain{};
        if constexpr (bloom)
            gain = B::bands (gainBloom);
        auto acc = B::accZero();
        readPacks<bloom, all> (s, at, gain, acc, std::make_index_sequence<(size_t)numPacks>());
        B::finish (acc, out0, out1);
    }

    template <bool clamp, bool bloom>
    static void run (VoiceLanes& s, float swirl, const float* gainBloom, const float* depthBloom, float* out) noexcept
    {
        Inputs in;
        Places at;
        in.newest = B::bands (s.newest);
        place<clamp, bloom, false> (s, in, s.bandLfo, s.shimmerPhase, swirl, depthBloom, at);
        read<bloom> (s, at, gainBloom, out, out + 1);
    }

    /** After one stereo sample of the eight band signals went into the lines at ring index
        pos: the guard copies of the first two and the last index, from the values just
        filed; true when it made them. */
    static ONDREL_ALWAYS_INLINE bool guard (float* lines, int stride, int ringMask, int pos) noexcept
    {
        if (((pos + 1) & ringMask) >= 3)
            return false;
        const int at = pos == ringMask ? 0 : 1 + ringMask + 1 + pos;
        for (int l = 0; l < 8; ++l)
            lines[l * stride + at] = lines[l * stride + 1 + pos];
        return true;
    }

    /** A block render's running state, kept in locals so that the stores into the lines
        and the output need not reload it. */
    struct Block
    {
        float* lines;
        int stride, ringMask, n, pos;
        float swirl;
        const float *bands, *phases, *factors;
        float *wet0, *wet1;
        Inputs in;
        Places places[2];
    };

    /** What files each sample's bands: by default the block's bands as they lie in
        memory; a kernel that makes the bands in the same loop files them as it makes them. */
    struct NoFeed
    {
        /** Puts sample i's eight band values (x, if it has them in memory) at at[l x stride]. */
        ONDREL_ALWAYS_INLINE void file (int, const float* x, float* at, int stride) const noexcept
        {
            for (int l = 0; l < 8; ++l, at += stride)
                *at = x[l];
        }
    };

    /** Step i of the block: files and places sample i into places[slot], and reads sample
        i - 1 from the other places. */
    template <bool clamp, bool bloom, bool all, int slot, class Feed>
    static ONDREL_ALWAYS_INLINE void blockStep (VoiceLanes& s, Block& b, Feed& feed, int i) noexcept
    {
        if (i < b.n)
        {
            // The newest index is the one just filed, one on from the last, or -1 once the
            // ring has wrapped (where the guard copies are made).
            feed.file (i, b.bands + 8 * i, b.lines + 1 + b.pos, b.stride);
            const bool wrapping = guard (b.lines, b.stride, b.ringMask, b.pos);
            b.pos = (b.pos + 1) & b.ringMask;
            b.in.newest = wrapping ? B::splat ((float)(b.pos - 1)) : b.in.newest + B::k.one;
            const float* phase = b.phases + 8 * i;
            place<clamp, bloom, true, all> (s, b.in, phase, phase + 4, b.swirl, bloom ? b.factors + 8 * i + 4 : nullptr,
                                            b.places[slot]);
        }
        if (i > 0)
            read<bloom, all> (s, b.places[1 - slot], bloom ? b.factors + 8 * (i - 1) : nullptr, b.wet0 + i - 1,
                              b.wet1 + i - 1);
    }

    /** The block: sample i + 1 is filed and placed before sample i is read, so that the
        processor can overlap one sample's phasors and positions with the other's reads
        (the reads of sample i never reach the index sample i + 1 is filed at). */
    template <bool clamp, bool bloom, bool all, class Feed = NoFeed>
    static void runBlock (VoiceLanes& s, const VoiceBlock& v, Feed feed = {}) noexcept
    {
        Block b; // the places are written before they are read
        b.lines = s.lines;
        b.stride = s.lineStride;
        b.ringMask = s.ringMask;
        b.n = v.samples;
        b.pos = v.writePos;
        b.swirl = v.swirl;
        b.bands = v.bands;
        b.phases = v.phases;
        b.factors = v.bloom;
        b.wet0 = v.wet[0];
        b.wet1 = v.wet[1];
        b.in.newest = B::splat ((float)(v.writePos - 1));
        int i = 0;
        for (; i < b.n; i += 2)
        {
            blockStep<clamp, bloom, all, 0> (s, b, feed, i);
            blockStep<clamp, bloom, all, 1> (s, b, feed, i + 1);
        }
        if (i <= b.n)
            blockStep<clamp, bloom, all, 0> (s, b, feed, i);
    }

    static void renderBlock (VoiceLanes& s, const VoiceBlock& b) noexcept
    {
        // Most settings run a voice in every pack: those blocks skip the per-pack checks.
        const bool bloom = b.bloom != nullptr;
        const bool all = everyPackRuns (s.runningGroups, std::make_index_sequence<(size_t)numPacks>());
        if (s.clampDelays)
            bloom ? runBlock<true, true, false> (s, b) : runBlock<true, false, false> (s, b);
        else if (all)
            bloom ? runBlock<false, true, true> (s, b) : runBlock<false, false, true> (s, b);
        else
            bloom ? runBlock<false, true, false> (s, b) : runBlock<false, false, false> (s, b);
    }

    /** A run's samples from `done` on in the whole steady run's feed. */
    template <class Feed> struct RunFeed
    {
        Feed& whole;
        int done;
        ONDREL_ALWAYS_INLINE void file (int i, const float* x, float* at, int stride) noexcept
        {
            whole.file (done + i, x, at, stride);
        }
    };

    /** A whole steady run whose bands `feed.file (j, ...)` makes and files, in runs
        as runs.next hands them out (the drifts draw between them): each run as
        renderBlock renders it. */
    template <class Feed>
    static void renderRuns (VoiceLanes& s, const VoiceBlock& whole, Feed& feed, const VoiceRuns& runs) noexcept
    {
        const bool bloom = whole.bloom != nullptr;
        const bool all = everyPackRuns (s.runningGroups, std::make_index_sequence<(size_t)numPacks>());
        if (s.clampDelays)
            bloom ? runsOf<true, true, false> (s, whole, feed, runs)
                  : runsOf<true, false, false> (s, whole, feed, runs);
        else if (all)
            bloom ? runsOf<false, true, true> (s, whole, feed, runs)
                  : runsOf<false, false, true> (s, whole, feed, runs);
        else
            bloom ? runsOf<false, true, false> (s, whole, feed, runs)
                  : runsOf<false, false, false> (s, whole, feed, runs);
    }

    template <bool clamp, bool bloom, bool all, class Feed>
    static void runsOf (VoiceLanes& s, const VoiceBlock& whole, Feed& feed, const VoiceRuns& runs) noexcept
    {
        VoiceBlock v = whole;
        for (int done = 0; done < whole.samples;)
        {
            const int run = runs.next (runs.owner, whole.samples - done);
            v.samples = run;
            v.bands = whole.bands + 8 * done;
            v.phases = whole.phases + 8 * done;
            v.bloom = bloom ? whole.bloom + 8 * done : nullptr;
            v.wet[0] = whole.wet[0] + done;
            v.wet[1] = whole.wet[1] + done;
            runBlock<clamp, bloom, all> (s, v, RunFeed<Feed>{feed, done});
            v.writePos = (v.writePos + run) & s.ringMask;
            done += run;
        }
    }

    template <size_t... P> static bool everyPackRuns (int groups, std::index_sequence<P...>) noexcept
    {
        return (B::template running<(int)P> (groups) && ...);
    }

    template <bool clamp, bool bloom, bool inStep, bool all, size_t... P>
    static ONDREL_ALWAYS_INLINE void placePacks (VoiceLanes& s, const Inputs& in, Places& at,
                                                 std::index_sequence<P...>) noexcept
    {
        (placePack<clamp, bloom, inStep, all, (int)P> (s, in, at), ...);
    }

    template <bool bloom, bool all, size_t... P>
    static ONDREL_ALWAYS_INLINE void readPacks (const VoiceLanes& s, const Places& at, Bands gain, typename B::Acc& acc,
                                                std::index_sequence<P...>) noexcept
    {
        (readPack<bloom, all, (int)P> (s, at, gain, acc), ...);
    }

    // With `all`, every pack is known to run.
    template <bool clamp, bool bloom, bool inStep, bool all, int P>
    static ONDREL_ALWAYS_INLINE void placePack (VoiceLanes& s, const Inputs& in, Places& at) noexcept
    {
        if (!all && !B::template running<P> (s.runningGroups))
            return;
        constexpr int o = P * width;

        // The band's phasors turned by each voice's place on the cycle: sin (a + 2 pi v / N).
        const V turnCos = B::load (s.voiceTurnCos + o), turnSin = B::load (s.voiceTurnSin + o);
        const V lfo =
            B::template spreadMovement<P> (in.lfoSin) * turnCos + B::template spreadMovement<P> (in.lfoCos) * turnSin;
        // Half a cycle further on, the shimmer of channel 1 is the negated one.
        const V wobble = B::bitXor (B::template spread<P> (in.shimmerSin) * turnCos +
                                        B::template spread<P> (in.shimmerCos) * turnSin,
                                    B::loadBits (s.shimmerSign + o));

        // Drift: one pole toward the target; voices that do not run hold still.
        const V now = B::load (s.driftCurrent + o);
        const V drift =
            now + B::bitAnd ((B::load (s.driftTarget + o) - now) * B::load (s.driftCoeff), B::loadBits (s.active + o));
        B::store (s.driftCurrent + o, drift);

        V modDepth = B::load (s.modDepth + o), shimmerDepth = B::load (s.shimmerDepth + o),
          driftDepth = B::load (s.driftDepth + o);
        if constexpr (bloom)
        {
            const V d = B::template spread<P> (in.depthBloom);
            modDepth = modDepth * d;
            shimmerDepth = shimmerDepth * d;
            driftDepth = driftDepth * d;
        }
        V delay = ((B::load (s.baseDelay + o) + modDepth * lfo) + shimmerDepth * wobble) + driftDepth * drift;
        if constexpr (clamp)
            delay = B::max (B::min (delay, B::load (s.maxDelay)), B::load (s.minDelay));

        // Read position, its whole part and fraction.
        V newest = in.newest;
        if constexpr (!inStep)
            newest = B::template spreadChannels<P> (newest);
        const V p = newest - delay;
        I whole;
        B::floorAndFraction (p, whole, at.fraction[P]);

        // The four taps from (whole - 1) on are contiguous thanks to the guard samples.
        B::storeInt (at.first[P], B::addInt (B::andInt (whole, B::loadInt (s.mask)), B::loadInt (s.tapStart + o)));
    }

    template <bool bloom, bool all, int P>
    static ONDREL_ALWAYS_INLINE void readPack (const VoiceLanes& s, const Places& at, Bands gain,
                                               typename B::Acc& acc) noexcept
    {
        if (!all && !B::template running<P> (s.runningGroups))
            return;
        constexpr int o = P * width;
        V ym1, y0, y1, y2;
        B::readTaps (s.lines, at.first[P], ym1, y0, y1, y2);
        const V f = at.fraction[P];

        // Four-point Catmull-Rom, y = y0 + f (c1 + f (c2 + f c3)), formed at twice its value
        // (the coefficient holds the half) and with c2 from c2 + c3 = (y-1 + y1) / 2 - y0.
        const V twiceY0 = y0 + y0;
        const V twiceC1 = y1 - ym1;
        const V twiceC3 = B::k.three * (y0 - y1) + (y2 - ym1);
        const V twiceC2 = ((ym1 + y1) - twiceY0) - twiceC3;
        const V twiceY = twiceY0 + f * (twiceC1 + f * (twiceC2 + f * twiceC3));

        V coefficient = B::load (s.halfCoefficient + o);
        if constexpr (bloom)
            coefficient = coefficient * B::template spread<P> (gain);
        B::template accumulate<P> (acc, twiceY * coefficient);
    }

    static void render (VoiceLanes& s, float swirl, const float* gainBloom, const float* depthBloom,
                        float* out) noexcept
    {
        const bool bloom = gainBloom != nullptr;
        if (s.clampDelays)
            bloom ? run<true, true> (s, swirl, gainBloom, depthBloom, out)
                  : run<true, false> (s, swirl, gainBloom, depthBloom, out);
        else
            bloom ? run<false, true> (s, swirl, gainBloom, depthBloom, out)
                  : run<false, false> (s, swirl, gainBloom, depthBloom, out);
    }
};

// Per lane of pack P (B::width lanes from P x width): the shuffle that takes a lane's
// band, or its line's channel, from a four-lane vector.
template <int width, int P, int lane> constexpr int bandOf()
{
    return voiceLayout::laneBand[(size_t)(P * width + lane)];
}
template <int width, int P, int lane> constexpr int channelOf()
{
    return voiceLayout::laneChannel[(size_t)(P * width + lane)];
}

/** The four-lane backends: a pack is one group; even groups sum apart from odd ones, as
    the two halves of the eight-lane accumulator do. F4, I4 and their operations come from
    the namespace NS (simd::sse2 or simd::portable). */
#define ONDREL_FOUR_LANE_BACKEND(Name, NS)                                                                             \
    struct Name                                                                                                        \
    {                                                                                                                  \
        using V = NS::F4;                                                                                              \
        using I = NS::I4;                                                                                              \
        using Bands = NS::F4;                                                                                          \
        static constexpr int width = 4;                                                                                \
        static V load (const float* p) noexcept { return NS::load (p); }                                               \
        static V loadBits (const std::int32_t* p) noexcept { return NS::fromBits (NS::load (p)); }                     \
        static I loadInt (const std::int32_t* p) noexcept { return NS::load (p); }                                     \
        static void store (float* p, V a) noexcept { NS::store (p, a); }                                               \
        static void storeInt (std::int32_t* p, I a) noexcept { NS::store (p, a); }                                     \
        static constexpr Constants<V> k = makeConstants<V> ([] (float x) { return V{{x, x, x, x}}; });                 \
        static V min (V a, V b) noexcept { return NS::min (a, b); }                                                    \
        static V max (V a, V b) noexcept { return NS::max (a, b); }                                                    \
        static V bitAnd (V a, V b) noexcept { return NS::bitAnd (a, b); }                                              \
        static V bitXor (V a, V b) noexcept { return NS::bitXor (a, b); }                                              \
        static I bits (V a) noexcept { return NS::bitsOf (a); }                                                        \
        static V fromBits (I a) noexcept { return NS::fromBits (a); }                                                  \
        static I addInt (I a, I b) noexcept { return NS::operator+ (a, b); }                                           \
        static I andInt (I a, I b) noexcept { return NS::operator& (a, b); }                                           \
        static I shiftSignBit (I a) noexcept { return NS::shiftLeft<31> (a); }                                         \
        /* Negative positions truncate upward: one less where the truncation lies above. */                            \
        static void floorAndFraction (V p, I& whole, V& fraction) noexcept                                             \
        {                                                                                                              \
            const I truncated = NS::truncateToInt (p);                                                                 \
            whole = NS::operator+ (truncated, NS::bitsOf (NS::lessThan (p, NS::toFloat (truncated))));                 \
            fraction = p - NS::toFloat (whole);                                                                        \
        }                                                                                                              \
        static Bands bands (const float* p) noexcept { return NS::load (p); }                                          \
        static Bands splat (float x) noexcept { return NS::broadcast (x); }                                            \
        struct Movement                                                                                                \
        {                                                                                                              \
            V channel[2];                                                                                              \
        };                                                                                                             \
        static void phasors (const VoiceLanes& s, const float* lfoPhase, const float* shimmerPhase, float swirl,       \
                             Movement& lfoSin, Movement& lfoCos, Bands& shimmerSin, Bands& shimmerCos) noexcept        \
        {                                                                                                              \
            const V base = NS::load (lfoPhase) - NS::load (quarterCycles) * NS::broadcast (swirl);                     \
            sinCos<Name> (base, lfoSin.channel[0], lfoCos.channel[0], k);                                              \
            channelTurn (NS::load (s.channelTurnCos), NS::load (s.channelTurnSin), lfoSin.channel[0],                  \
                         lfoCos.channel[0], lfoSin.channel[1], lfoCos.channel[1]);                                     \
            sinCos<Name> (NS::load (shimmerPhase), shimmerSin, shimmerCos, k);                                         \
        }                                                                                                              \
        template <int P> static V spreadMovement (const Movement& m) noexcept                                          \
        {                                                                                                              \
            static_assert (channelOf<4, P, 0>() == channelOf<4, P, 1>() &&                                             \
                           channelOf<4, P, 2>() == channelOf<4, P, 3>());                                              \
            return NS::shuffle<bandOf<4, P, 0>(), bandOf<4, P, 1>(), bandOf<4, P, 2>(), bandOf<4, P, 3>()> (           \
                m.channel[channelOf<4, P, 0>()], m.channel[channelOf<4, P, 2>()]);                                     \
        }                                                                                                              \
        template <int P> static V spread (Bands b) noexcept                                                            \
        {                                                                                                              \
            return NS::shuffle<bandOf<4, P, 0>(), bandOf<4, P, 1>(), bandOf<4, P, 2>(), bandOf<4, P, 3>()> (b);        \
        }                                                                                                              \
        template <int P> static V spreadChannels (Bands b) noexcept                                                    \
        {                                                                                                              \
            return NS::shuffle<channelOf<4, P, 0>(), channelOf<4, P, 1>(), channelOf<4, P, 2>(),                       \
                               channelOf<4, P, 3>()> (b);                                                              \
        }                                                                                                              \
        static ONDREL_ALWAYS_INLINE void readTaps (const float* data, const std::int32_t* first, V& ym1, V& y0, V& y1, \
                                                   V& y2) noexcept                                                     \
        {                                                                                                              \
            /* The offsets go through memory: four loads are cheaper than extracting the lanes. */                     \
            const volatile std::int32_t* offsets = first;                                                              \
            ym1 = NS::loadUnaligned (data + offsets[0]);                                                               \
            y0 = NS::loadUnaligned (data + offsets[1]);                                                                \
            y1 = NS::loadUnaligned (data + offsets[2]);                                                                \
            y2 = NS::loadUnaligned (data + offsets[3]);                                                                \
            NS::transpose (ym1, y0, y1, y2);                                                                           \
        }                                                                                                              \
        struct Acc                                                                                                     \
        {                                                                                                              \
            V even, odd;                                                                                               \
        };                                                                                                             \
        static Acc accZero() noexcept { return {NS::zero(), NS::zero()}; }                                             \
        template <int P> static void accumulate (Acc& acc, V x) noexcept                                               \
        {                                                                                                              \
            if constexpr (P % 2 == 0)                                                                                  \
                acc.even = acc.even + x;                                                                               \
            else                                                                                                       \
                acc.odd = acc.odd + x;                                                                                 \
        }                                                                                                              \
        template <int P> static bool running (int groups) noexcept { return ((groups >> P) & 1) != 0; }                \
        static void finish (const Acc& acc, float* out0, float* out1) noexcept                                         \
        {                                                                                                              \
            /* Lanes (L, L, R, R): each channel is its two lanes' sum. */                                              \
            const V sum = acc.even + acc.odd;                                                                          \
            const V pairs = sum + NS::shuffle<1, 0, 3, 2> (sum);                                                       \
            alignas (16) float lanes[4];                                                                               \
            NS::store (lanes, pairs);                                                                                  \
            *out0 = lanes[0];                                                                                          \
            *out1 = lanes[2];                                                                                          \
        }                                                                                                              \
    };
} // namespace ondrel::voiceRender
