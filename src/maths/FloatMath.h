// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The float logarithms, exponential and power whose results reach the audio, in plain
// arithmetic of our own, so that every platform renders the same bytes. C libraries round
// these functions differently in the last bit (Windows' runtime against the GNU one in a
// fifth of all Bloom attack logarithms), and one step of the last bit in a coefficient or
// an attack strength changes the output. Our renders and golden files were made with the
// GNU C library (2.36, on x86-64 with fused multiply-add), so each function here takes the
// same steps with the same constants and returns exactly its result for every input:
// double-precision table-and-polynomial forms for exp, log and pow, the float steps of
// its log10. Every operation is a single IEEE operation (the build never fuses a multiply
// and an add), so x86-64, arm64 and any compiler give the same bits. tests/exhaustive
// holds each against the C library of the machine it runs on for every input that can
// reach the audio.
//
// Any thread; no state, no errno, no floating-point exceptions looked at.

#include <array>
#include <cstdint>
#include <cstring>

namespace ondrel::fmath
{
namespace detail
{
    inline std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t u;
        std::memcpy (&u, &x, sizeof u);
        return u;
    }
    inline float floatOf (std::uint32_t u) noexcept
    {
        float x;
        std::memcpy (&x, &u, sizeof x);
        return x;
    }
    inline std::uint64_t bitsOf (double x) noexcept
    {
        std::uint64_t u;
        std::memcpy (&u, &x, sizeof u);
        return u;
    }
    inline double doubleOf (std::uint64_t u) noexcept
    {
        double x;
        std::memcpy (&x, &u, sizeof x);
        return x;
    }

    inline constexpr std::uint32_t positiveInfinityBits = 0x7f800000u;
    inline constexpr std::uint32_t oneBits = 0x3f800000u;
    inline constexpr std::uint32_t smallestNormalBits = 0x00800000u;
    inline float quietNan() noexcept { return floatOf (0x7fc00000u); }
    inline float infinity (bool negative) noexcept
    {
        return floatOf (positiveInfinityBits | (negative ? 0x80000000u : 0u));
    }

    // 2^(i/32) as doubles, less i in the exponent field, so that adding k << 47 to entry
    // k % 32 gives 2^(k/32) for any k of the range.
    inline constexpr int exp2TableBits = 5;
    inline constexpr int exp2TableSize = 1 << exp2TableBits;
    inline constexpr std::array<std::uint64_t, exp2TableSize> exp2Table{
        0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
        0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
        0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
        0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
        0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
        0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
        0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
    };
    // 2^r ~ 1 + r (c2 + r c1 + r^2 c0) for |r| <= 1/64.
    inline constexpr std::array<double, 3> exp2Poly{0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1};
    // Adding it rounds a double below 2^51 to a whole number in the low mantissa bits.
    inline constexpr double roundingShift = 0x1.8p+52;

    /** 2^(k/32) from the bits of k + roundingShift. */
    inline double exp2Scale (std::uint64_t ki) noexcept
    {
        return doubleOf (exp2Table[ki % exp2TableSize] + (ki << (52 - exp2TableBits)));
    }

