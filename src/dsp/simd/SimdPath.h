// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which instruction set the signal path runs on. Every path gives bit-identical output:
// each lane does the same single IEEE operations in the same order, and the sums across
// lanes keep one fixed order. The processor picks the fastest the CPU has when it is
// prepared; the environment variable ONDREL_SIMD_PATH ("portable", "sse2", "avx2" or "neon"),
// read at that moment, forces one for tests and measurements (a path the CPU lacks falls
// back to the fastest it has).

namespace ondrel
{
enum class SimdPath
{
    portable, // plain lanes in C++, for any CPU
    sse2,     // four lanes, the x86-64 baseline
    avx2,     // eight lanes, on x86-64 CPUs that have it
    neon,     // four lanes, on arm64
};

inline constexpr SimdPath allSimdPaths[] = {SimdPath::portable, SimdPath::sse2, SimdPath::avx2, SimdPath::neon};

/** Whether this build and this CPU can run the path. Any thread. */
bool simdPathSupported (SimdPath path) noexcept;

/** The fastest supported path. Any thread. */
SimdPath fastestSimdPath() noexcept;

/** The path ONDREL_SIMD_PATH asks for when the CPU supports it, else the fastest.
    Not for the audio thread (reads the environment). */
SimdPath simdPathFromEnvironment() noexcept;

/** "portable", "sse2", "avx2" or "neon". */
const char* simdPathName (SimdPath path) noexcept;
} // namespace ondrel
