// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/simd/SimdPath.h"

#include "dsp/simd/Simd.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#if ONDREL_SIMD_NEON && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace ondrel
{
// Answers which render paths can run by joining what the build contains with what the CPU reports,
// then picks one. The fastest path and the one named in the environment both go through this
// check, so neither picker returns a path that fails it.
bool simdPathSupported (SimdPath path) noexcept
{
    switch (path)
    {
    case SimdPath::portable:
        return true;
    case SimdPath::sse2:
        return ONDREL_SIMD_SSE2 != 0;
    case SimdPath::avx2:
#if ONDREL_SIMD_AVX2_BUILT && (defined(__GNUC__) || defined(__clang__))
        // The compiler's check also asks the operating system whether it saves the wide
        // registers.
        return __builtin_cpu_supports ("avx2");
#else
        return false;
#endif
    case SimdPath::neon:
#if ONDREL_SIMD_NEON && defined(__linux__)
        // Every arm64 CPU Linux runs on has it; the kernel says so all the same.
        return (getauxval (AT_HWCAP) & HWCAP_ASIMD) != 0;
#else
        return ONDREL_SIMD_NEON != 0;
#endif
    }
    return false;
}

SimdPath fastestSimdPath() noexcept
{
    // The order is the preference: a CPU with AVX2 also passes the sse2 check, so sse2 listed
    // first would hide the eight-lane path.
    for (auto path : {SimdPath::avx2, SimdPath::sse2, SimdPath::neon})
        if (simdPathSupported (path))
            return path;
    return SimdPath::portable;
}

SimdPath simdPathFromEnvironment() noexcept
{
    // The match is exact and case-sensitive: "AVX2" equals no name, so it ends at the fastest
    // path, as an unset variable does.
    if (const char* wanted = std::getenv ("ONDREL_SIMD_PATH"))
        for (auto path : allSimdPaths)
            if (std::strcmp (wanted, simdPathName (path)) == 0 && simdPathSupported (path))
                return path;
    return fastestSimdPath();
}

const char* simdPathName (SimdPath path) noexcept
{
    switch (path)
    {
    case SimdPath::portable:
        return "portable";
    case SimdPath::sse2:
        return "sse2";
    case SimdPath::avx2:
        return "avx2";
    case SimdPath::neon:
        return "neon";
    }
    // Reached only by a value outside the enumerators; callers still get a valid string to
    // compare.
    return "?";
}
} // namespace ondrel