    // log1p (z/c - 1) + log (c) over 16 intervals of [0x3f330000, 2 x 0x3f330000]: 1/c and
    // log (c) for a c near each interval's centre.
    struct InverseAndLog
    {
        double invc, logc;
    };
    inline constexpr int logTableBits = 4;
    inline constexpr int logTableSize = 1 << logTableBits;
    inline constexpr std::uint32_t logIntervalStart = 0x3f330000u;
    inline constexpr std::array<double, logTableSize> logInverses{
        0x1.661ec79f8f3bep+0, 0x1.571ed4aaf883dp+0, 0x1.49539f0f010bp+0,  0x1.3c995b0b80385p+0, 0x1.30d190c8864a5p+0,
        0x1.25e227b0b8eap+0,  0x1.1bb4a4a1a343fp+0, 0x1.12358f08ae5bap+0, 0x1.0953f419900a7p+0, 0x1p+0,
        0x1.e608cfd9a47acp-1, 0x1.ca4b31f026aap-1,  0x1.b2036576afce6p-1, 0x1.9c2d163a1aa2dp-1, 0x1.886e6037841edp-1,
        0x1.767dcf5534862p-1,
    };
    inline constexpr std::array<double, logTableSize> naturalLogs{
        -0x1.57bf7808caadep-2, -0x1.2bef0a7c06ddbp-2,
        -0x1.01eae7f513a67p-2, -0x1.b31d8a68224e9p-3,
        -0x1.6574f0ac07758p-3, -0x1.1aa2bc79c81p-3,
        -0x1.a4e76ce8c0e5ep-4, -0x1.1973c5a611cccp-4,
        -0x1.252f438e10c1ep-5, 0x0p+0,
        0x1.aa5aa5df25984p-5,  0x1.c5e53aa362eb4p-4,
        0x1.526e57720db08p-3,  0x1.bc2860d22477p-3,
        0x1.1058bc8a07ee1p-2,  0x1.4043057b6ee09p-2,
    };
    // log2 (c) for the same c, for pow.
    inline constexpr std::array<double, logTableSize> binaryLogs{
        -0x1.efec65b963019p-2, -0x1.b0b6832d4fca4p-2,
        -0x1.7418b0a1fb77bp-2, -0x1.39de91a6dcf7bp-2,
        -0x1.01d9bf3f2b631p-2, -0x1.97c1d1b3b7afp-3,
        -0x1.2f9e393af3c9fp-3, -0x1.960cbbf788d5cp-4,
        -0x1.a6f9db6475fcep-5, 0x0p+0,
        0x1.338ca9f24f53dp-4,  0x1.476a9543891bap-3,
        0x1.e840b4ac4e4d2p-3,  0x1.40645f0c6651cp-2,
        0x1.88e9c2c1b9ff8p-2,  0x1.ce0a44eb17bccp-2,
    };
    inline constexpr double ln2 = 0x1.62e42fefa39efp-1;
    // log1p (r) ~ r + r^2 (p2 + r p1 + r^2 p0).
    inline constexpr std::array<double, 3> logPoly{-0x1.00ea348b88334p-2, 0x1.5575b0be00b6ap-2, -0x1.ffffef20a4123p-2};
    // log1p (r) / ln 2 for pow, degree 5.
    inline constexpr std::array<double, 5> log2Poly{0x1.27616c9496e0bp-2, -0x1.71969a075c67ap-2, 0x1.ec70a6ca7baddp-2,
                                                    -0x1.7154748bef6c8p-1, 0x1.71547652ab82bp0};

    /** x = 2^k z with z in [0x3f330000, 2 x 0x3f330000): the interval of z, k and z, from
        the bits of a positive normal float. */
    struct Reduced
    {
        int interval, k;
        double z;
    };
    inline Reduced reduce (std::uint32_t ix) noexcept
    {
        const std::uint32_t tmp = ix - logIntervalStart;
        const auto interval = (int)((tmp >> (23 - logTableBits)) % logTableSize);
        const std::uint32_t top = tmp & 0xff800000u;
        // Arithmetic shift of the signed exponent difference.
        const int k = (int)(std::int32_t)top / (1 << 23);
        return {interval, k, (double)floatOf (ix - top)};
    }

    /** log2 of the positive normal float with bits ix, in double precision (before
        rounding). */
    inline double log2Wide (std::uint32_t ix) noexcept
    {
        const auto [i, k, z] = reduce (ix);
        const double r = z * logInverses[(size_t)i] - 1.0;
        const double y0 = binaryLogs[(size_t)i] + (double)k;
        const double r2 = r * r;
        const double y = log2Poly[0] * r + log2Poly[1];
        const double p = log2Poly[2] * r + log2Poly[3];
        const double r4 = r2 * r2;
        double q = log2Poly[4] * r + y0;
        q = p * r2 + q;
        return y * r4 + q;
    }

    /** 2^x in double precision for x in [-1021, 1023], negated when negative is set. */
    inline double exp2Wide (double x, bool negative) noexcept
    {
        const double shift = roundingShift / exp2TableSize;
        double kd = x + shift;
        const std::uint64_t ki = bitsOf (kd) + (negative ? (std::uint64_t)1 << (exp2TableBits + 11) : 0);
        kd -= shift;
        const double r = x - kd;
        const double s = exp2Scale (ki);
        const double z = exp2Poly[0] * r + exp2Poly[1];
        const double r2 = r * r;
        double y = exp2Poly[2] * r + 1.0;
        y = z * r2 + y;
        return y * s;
    }

