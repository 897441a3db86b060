// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/BloomEnvelope.h"
#include "dsp/ChorusVoices.h"
#include "dsp/simd/Simd.h"

namespace ondrel
{
/** Each lane as it is when finite, 0 when it holds a NaN or an infinity (x - x is 0
    exactly for finite x). */
inline simd::F4 finiteOrZero (simd::F4 x) noexcept
{
    using namespace simd;
    return bitAnd (x, equal (x - x, zero()));
}

template <bool withFactors>
inline void steadyFrontRun (const float* x0, const float* x1, int n, float* input, BloomEnvelope& bloom, float B,
                            float* factors, ChorusVoices& voices, float* phases) noexcept
{
    using namespace simd;
    auto envelope = bloom.beginRun();
    auto movement = voices.beginPhases();
    const auto stepSample = [&] (int i)
    {
        bloom.stepRun (envelope, input[2 * i], input[2 * i + 1], B, withFactors ? factors + 8 * i : nullptr);
        voices.stepPhases (movement, phases + 8 * i);
    };
    // Four samples at a time for the interleave.
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const F4 left = loadUnaligned (x0 + i), right = loadUnaligned (x1 + i);
        store (input + 2 * i, finiteOrZero (shuffle<0, 2, 1, 3> (shuffle<0, 1, 0, 1> (left, right))));
        store (input + 2 * i + 4, finiteOrZero (shuffle<0, 2, 1, 3> (shuffle<2, 3, 2, 3> (left, right))));
        stepSample (i);
        stepSample (i + 1);
        stepSample (i + 2);
        stepSample (i + 3);
    }
    for (; i < n; ++i)
    {
        const F4 both = finiteOrZero (make (x0[i], x1[i], 0.0f, 0.0f));
        input[2 * i] = lane0 (both);
        input[2 * i + 1] = lane1 (both);
        stepSample (i);
    }
    bloom.endRun (envelope);
    voices.endPhases (movement);
}

/** The per-sample front of a steady stereo run of n samples: both channels' input
    interleaved into `input` (per sample x0 and x1, NaN and Inf as 0), Bloom's step on it
    (the factors for amount B into factors + 8 i while B is not 0; null otherwise) and the
    phases' step (into phases + 8 i). The same operations on every value as
    BloomEnvelope::stepBlock and ChorusVoices::advancePhases one after the other; in one
    loop, Bloom's detector chain and the phases' chain overlap instead of running in
    turn. Audio thread. */
inline void steadyFront (const float* x0, const float* x1, int n, float* input, BloomEnvelope& bloom, float B,
                         float* factors, ChorusVoices& voices, float* phases) noexcept
{
    if (factors != nullptr)
        steadyFrontRun<true> (x0, x1, n, input, bloom, B, factors, voices, phases);
    else
        steadyFrontRun<false> (x0, x1, n, input, bloom, B, factors, voices, phases);
}
} // namespace ondrel
