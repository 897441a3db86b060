// SPDX-License-Identifier: GPL-3.0-or-later
// Our float exp, log, log10 and pow (maths/FloatMath.h) against the C library of this
// machine, input by input over every float that can reach them in the signal path (and
// wider where it costs little): they must return the same bits, or both not a number.
// Prints each function's count of differing inputs and the first few, and fails on any.
// All cores share the work; under two minutes on two.

#include "maths/FloatMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using ondrel::fmath::detail::bitsOf;
using ondrel::fmath::detail::floatOf;

struct Check
{
    std::string name;
    std::function<float (float)> ours, library;
    std::uint64_t firstBits, endBits; // inputs with bit patterns in [first, end)
};

constexpr std::uint32_t signBit = 0x80000000u;
std::uint64_t endAfter (float x) { return (std::uint64_t)bitsOf (x) + 1; }

bool same (float a, float b) { return bitsOf (a) == bitsOf (b) || (std::isnan (a) && std::isnan (b)); }

// Where the library runs plain (unfused) arithmetic, as on x86-64 processors without
// fused multiply-add, its exp is one step lower at the inputs FloatMath lists.
bool plainLibraryExp (float x, float libraryResult)
{
    for (const auto& e : ondrel::fmath::detail::fusedExpResults)
        if (bitsOf (x) == e.x && bitsOf (libraryResult) == e.result - 1)
            return true;
    return false;
}

std::vector<Check> checks()
{
    using namespace ondrel;
    const auto power = [] (float base)
    {
        return std::pair{std::function<float (float)> ([base] (float y) { return fmath::powf (base, y); }),
                         std::function<float (float)> ([base] (float y) { return std::pow (base, y); })};
    };
    std::vector<Check> list;
    const auto wholeRange = [&] (const char* name, float (*ours) (float), float (*library) (float)) {
        list.push_back ({name, ours, library, 0, (std::uint64_t)1 << 32});
    };
    // Every float: the coefficients' e^(-1 / (seconds x rate)) for any rate a host picks,
    // and the logarithms of any ratio.
    wholeRange ("exp", fmath::expf, [] (float x) { return std::exp (x); });
    wholeRange ("log", fmath::logf, [] (float x) { return std::log (x); });
    wholeRange ("log10", fmath::log10f, [] (float x) { return std::log10 (x); });
    // The bands' rate ratios raised to 2 x spread for spread in [0, 1], and the output
    // gain 10^(dB / 20) for dB in [-24, 12] (dB x 0.05 in [-1.2, 0.6]).
    for (const float base : {0.5f, 0.7f, 1.0f, 1.6f})
    {
        auto [ours, library] = power (base);
        list.push_back ({"pow (" + std::to_string (base) + ", y), y in [0, 2]", ours, library, 0, endAfter (2.0f)});
    }
    // The skewed parameters' proportions p in [0, 1] raised to their skews (the rate's, and
    // the splits' with the geometric mean of each range at mid-travel).
    std::vector<float> skews{0.38412177f};
    for (const auto& [low, high] : {std::pair{60.0f, 500.0f}, {300.0f, 3000.0f}, {1500.0f, 12000.0f}})
        skews.push_back (fmath::logf (0.5f) / fmath::logf ((std::sqrt (low * high) - low) / (high - low)));
    for (const float skew : skews)
        list.push_back ({"pow (p, " + std::to_string (skew) + "), p in [0, 1]",
                         [skew] (float p) { return fmath::powf (p, skew); },
                         [skew] (float p) { return std::pow (p, skew); }, 0, endAfter (1.0f)});
    auto [ours, library] = power (10.0f);
    list.push_back ({"pow (10, y), y in [0, 0.6]", ours, library, 0, endAfter (0.6f)});
    list.push_back ({"pow (10, y), y in [-1.2, 0]", ours, library, signBit, endAfter (-1.2f)});
    return list;
}

bool run (const Check& check)
{
    constexpr std::uint64_t chunk = 1 << 20;
    constexpr size_t shown = 5;
    std::atomic<std::uint64_t> next{check.firstBits}, differing{0};
    std::mutex examplesLock;
    std::vector<std::uint32_t> examples;
    const auto work = [&]
    {
        for (;;)
        {
            const std::uint64_t start = next.fetch_add (chunk);
            if (start >= check.endBits)
                return;
            const std::uint64_t end = std::min (start + chunk, check.endBits);
            for (std::uint64_t u = start; u < end; ++u)
            {
                const float x = floatOf ((std::uint32_t)u);
                const float library = check.library (x);
                if (same (check.ours (x), library) || (check.name == "exp" && plainLibraryExp (x, library)))
                    continue;
                differing.fetch_add (1);
                const std::lock_guard<std::mutex> hold (examplesLock);
                examples.push_back ((std::uint32_t)u);
            }
        }
    };
    std::vector<std::thread> threads (std::max (1u, std::thread::hardware_concurrency()));
    for (auto& t : threads)
        t = std::thread (work);
    for (auto& t : threads)
        t.join();

    std::printf ("%s: %llu inputs, %llu differ\n", check.name.c_str(),
                 (unsigned long long)(check.endBits - check.firstBits), (unsigned long long)differing.load());
    std::sort (examples.begin(), examples.end());
    for (size_t i = 0; i < std::min (shown, examples.size()); ++i)
    {
        const float x = floatOf (examples[i]);
        std::printf ("  x = %.9g (0x%08x): ours %.9g (0x%08x), library %.9g (0x%08x)\n", (double)x, examples[i],
                     (double)check.ours (x), bitsOf (check.ours (x)), (double)check.library (x),
                     bitsOf (check.library (x)));
    }
    return differing.load() == 0;
}
} // namespace

int main()
{
    bool all = true;
    for (const auto& check : checks())
        all = run (check) && all;
    return all ? 0 : 1;
}
