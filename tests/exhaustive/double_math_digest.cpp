// SPDX-License-Identifier: GPL-3.0-or-later
// A digest of the double-precision C library functions the signal path calls
// (maths/DoubleMath.h) over the inputs that reach them: the crossover's tan at every float
// cutoff below Nyquist at the common sample rates, its glide's exp at every whole sample
// rate up to 768 kHz, and the drift's pow over a broad sample of decays and run lengths,
// with samples of each function's wider range. The Windows build prints the same digests
// as the Linux one on the same machine, or a tangent, exponential or power differs
// somewhere (tests/hosts/windows.cmake compares them). All cores share the work.

#include "maths/DoubleMath.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace
{
std::uint64_t bitsOf (double x)
{
    std::uint64_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

// Mixes a result with its input's place, so the digest is a sum that any order of the
// work gives alike.
std::uint64_t mix (std::uint64_t index, double result)
{
    std::uint64_t z = bitsOf (result) ^ (index * 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

std::uint64_t xorshift (std::uint64_t& s)
{
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

// Sums mix (i, f (i)) over i in [0, count) on every core.
std::uint64_t digest (std::uint64_t count, const std::function<double (std::uint64_t)>& f)
{
    const unsigned threads = std::max (1u, std::thread::hardware_concurrency());
    std::vector<std::uint64_t> sums (threads, 0);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back (
            [&, t]
            {
                for (std::uint64_t i = t; i < count; i += threads)
                    sums[t] += mix (i, f (i));
            });
    for (auto& w : workers)
        w.join();
    std::uint64_t sum = 0;
    for (auto s : sums)
        sum += s;
    return sum;
}

float floatOf (std::uint32_t u)
{
    float x;
    std::memcpy (&x, &u, sizeof x);
    return x;
}

std::uint32_t floatBits (float x)
{
    std::uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}
} // namespace

int main()
{
    using namespace ondrel;
    constexpr double pi = 3.141592653589793; // the framework's MathConstants<double>::pi
    constexpr double rates[] = {22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 384000};
    constexpr int glideInterval = 16;
    constexpr float glideTimeSeconds = 0.03f;
    constexpr std::uint64_t samples = 1ull << 26;

    // The crossover: g = tan (pi fc / fs) for every float cutoff from 1 Hz to Nyquist.
    for (const double fs : rates)
    {
        const auto first = floatBits (1.0f), end = floatBits ((float)(fs * 0.5));
        const auto sum = digest (end - first, [&] (std::uint64_t i)
                                 { return dmath::tan (pi * floatOf (first + (std::uint32_t)i) / fs); });
        std::printf ("tan at %6.0f Hz: %u cutoffs, digest %016llx\n", fs, end - first, (unsigned long long)sum);
    }
    std::printf ("tan sampled over [0, pi/2): digest %016llx\n",
                 (unsigned long long)digest (samples,
                                             [] (std::uint64_t i)
                                             {
                                                 std::uint64_t s = i * 2654435761u + 1;
                                                 xorshift (s);
                                                 return dmath::tan ((double)(xorshift (s) >> 11) * 0x1p-53 *
                                                                    1.5707963267948966);
                                             }));

    // The glide: 1 - exp (-16 / (0.03 fs)) at every whole rate up to 768 kHz.
    std::printf ("exp of the glide at 1 .. 768000 Hz: digest %016llx\n",
                 (unsigned long long)digest (
                     768000, [] (std::uint64_t i)
                     { return dmath::exp (-(double)glideInterval / (glideTimeSeconds * (double)(i + 1))); }));
    std::printf ("exp sampled over [-745, 0]: digest %016llx\n",
                 (unsigned long long)digest (samples,
                                             [] (std::uint64_t i)
                                             {
                                                 std::uint64_t s = i * 2654435761u + 3;
                                                 xorshift (s);
                                                 return dmath::exp (-745.0 * (double)(xorshift (s) >> 11) * 0x1p-53);
                                             }));

    // The drift: pow (1 - c, n) for a smoother coefficient c (a float) and a run of n steps.
    std::printf ("pow of decays and runs: digest %016llx\n",
                 (unsigned long long)digest (samples,
                                             [] (std::uint64_t i)
                                             {
                                                 std::uint64_t s = i * 2654435761u + 5;
                                                 xorshift (s);
                                                 const auto r = xorshift (s);
                                                 const float c = (float)((double)(r >> 40) * 0x1p-24);
                                                 return dmath::pow (1.0 - (double)c, (double)(1 + (r & 0x3fffff)));
                                             }));
    return 0;
}