    /** 0 when y (finite, not 0) is no whole number, 1 when odd, 2 when even. */
    inline int wholeKind (std::uint32_t iy) noexcept
    {
        const int e = (int)(iy >> 23 & 0xffu);
        if (e < 0x7f)
            return 0;
        if (e > 0x7f + 23)
            return 2;
        if ((iy & ((1u << (0x7f + 23 - e)) - 1)) != 0)
            return 0;
        return (iy & (1u << (0x7f + 23 - e))) != 0 ? 1 : 2;
    }

    inline bool zeroInfOrNan (std::uint32_t ix) noexcept { return 2 * ix - 1 >= 2u * positiveInfinityBits - 1; }
    inline bool signalingNan (std::uint32_t ix) noexcept
    {
        return (ix & 0x7fc00000u) == positiveInfinityBits && (ix & 0x003fffffu) != 0;
    }

    // Two inputs where the library's fused multiply-adds round exp one step up from the
    // plain products and sums: its results there.
    struct ExpException
    {
        std::uint32_t x, result;
    };
    inline constexpr std::array<ExpException, 2> fusedExpResults{
        {{0x4202422fu, 0x56fc9f1cu}, {0xc27c65d9u, 0x11fa2993u}}};
} // namespace detail

/** e^x. */
inline float expf (float x) noexcept
{
    using namespace detail;
    const std::uint32_t ix = bitsOf (x);
    const std::uint32_t abstop = (ix >> 20) & 0x7ffu;
    if (abstop >= (bitsOf (88.0f) >> 20))
    {
        if (ix == bitsOf (-infinity (false)))
            return 0.0f;
        if (abstop >= (positiveInfinityBits >> 20))
            return x + x;
        if (x > 0x1.62e42ep6f) // above log (2^128)
            return infinity (false);
        if (x < -0x1.9fe368p6f) // below log (2^-150)
            return 0.0f;
        if (x < -0x1.9d1d9ep6f) // below log (2^-149)
            return 0x1p-149f;
    }
    for (const auto& e : fusedExpResults)
        if (ix == e.x)
            return floatOf (e.result);

    // x 32 / ln 2 = k + r with |r| <= 1/2, and e^x = 2^(k/32) 2^(r/32).
    constexpr double scaledInverseLn2 = 0x1.71547652b82fep+0 * exp2TableSize;
    constexpr double c0 = exp2Poly[0] / exp2TableSize / exp2TableSize / exp2TableSize;
    constexpr double c1 = exp2Poly[1] / exp2TableSize / exp2TableSize;
    constexpr double c2 = exp2Poly[2] / exp2TableSize;
    const double z = scaledInverseLn2 * (double)x;
    double kd = z + roundingShift;
    const std::uint64_t ki = bitsOf (kd);
    kd -= roundingShift;
    const double r = z - kd;
    const double s = exp2Scale (ki);
    const double p = c0 * r + c1;
    const double r2 = r * r;
    double y = c2 * r + 1.0;
    y = p * r2 + y;
    return (float)(y * s);
}

/** Natural logarithm. */
inline float logf (float x) noexcept
{
    using namespace detail;
    std::uint32_t ix = bitsOf (x);
    if (ix == oneBits)
        return 0.0f;
    if (ix - smallestNormalBits >= positiveInfinityBits - smallestNormalBits)
    {
        if (ix * 2 == 0)
            return infinity (true);
        if (ix == positiveInfinityBits)
            return x;
        if ((ix & 0x80000000u) != 0 || ix * 2 >= 0xff000000u)
            return quietNan();
        // Subnormal: scaled to a normal number, the exponent put back below.
        ix = bitsOf (x * 0x1p23f);
        ix -= 23u << 23;
    }
    const auto [i, k, z] = reduce (ix);
    const double r = z * logInverses[(size_t)i] - 1.0;
    const double y0 = naturalLogs[(size_t)i] + (double)k * ln2;
    const double r2 = r * r;
    double y = logPoly[1] * r + logPoly[2];
    y = logPoly[0] * r2 + y;
    y = y * r2 + (y0 + r);
    return (float)y;
}

