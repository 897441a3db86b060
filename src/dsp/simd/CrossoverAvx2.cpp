// SPDX-License-Identifier: GPL-3.0-or-later
// The crossover's block split on eight lanes, for x86-64 CPUs with AVX2. This file alone
// is compiled for that instruction set (without fused multiply-add); the program calls
// into it only after asking the CPU.
#include "dsp/simd/CrossoverTicks.h"

namespace ondrel
{
namespace kernels
{
    void splitBlockAvx2 (CrossoverSection* s, const float* in, int n, float* bands) noexcept
    {
        SplitTicks ticks (s, in, n, bands);
        ticks.start();
        int j = 0;
        for (; j + pipelineTicks < n; ++j)
            ticks.split.tick (j + pipelineTicks);
        for (; j < n; ++j)
            ticks.drain (j + pipelineTicks);
        ticks.finish();
    }
} // namespace kernels
} // namespace ondrel
