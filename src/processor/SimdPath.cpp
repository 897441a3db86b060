// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/SimdPath.h"

#include "processor/Simd.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace ondrel
{
// The portable path always runs and SSE2 is settled when building, while AVX2 needs both a build
// that includes it and a processor that reports it at run time.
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
    }
    return false;
}

SimdPath fastestSimdPath() noexcept
{
    // Fastest first, since the first supported path wins.
    for (auto path : {SimdPath::avx2, SimdPath::sse2})
        if (simdPathSupported (path))
            return path;
    return SimdPath::portable;
}

SimdPath simdPathFromEnvironment() noexcept
{
    // The match is exact, so "AVX2" is not "avx2". An unset variable, an unknown name or an
    // unsupported path falls through to the fastest one.
    if (const char* wanted = std::getenv ("ONDREL_SIMD_PATH"))
        for (auto path : allSimdPaths)
            if (std::strcmp (wanted, simdPathName (path)) == 0 && simdPathSupported (path))
                return path;
    return fastestSimdPath();
}

// These names are also what simdPathFromEnvironment compares with, so changing one changes the
// value the variable accepts.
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
    }
    return "?";
}
} // namespace ondrel
