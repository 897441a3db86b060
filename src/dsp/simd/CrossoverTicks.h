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
#include "dsp/simd/Inline.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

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

    /** Lane k of v into *p. */
    template <int k> ONDREL_ALWAYS_INLINE void storeLane (float* p, __m128 v) noexcept
    {
        if constexpr (k == 0)
            _mm_store_ss (p, v);
        else
        {
            const int bits = _mm_extract_ps (v, k);
            std::memcpy (p, &bits, sizeof bits);
        }
    }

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

    /** How a tick runs a pair: not at all (neither step has a sample), on the lanes of
        one half only, or on all eight. */
    enum class PairLanes
    {
        idle,     // neither step has a sample: the states hold, the outputs are 0
        lowHalf,  // only the first step has one
        highHalf, // only the second step has one
        masked,   // the lanes of a mask worked out for the tick
        all
    };

    // The section as the sample-by-sample split runs it; only the lanes that have a
    // sample take the new states. An idle pair's outputs flow only into lanes that have
    // no sample on the next tick either (a step has a sample on tick t when the step
    // before it had one on tick t - 1), so any value does for them.
    template <PairLanes lanes> ONDREL_ALWAYS_INLINE Outputs run (Pair& p, __m256 x, __m256 valid, __m256 r2) noexcept
    {
        if constexpr (lanes == PairLanes::idle)
        {
            const __m256 none = _mm256_setzero_ps();
            return {none, none, none, none};
        }
        else
        {
            const __m256 high = _mm256_mul_ps (_mm256_sub_ps (_mm256_sub_ps (x, _mm256_mul_ps (p.k, p.s1)), p.s2), p.h);
            const __m256 gHigh = _mm256_mul_ps (p.g, high);
            const __m256 band = _mm256_add_ps (gHigh, p.s1);
            const __m256 s1 = _mm256_add_ps (gHigh, band);
            const __m256 gBand = _mm256_mul_ps (p.g, band);
            const __m256 low = _mm256_add_ps (gBand, p.s2);
            const __m256 s2 = _mm256_add_ps (gBand, low);
            if constexpr (lanes == PairLanes::all)
            {
                p.s1 = s1;
                p.s2 = s2;
            }
            else if constexpr (lanes == PairLanes::masked)
            {
                p.s1 = _mm256_blendv_ps (p.s1, s1, valid);
                p.s2 = _mm256_blendv_ps (p.s2, s2, valid);
            }
            else
            {
                constexpr int newLanes = lanes == PairLanes::lowHalf ? 0x0f : 0xf0;
                p.s1 = _mm256_blend_ps (p.s1, s1, newLanes);
                p.s2 = _mm256_blend_ps (p.s2, s2, newLanes);
            }
            const __m256 allpass = _mm256_add_ps (_mm256_sub_ps (low, _mm256_mul_ps (r2, band)), high);
            return {high, band, low, allpass};
        }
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

    constexpr int pipelineTicks = 5; // ticks before the first sample's bands, and after the last's

    /** Where a tick lies in its block, as far as it is known when the code is made. */
    enum class Stage
    {
        start,  // one of the first five of a block of at least five: an input, no bands yet
        middle, // an input, and bands
        end,    // one of the last five of a block of at least five: no input, bands
        any     // a tick of a block shorter than five
    };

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
        ONDREL_ALWAYS_INLINE void tick (int t) noexcept
        {
            tick<Stage::middle, PairLanes::all, PairLanes::all, PairLanes::all> (t);
        }

        /** The same, with the bands of sample t - 5 into the voices' lines: line l's at
            at[l x stride]. */
        ONDREL_ALWAYS_INLINE void tickInto (int t, float* at, int stride) noexcept
        {
            const __m256 none = _mm256_setzero_ps();
            tick<Stage::middle, PairLanes::all, PairLanes::all, PairLanes::all, true> (t, none, none, none, at, stride);
        }

        /** The first five ticks of a block of at least five samples: step s has a sample
            from tick s on. */
        ONDREL_ALWAYS_INLINE void startTicks() noexcept
        {
            tick<Stage::start, PairLanes::lowHalf, PairLanes::idle, PairLanes::idle> (0);
            tick<Stage::start, PairLanes::all, PairLanes::idle, PairLanes::idle> (1);
            tick<Stage::start, PairLanes::all, PairLanes::lowHalf, PairLanes::idle> (2);
            tick<Stage::start, PairLanes::all, PairLanes::all, PairLanes::idle> (3);
            tick<Stage::start, PairLanes::all, PairLanes::all, PairLanes::lowHalf> (4);
        }

        /** The five ticks after the last of n >= 5 samples: step s has one up to tick n - 1 + s. */
        ONDREL_ALWAYS_INLINE void endTicks() noexcept
        {
            tick<Stage::end, PairLanes::highHalf, PairLanes::all, PairLanes::all> (n);
            tick<Stage::end, PairLanes::idle, PairLanes::all, PairLanes::all> (n + 1);
            tick<Stage::end, PairLanes::idle, PairLanes::highHalf, PairLanes::all> (n + 2);
            tick<Stage::end, PairLanes::idle, PairLanes::idle, PairLanes::all> (n + 3);
            tick<Stage::end, PairLanes::idle, PairLanes::idle, PairLanes::highHalf> (n + 4);
        }

        /** A tick of a block shorter than five, with the lanes that have a sample worked out. */
        inline void tickWorkedOut (int t) noexcept
        {
            tick<Stage::any, PairLanes::masked, PairLanes::masked, PairLanes::masked> (t, valid (t, 0), valid (t, 1),
                                                                                       valid (t, 2));
        }

        template <Stage stage, PairLanes abLanes, PairLanes cdLanes, PairLanes efLanes, bool intoLines = false>
        ONDREL_ALWAYS_INLINE void tick (int t, __m256 validAb = _mm256_setzero_ps(),
                                        __m256 validCd = _mm256_setzero_ps(), __m256 validEf = _mm256_setzero_ps(),
                                        float* at = nullptr, int stride = 0) noexcept
        {
            const bool input = stage == Stage::start || stage == Stage::middle || (stage == Stage::any && t < n);
            const __m128 x = input ? _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (in + 2 * t)))
                                   : _mm_setzero_ps();
            const Outputs ab_ = run<abLanes> (ab, join (x, c.aLow), validAb, r2);
            const Outputs cd_ = run<cdLanes> (cd, c.cd, validCd, r2);
            const Outputs ef_ = run<efLanes> (ef, c.ef, validEf, r2);

            // Sample t - 5 is through: f gave MIDS; e (last tick) and d (two ticks ago)
            // gave the all-passes of AIR, BODY and LOW.
            if (stage == Stage::middle || stage == Stage::end || (stage == Stage::any && t >= 5))
            {
                const __m128 mids = highHalf (ef_.low);
                const __m128 air = _mm_sub_ps (c.allpassE, mids);
                const __m128 lowBody = _mm_shuffle_ps (c.allpassD[1], c.allpassE, _MM_SHUFFLE (3, 2, 3, 2));
                const __m128 lowMean = _mm_mul_ps (
                    _mm_add_ps (lowBody, _mm_shuffle_ps (lowBody, lowBody, _MM_SHUFFLE (3, 2, 0, 1))), half);
                if constexpr (intoLines)
                {
                    storeLane<0> (at, lowMean);
                    storeLane<1> (at + stride, lowMean);
                    storeLane<2> (at + 2 * stride, lowBody);
                    storeLane<3> (at + 3 * stride, lowBody);
                    storeLane<0> (at + 4 * stride, mids);
                    storeLane<1> (at + 5 * stride, mids);
                    storeLane<0> (at + 6 * stride, air);
                    storeLane<1> (at + 7 * stride, air);
                }
                else
                {
                    float* out = bands + 8 * (t - 5);
                    _mm_storeu_ps (out, _mm_shuffle_ps (lowMean, lowBody, _MM_SHUFFLE (3, 2, 1, 0)));
                    _mm_storeu_ps (out + 4, _mm_shuffle_ps (mids, air, _MM_SHUFFLE (1, 0, 1, 0)));
                }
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
        between the ticks: start() gives the first five, file (j, ...) the tick that finishes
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
            if (split.n >= pipelineTicks)
                split.startTicks();
            else
                for (int t = 0; t < pipelineTicks; ++t)
                    split.tickWorkedOut (t);
        }

        // Ticks 0 .. n + 4 in all: a block of n >= 1 samples has at least six. Files
        // sample j's bands (x once they are in memory) at at[l x stride] as the tick
        // that finishes them makes them.
        ONDREL_ALWAYS_INLINE void file (int j, const float* x, float* at, int stride) noexcept
        {
            const int t = j + pipelineTicks;
            if (t < split.n)
            {
                split.tickInto (t, at, stride);
                return;
            }
            drain (t);
            for (int l = 0; l < 8; ++l, at += stride)
                *at = x[l];
        }

        // The last five ticks stay out of the loop that runs the others. Nothing of them
        // waits for the samples before, so in a block of five or more the first asked
        // for runs all five at once.
        ONDREL_NEVER_INLINE void drain (int t) noexcept
        {
            if (split.n < pipelineTicks)
                split.tickWorkedOut (t);
            else if (t == split.n)
                split.endTicks();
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
