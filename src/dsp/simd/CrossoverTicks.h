// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The crossover's eight-lane ticks, for the files compiled for AVX2 alone (the block
// split, and the voice kernel that runs the split in its own loop). Everything here has
// internal linkage, so no code built for AVX2 can stand in for code the rest of the
// program calls.
//
// A sample passes the six steps one after another, so one sample's steps cannot run side
// by side. Different samples' can: on tick t, step a runs sample t, step b sample t - 1,
// and so on to step f on sample t - 5, two steps to an eight-lane operation. Every lane
// computes exactly what it computes in the sample-by-sample split; only the order of
// independent work changes. The first five and the last five ticks of a block hold the
// states of the steps that have no sample yet or any more.

#include "dsp/simd/CrossoverLanes.h"

#include <immintrin.h>

#include <array>
#include <cstdint>

// The ticks are inlined into the loops that run them, so the states stay in registers.
#if defined(__GNUC__) || defined(__clang__)
#define ONDREL_TICK_INLINE inline __attribute__ ((always_inline))
#define ONDREL_TICK_APART __attribute__ ((noinline))
#else
#define ONDREL_TICK_INLINE __forceinline
#define ONDREL_TICK_APART __declspec(noinline)
#endif

namespace ondrel
{
namespace
{
    inline __m256 join (__m128 low, __m128 high) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);
    }
    inline __m128 lowHalf (__m256 a) noexcept { return _mm256_castps256_ps128 (a); }
    inline __m128 highHalf (__m256 a) noexcept { return _mm256_extractf128_ps (a, 1); }

    /** Two steps' sections side by side: the first step in the low half. */
    struct Pair
    {
        __m256 s1, s2, k, g, h;

        Pair (const CrossoverSection& a, const CrossoverSection& b) noexcept
            : s1 (join (_mm_load_ps (a.s1), _mm_load_ps (b.s1))), s2 (join (_mm_load_ps (a.s2), _mm_load_ps (b.s2))),
              k (join (_mm_load_ps (a.k), _mm_load_ps (b.k))), g (join (_mm_load_ps (a.g), _mm_load_ps (b.g))),
              h (join (_mm_load_ps (a.h), _mm_load_ps (b.h)))
        {
        }

        void storeStates (CrossoverSection& a, CrossoverSection& b) const noexcept
        {
            _mm_store_ps (a.s1, lowHalf (s1));
            _mm_store_ps (a.s2, lowHalf (s2));
            _mm_store_ps (b.s1, highHalf (s1));
            _mm_store_ps (b.s2, highHalf (s2));
        }
    };

    struct Outputs
    {
        __m256 high, band, low, allpass;
    };

    // The section as the sample-by-sample split runs it; masked, only the lanes of
    // `valid` take the new states.
    template <bool masked> ONDREL_TICK_INLINE Outputs run (Pair& p, __m256 x, __m256 valid, __m256 r2) noexcept
    {
        const __m256 high = _mm256_mul_ps (_mm256_sub_ps (_mm256_sub_ps (x, _mm256_mul_ps (p.k, p.s1)), p.s2), p.h);
        const __m256 gHigh = _mm256_mul_ps (p.g, high);
        const __m256 band = _mm256_add_ps (gHigh, p.s1);
        const __m256 s1 = _mm256_add_ps (gHigh, band);
        const __m256 gBand = _mm256_mul_ps (p.g, band);
        const __m256 low = _mm256_add_ps (gBand, p.s2);
        const __m256 s2 = _mm256_add_ps (gBand, low);
        if constexpr (masked)
        {
            p.s1 = _mm256_blendv_ps (p.s1, s1, valid);
            p.s2 = _mm256_blendv_ps (p.s2, s2, valid);
        }
        else
        {
            p.s1 = s1;
            p.s2 = s2;
        }
        const __m256 allpass = _mm256_add_ps (_mm256_sub_ps (low, _mm256_mul_ps (r2, band)), high);
        return {high, band, low, allpass};
    }

    /** What one tick leaves for the next: the inputs of steps b to f and the all-pass
        outputs that later steps or the bands take from earlier ticks. */
    struct Carry
    {
        __m128 aLow = _mm_setzero_ps();                         // step a's low output, step b's next input
        __m256 cd = _mm256_setzero_ps();                        // steps c and d's next inputs
        __m256 ef = _mm256_setzero_ps();                        // steps e and f's next inputs
        __m128 allpassA = _mm_setzero_ps();                     // step a's all-pass, last tick
        __m128 allpassC = _mm_setzero_ps();                     // step c's all-pass, last tick
        __m128 allpassD[2]{_mm_setzero_ps(), _mm_setzero_ps()}; // step d's, one and two ticks ago
        __m128 allpassE = _mm_setzero_ps();                     // step e's all-pass, last tick
    };

    // Which step a lane of pair p runs: step 2 p in the low half, 2 p + 1 in the high.
    constexpr int stepOfLane (int pair, int lane) { return 2 * pair + (lane >= 4 ? 1 : 0); }

    constexpr int pipelineTicks = 5; // ticks before the first sample's bands, and after the last's
    constexpr int numPairs = 3;
    using PairMasks = std::array<std::array<std::int32_t, 8>, numPairs>;

    // The lanes that have a sample on each of the first five ticks of a block of at least
    // five samples: step s from tick s on.
    constexpr auto startMasks = []
    {
        std::array<PairMasks, pipelineTicks> m{};
        for (int t = 0; t < pipelineTicks; ++t)
            for (int p = 0; p < numPairs; ++p)
                for (int l = 0; l < 8; ++l)
                    m[(size_t)t][(size_t)p][(size_t)l] = t >= stepOfLane (p, l) ? -1 : 0;
        return m;
    }();

    // The same for the five ticks after its last sample, n + d: step s up to tick n - 1 + s.
    constexpr auto endMasks = []
    {
        std::array<PairMasks, pipelineTicks> m{};
        for (int d = 0; d < pipelineTicks; ++d)
            for (int p = 0; p < numPairs; ++p)
                for (int l = 0; l < 8; ++l)
                    m[(size_t)d][(size_t)p][(size_t)l] = stepOfLane (p, l) > d ? -1 : 0;
        return m;
    }();

    inline __m256 loadMask (const std::array<std::int32_t, 8>& m) noexcept
    {
        return _mm256_castsi256_ps (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (m.data())));
    }

    struct Split
    {
        Pair ab, cd, ef;
        const float* in;
        float* bands;
        int n;
        __m256 r2;
        __m128 half;
        Carry c;

        // Lanes whose step has a sample on tick t: step 2 p in the low half, 2 p + 1 in the high.
        __m256 valid (int t, int pair) const noexcept
        {
            const __m256i sample = _mm256_sub_epi32 (
                _mm256_set1_epi32 (t), _mm256_setr_epi32 (2 * pair, 2 * pair, 2 * pair, 2 * pair, 2 * pair + 1,
                                                          2 * pair + 1, 2 * pair + 1, 2 * pair + 1));
            const __m256i inBlock = _mm256_and_si256 (_mm256_cmpgt_epi32 (sample, _mm256_set1_epi32 (-1)),
                                                      _mm256_cmpgt_epi32 (_mm256_set1_epi32 (n), sample));
            return _mm256_castsi256_ps (inBlock);
        }

        /** A tick whose lanes all have a sample. */
        ONDREL_TICK_INLINE void tick (int t) noexcept
        {
            const __m256 none = _mm256_setzero_ps();
            tick<false> (t, none, none, none);
        }

        /** A tick of a block's first or last five, with the masks of the lanes that have
            a sample: from the tables, or (in a block shorter than five) worked out. */
        inline void tick (int t, const PairMasks& m) noexcept
        {
            tick<true> (t, loadMask (m[0]), loadMask (m[1]), loadMask (m[2]));
        }
        inline void tickWorkedOut (int t) noexcept { tick<true> (t, valid (t, 0), valid (t, 1), valid (t, 2)); }

        template <bool masked>
        ONDREL_TICK_INLINE void tick (int t, __m256 validAb, __m256 validCd, __m256 validEf) noexcept
        {
            const __m128 x = (!masked || t < n)
                                 ? _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (in + 2 * t)))
                                 : _mm_setzero_ps();
            const Outputs ab_ = run<masked> (ab, join (x, c.aLow), validAb, r2);
            const Outputs cd_ = run<masked> (cd, c.cd, validCd, r2);
            const Outputs ef_ = run<masked> (ef, c.ef, validEf, r2);

            // Sample t - 5 is through: f gave MIDS; e (last tick) and d (two ticks ago)
            // gave the all-passes of AIR, BODY and LOW.
            if (!masked || t >= 5)
            {
                const __m128 mids = highHalf (ef_.low);
                const __m128 air = _mm_sub_ps (c.allpassE, mids);
                const __m128 lowBody = _mm_shuffle_ps (c.allpassD[1], c.allpassE, _MM_SHUFFLE (3, 2, 3, 2));
                const __m128 lowMean = _mm_mul_ps (
                    _mm_add_ps (lowBody, _mm_shuffle_ps (lowBody, lowBody, _MM_SHUFFLE (3, 2, 0, 1))), half);
                float* out = bands + 8 * (t - 5);
                _mm_storeu_ps (out, _mm_shuffle_ps (lowMean, lowBody, _MM_SHUFFLE (3, 2, 1, 0)));
                _mm_storeu_ps (out + 4, _mm_shuffle_ps (mids, air, _MM_SHUFFLE (1, 0, 1, 0)));
            }

            // Next tick's inputs: b takes a's low; c the high and low of split1 (a's
            // all-pass from last tick less b's low); d c's low beside its all-pass; e the
            // high and low of split2 (c's all-pass from last tick less d's low); f e's low.
            c.aLow = lowHalf (ab_.low);
            const __m128 low1 = highHalf (ab_.low);
            const __m128 high1 = _mm_sub_ps (c.allpassA, low1);
            const __m128 low2 = highHalf (cd_.low);
            const __m128 high2 = _mm_sub_ps (c.allpassC, low2);
            c.cd = join (_mm_shuffle_ps (high1, low1, _MM_SHUFFLE (1, 0, 1, 0)),
                         _mm_shuffle_ps (lowHalf (cd_.low), lowHalf (cd_.allpass), _MM_SHUFFLE (3, 2, 1, 0)));
            c.ef = join (_mm_shuffle_ps (high2, low2, _MM_SHUFFLE (1, 0, 1, 0)), lowHalf (ef_.low));
            c.allpassA = lowHalf (ab_.allpass);
            c.allpassC = lowHalf (cd_.allpass);
            c.allpassD[1] = c.allpassD[0];
            c.allpassD[0] = highHalf (cd_.allpass);
            c.allpassE = lowHalf (ef_.allpass);
        }
    };

    /** A block's n samples through the split, tick by tick, the states in registers
        between the ticks: start() gives the first five, bandsOf (j) the tick that finishes
        sample j's bands, finish() keeps the states. */
    struct SplitTicks
    {
        CrossoverSection* sections;
        Split split;

        SplitTicks (CrossoverSection* s, const float* in, int n, float* bands) noexcept
            : sections (s), split{{s[split1First], s[split1Second]},
                                  {s[split2FirstLow2], s[split2SecondLow3]},
                                  {s[split3FirstBody3], s[split3Second]},
                                  in,
                                  bands,
                                  n,
                                  _mm256_set1_ps (1.41421356237309504880f),
                                  _mm_set1_ps (0.5f),
                                  {}}
        {
        }

        void start() noexcept
        {
            for (int t = 0; t < pipelineTicks; ++t)
                if (split.n >= pipelineTicks)
                    split.tick (t, startMasks[(size_t)t]);
                else
                    split.tickWorkedOut (t);
        }

        // Ticks 0 .. n + 4 in all: a block of n >= 1 samples has at least six.
        ONDREL_TICK_INLINE void bandsOf (int j) noexcept
        {
            const int t = j + pipelineTicks;
            if (t < split.n)
                split.tick (t);
            else
                drain (t);
        }

        // The last five ticks stay out of the loop that runs the others.
        ONDREL_TICK_APART void drain (int t) noexcept
        {
            if (split.n >= pipelineTicks)
                split.tick (t, endMasks[(size_t)(t - split.n)]);
            else
                split.tickWorkedOut (t);
        }

        void finish() noexcept
        {
            split.ab.storeStates (sections[split1First], sections[split1Second]);
            split.cd.storeStates (sections[split2FirstLow2], sections[split2SecondLow3]);
            split.ef.storeStates (sections[split3FirstBody3], sections[split3Second]);
        }
    };
} // namespace
} // namespace ondrel
