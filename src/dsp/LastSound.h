// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/simd/Simd.h"

#include <array>

namespace ondrel
{
namespace detail
{
    // The highest lane set in a four-lane mask (signBits), -1 for none.
    inline constexpr std::array<int, 16> highestLane{-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
} // namespace detail

/** The last index below len whose sample is not 0 (a NaN counts as sound, -0 does not),
    if one lies above `floor`; floor otherwise. Four samples at a time, from the end:
    a silent chunk is read whole, so this is what a silence count spends most on. Any
    thread. */
inline int lastSoundAbove (const float* x, int len, int floor) noexcept
{
    using namespace simd;
    int i = len;
    for (; i - 4 > floor; i -= 4)
        if (const int sound = signBits (equal (loadUnaligned (x + i - 4), zero())) ^ 0xf; sound != 0)
            return i - 4 + detail::highestLane[(size_t)sound];
    for (--i; i > floor; --i)
        if (x[i] != 0.0f)
            return i;
    return floor;
}
} // namespace ondrel
