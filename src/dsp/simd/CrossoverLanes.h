// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The crossover's filter sections as plain arrays, and the block split that runs them on
// eight lanes where the CPU has AVX2. Nothing here depends on a vector type, so the
// eight-lane split can be compiled for an instruction set the rest of the program must
// not assume.

namespace ondrel
{
/** One second-order section of a Linkwitz-Riley filter in four lanes: its two states
    and its coefficients (k = sqrt 2 + g, as the framework forms it each sample). */
struct alignas (16) CrossoverSection
{
    float s1[4], s2[4];
    float k[4], g[4], h[4];
};

/** The schedule: which section of which filter each lane of each step runs. Lanes 0 and 1
    are channels 0 and 1; lanes 2 and 3 the same channels of an all-pass. */
enum CrossoverStep
{
    split1First,      // split1 first section | idle
    split1Second,     // split1 second section | idle
    split2FirstLow2,  // split2 first section | lowAllpass2
    split2SecondLow3, // split2 second section | lowAllpass3
    split3FirstBody3, // split3 first section | bodyAllpass3
    split3Second,     // split3 second section | idle
    numCrossoverSteps
};

namespace kernels
{
    /** n stereo samples through the six steps' sections: in holds per sample x0 and x1;
        bands gets per sample LOW's mean twice, BODY, MIDS and AIR of
        channels 0 and 1. The same operations, lane by lane, as the crossover's
        sample-by-sample split. */
    void splitBlockAvx2 (CrossoverSection* sections, const float* in, int n, float* bands) noexcept;
} // namespace kernels
} // namespace ondrel