/** Base-10 logarithm: log10 (2) k + log (m) / ln 10 for x = 2^k m, in float steps. */
inline float log10f (float x) noexcept
{
    using namespace detail;
    constexpr float two25 = 0x1p25f;
    constexpr float inverseLn10 = 0x1.bcb7b2p-2f;
    constexpr float log10Of2High = 0x1.344100p-2f; // log10 (2) in two parts
    constexpr float log10Of2Low = 0x1.a84fb6p-21f;

    auto hx = (std::int32_t)bitsOf (x);
    int k = 0;
    if (hx < (std::int32_t)smallestNormalBits)
    {
        if ((hx & 0x7fffffff) == 0)
            return infinity (true);
        if (hx < 0)
            return quietNan();
        k -= 25;
        x *= two25;
        hx = (std::int32_t)bitsOf (x);
    }
    if (hx >= (std::int32_t)positiveInfinityBits)
        return x + x;
    k += (hx >> 23) - 127;
    // m in [1, 2), or in [1/2, 1) for negative k.
    const int below = k < 0 ? 1 : 0;
    const float m = floatOf (((std::uint32_t)hx & 0x007fffffu) | ((std::uint32_t) (0x7f - below) << 23));
    const auto y = (float)(k + below);
    const float z = y * log10Of2Low + inverseLn10 * fmath::logf (m);
    return z + y * log10Of2High;
}

/** x to the power y. */
inline float powf (float x, float y) noexcept
{
    using namespace detail;
    bool negative = false;
    std::uint32_t ix = bitsOf (x);
    const std::uint32_t iy = bitsOf (y);
    if (ix - smallestNormalBits >= positiveInfinityBits - smallestNormalBits || zeroInfOrNan (iy))
    {
        // x below 2^-126, infinite or not a number, or y 0, infinite or not a number.
        if (zeroInfOrNan (iy))
        {
            if (2 * iy == 0)
                return signalingNan (ix) ? x + y : 1.0f;
            if (ix == oneBits)
                return signalingNan (iy) ? x + y : 1.0f;
            if (2 * ix > 2u * positiveInfinityBits || 2 * iy > 2u * positiveInfinityBits)
                return x + y;
            if (2 * ix == 2 * oneBits)
                return 1.0f;
            if ((2 * ix < 2 * oneBits) == ((iy & 0x80000000u) == 0))
                return 0.0f; // |x| < 1 and y = inf, or |x| > 1 and y = -inf
            return y * y;
        }
        if (zeroInfOrNan (ix))
        {
            float x2 = x * x;
            if ((ix & 0x80000000u) != 0 && wholeKind (iy) == 1)
                x2 = -x2;
            return (iy & 0x80000000u) != 0 ? 1.0f / x2 : x2;
        }
        // x and y finite and not 0.
        if ((ix & 0x80000000u) != 0)
        {
            const int kind = wholeKind (iy);
            if (kind == 0)
                return quietNan();
            negative = kind == 1;
            ix &= 0x7fffffffu;
        }
        if (ix < smallestNormalBits)
        {
            // Subnormal: scaled to a normal number with the exponent below the range.
            ix = bitsOf (x * 0x1p23f) & 0x7fffffffu;
            ix -= 23u << 23;
        }
    }
    const double ylogx = (double)y * log2Wide (ix); // cannot overflow: y is a float
    if (((bitsOf (ylogx) >> 47) & 0xffffu) >= (bitsOf (126.0) >> 47))
    {
        // |y log2 x| >= 126
        if (ylogx > 0x1.fffffffd1d571p+6)
            return infinity (negative);
        if (ylogx <= -150.0)
            return negative ? -0.0f : 0.0f;
        if (ylogx < -149.0)
            return negative ? -0x1p-149f : 0x1p-149f;
    }
    return (float)exp2Wide (ylogx, negative);
}

/** 10^(dB / 20), or 0 at minusInfinityDb and below. */
inline float decibelsToGain (float dB, float minusInfinityDb) noexcept
{
    return dB > minusInfinityDb ? fmath::powf (10.0f, dB * 0.05f) : 0.0f;
}
} // namespace ondrel::fmath
