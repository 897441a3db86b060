// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Four-lane float and int vectors for the signal path: SSE2 on x86-64 (the baseline every
// 64-bit PC has), NEON on arm64 (which every arm64 CPU has), plain arrays elsewhere. All
// give bit-identical results lane by lane, because every operation is a single IEEE
// operation per lane (never a fused multiply-add); the plain form is always compiled so
// that the tests can hold the vector unit against it.
//
// Alongside them live the two pieces of maths the voices need, each with a scalar twin
// that computes exactly the same value: floor for the read positions and phase wraps, and
// the sine and cosine of the movement and shimmer phases.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ONDREL_SIMD_SSE2 1
#include <emmintrin.h>
#else
#define ONDREL_SIMD_SSE2 0
#endif

#if defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
#define ONDREL_SIMD_NEON 1
#include <arm_neon.h>
#else
#define ONDREL_SIMD_NEON 0
#endif

namespace ondrel::simd
{
// Plain arrays, for any platform.
namespace portable
{
    struct F4
    {
        float v[4];
        static F4 splat (float x) noexcept { return {{x, x, x, x}}; }
    };
    struct I4
    {
        std::int32_t v[4];
    };

    template <typename V, typename Op> inline V lanewise (V a, V b, Op op) noexcept
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }

    inline F4 broadcast (float x) noexcept { return {{x, x, x, x}}; }
    inline I4 broadcast (int x) noexcept { return {{x, x, x, x}}; }
    inline F4 zero() noexcept { return broadcast (0.0f); }
    inline F4 load (const float* p) noexcept { return {{p[0], p[1], p[2], p[3]}}; }
    inline F4 loadUnaligned (const float* p) noexcept { return load (p); }
    inline I4 load (const int* p) noexcept { return {{p[0], p[1], p[2], p[3]}}; }
    inline F4 make (float a, float b, float c, float d) noexcept { return {{a, b, c, d}}; }
    inline I4 make (int a, int b, int c, int d) noexcept { return {{a, b, c, d}}; }
    inline void store (float* p, F4 a) noexcept { std::memcpy (p, a.v, sizeof (a.v)); }
    inline void storeUnaligned (float* p, F4 a) noexcept { store (p, a); }
    inline void store (int* p, I4 a) noexcept { std::memcpy (p, a.v, sizeof (a.v)); }

    inline std::uint32_t bitsOfFloat (float x) noexcept
    {
        std::uint32_t u;
        std::memcpy (&u, &x, sizeof (u));
        return u;
    }
    inline float floatOfBits (std::uint32_t u) noexcept
    {
        float x;
        std::memcpy (&x, &u, sizeof (x));
        return x;
    }
    inline float maskOf (bool b) noexcept { return floatOfBits (b ? 0xffffffffu : 0u); }

    inline F4 operator+ (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return x + y; });
    }
    inline F4 operator- (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return x - y; });
    }
    inline F4 operator* (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return x * y; });
    }
    inline F4 operator/ (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return x / y; });
    }
    inline F4 min (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return x < y ? x : y; });
    }
    inline F4 max (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return x > y ? x : y; });
    }
    inline F4 lessThan (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return maskOf (x < y); });
    }
    inline F4 equal (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return maskOf (x == y); });
    }
    inline F4 greaterThan (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return maskOf (x > y); });
    }
    inline F4 greaterOrEqual (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return maskOf (x >= y); });
    }
    inline F4 bitAnd (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return floatOfBits (bitsOfFloat (x) & bitsOfFloat (y)); });
    }
    inline F4 bitOr (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return floatOfBits (bitsOfFloat (x) | bitsOfFloat (y)); });
    }
    inline F4 bitXor (F4 a, F4 b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return floatOfBits (bitsOfFloat (x) ^ bitsOfFloat (y)); });
    }
    inline int signBits (F4 a) noexcept
    {
        int bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= (int)(bitsOfFloat (a.v[i]) >> 31) << i;
        return bits;
    }

    inline I4 operator+ (I4 a, I4 b) noexcept
    {
        // Wrapping addition, as the vector unit does.
        return lanewise (
            a, b, [] (std::int32_t x, std::int32_t y) { return (std::int32_t) ((std::uint32_t)x + (std::uint32_t)y); });
    }
    inline I4 operator& (I4 a, I4 b) noexcept
    {
        return lanewise (a, b, [] (std::int32_t x, std::int32_t y) { return x & y; });
    }
    inline I4 operator| (I4 a, I4 b) noexcept
    {
        return lanewise (a, b, [] (std::int32_t x, std::int32_t y) { return x | y; });
    }
    inline I4 operator- (I4 a, I4 b) noexcept
    {
        return lanewise (
            a, b, [] (std::int32_t x, std::int32_t y) { return (std::int32_t) ((std::uint32_t)x - (std::uint32_t)y); });
    }
    inline I4 lessThan (I4 a, I4 b) noexcept
    {
        return lanewise (a, b, [] (std::int32_t x, std::int32_t y) { return x < y ? -1 : 0; });
    }
    inline I4 equal (I4 a, I4 b) noexcept
    {
        return lanewise (a, b, [] (std::int32_t x, std::int32_t y) { return x == y ? -1 : 0; });
    }
    inline int signBits (I4 a) noexcept
    {
        int bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= (a.v[i] < 0 ? 1 : 0) << i;
        return bits;
    }
    template <int n> inline I4 shiftLeft (I4 a) noexcept
    {
        I4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = (std::int32_t) ((std::uint32_t)a.v[i] << n);
        return r;
    }

    inline I4 truncateToInt (F4 a) noexcept
    {
        I4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = (std::int32_t)a.v[i];
        return r;
    }
    inline F4 toFloat (I4 a) noexcept
    {
        F4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = (float)a.v[i];
        return r;
    }
    inline I4 bitsOf (F4 a) noexcept
    {
        I4 r;
        std::memcpy (r.v, a.v, sizeof (r.v));
        return r;
    }
    inline F4 fromBits (I4 a) noexcept
    {
        F4 r;
        std::memcpy (r.v, a.v, sizeof (r.v));
        return r;
    }

    template <int i0, int i1, int i2, int i3> inline F4 shuffle (F4 a) noexcept
    {
        return {{a.v[i0], a.v[i1], a.v[i2], a.v[i3]}};
    }

    template <int i0, int i1, int i2, int i3> inline F4 shuffle (F4 a, F4 b) noexcept
    {
        return {{a.v[i0], a.v[i1], b.v[i2], b.v[i3]}};
    }

    inline void transpose (F4& a, F4& b, F4& c, F4& d) noexcept
    {
        const F4 r[4] = {a, b, c, d};
        F4* out[4] = {&a, &b, &c, &d};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                out[i]->v[j] = r[j].v[i];
    }

    inline float lane0 (F4 a) noexcept { return a.v[0]; }
    inline float lane1 (F4 a) noexcept { return a.v[1]; }

    inline F4 bitAndNot (F4 mask, F4 a) noexcept { return bitXor (a, bitAnd (a, mask)); }

} // namespace portable

#if ONDREL_SIMD_SSE2
// The x86-64 vector unit.
namespace sse2
{
    struct F4
    {
        __m128 v;
        static F4 splat (float x) noexcept { return {_mm_set1_ps (x)}; }
    };
    struct I4
    {
        __m128i v;
    };

    inline F4 broadcast (float x) noexcept { return {_mm_set1_ps (x)}; }
    inline I4 broadcast (int x) noexcept { return {_mm_set1_epi32 (x)}; }
    inline F4 zero() noexcept { return {_mm_setzero_ps()}; }
    inline F4 load (const float* p) noexcept { return {_mm_load_ps (p)}; }
    inline F4 loadUnaligned (const float* p) noexcept { return {_mm_loadu_ps (p)}; }
    inline I4 load (const int* p) noexcept { return {_mm_load_si128 (reinterpret_cast<const __m128i*> (p))}; }
    inline F4 make (float a, float b, float c, float d) noexcept { return {_mm_setr_ps (a, b, c, d)}; }
    inline I4 make (int a, int b, int c, int d) noexcept { return {_mm_setr_epi32 (a, b, c, d)}; }
    inline void store (float* p, F4 a) noexcept { _mm_store_ps (p, a.v); }
    inline void storeUnaligned (float* p, F4 a) noexcept { _mm_storeu_ps (p, a.v); }
    inline void store (int* p, I4 a) noexcept { _mm_store_si128 (reinterpret_cast<__m128i*> (p), a.v); }

    inline F4 operator+ (F4 a, F4 b) noexcept { return {_mm_add_ps (a.v, b.v)}; }
    inline F4 operator- (F4 a, F4 b) noexcept { return {_mm_sub_ps (a.v, b.v)}; }
    inline F4 operator* (F4 a, F4 b) noexcept { return {_mm_mul_ps (a.v, b.v)}; }
    inline F4 operator/ (F4 a, F4 b) noexcept { return {_mm_div_ps (a.v, b.v)}; }
    /** (a < b) ? a : b per lane. */
    inline F4 min (F4 a, F4 b) noexcept { return {_mm_min_ps (a.v, b.v)}; }
    /** (a > b) ? a : b per lane. */
    inline F4 max (F4 a, F4 b) noexcept { return {_mm_max_ps (a.v, b.v)}; }

    // Masks are all-ones or all-zero lanes, kept in the float type.
    inline F4 lessThan (F4 a, F4 b) noexcept { return {_mm_cmplt_ps (a.v, b.v)}; }
    inline F4 equal (F4 a, F4 b) noexcept { return {_mm_cmpeq_ps (a.v, b.v)}; }
    inline F4 greaterThan (F4 a, F4 b) noexcept { return {_mm_cmpgt_ps (a.v, b.v)}; }
    inline F4 greaterOrEqual (F4 a, F4 b) noexcept { return {_mm_cmpge_ps (a.v, b.v)}; }
    inline F4 bitAnd (F4 a, F4 b) noexcept { return {_mm_and_ps (a.v, b.v)}; }
    inline F4 bitOr (F4 a, F4 b) noexcept { return {_mm_or_ps (a.v, b.v)}; }
    inline F4 bitXor (F4 a, F4 b) noexcept { return {_mm_xor_ps (a.v, b.v)}; }
    /** a where mask is false, 0 where it is true. */
    inline F4 bitAndNot (F4 mask, F4 a) noexcept { return {_mm_andnot_ps (mask.v, a.v)}; }
    /** Bit i set when lane i's sign bit is (for masks: when the lane is true). */
    inline int signBits (F4 a) noexcept { return _mm_movemask_ps (a.v); }

    inline I4 operator+ (I4 a, I4 b) noexcept { return {_mm_add_epi32 (a.v, b.v)}; }
    inline I4 operator- (I4 a, I4 b) noexcept { return {_mm_sub_epi32 (a.v, b.v)}; }
    inline I4 operator& (I4 a, I4 b) noexcept { return {_mm_and_si128 (a.v, b.v)}; }
    inline I4 operator| (I4 a, I4 b) noexcept { return {_mm_or_si128 (a.v, b.v)}; }
    inline I4 lessThan (I4 a, I4 b) noexcept { return {_mm_cmplt_epi32 (a.v, b.v)}; }
    inline I4 equal (I4 a, I4 b) noexcept { return {_mm_cmpeq_epi32 (a.v, b.v)}; }
    inline int signBits (I4 a) noexcept { return _mm_movemask_ps (_mm_castsi128_ps (a.v)); }
    template <int n> inline I4 shiftLeft (I4 a) noexcept { return {_mm_slli_epi32 (a.v, n)}; }

    inline I4 truncateToInt (F4 a) noexcept { return {_mm_cvttps_epi32 (a.v)}; }
    inline F4 toFloat (I4 a) noexcept { return {_mm_cvtepi32_ps (a.v)}; }
    inline I4 bitsOf (F4 a) noexcept { return {_mm_castps_si128 (a.v)}; }
    inline F4 fromBits (I4 a) noexcept { return {_mm_castsi128_ps (a.v)}; }

    /** Lanes (a[i0], a[i1], a[i2], a[i3]). */
    template <int i0, int i1, int i2, int i3> inline F4 shuffle (F4 a) noexcept
    {
        return {_mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (i3, i2, i1, i0))};
    }

    /** Lanes (a[i0], a[i1], b[i2], b[i3]). */
    template <int i0, int i1, int i2, int i3> inline F4 shuffle (F4 a, F4 b) noexcept
    {
        return {_mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (i3, i2, i1, i0))};
    }

    /** Rows become columns. */
    inline void transpose (F4& a, F4& b, F4& c, F4& d) noexcept { _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v); }

    inline float lane0 (F4 a) noexcept { return _mm_cvtss_f32 (a.v); }
    inline float lane1 (F4 a) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (1, 1, 1, 1))); }

} // namespace sse2
#endif

#if ONDREL_SIMD_NEON
// The arm64 vector unit. Where a NEON instruction differs from the x86-64 one in what it
// gives for NaN, signed zeros or the lanes it returns, the operation is built from
// instructions that give the x86-64 (and portable) result.
namespace neon
{
    struct F4
    {
        float32x4_t v;
        static F4 splat (float x) noexcept { return {vdupq_n_f32 (x)}; }
    };
    struct I4
    {
        int32x4_t v;
    };

    inline float32x4_t asFloat (uint32x4_t m) noexcept { return vreinterpretq_f32_u32 (m); }
    inline uint32x4_t asBits (float32x4_t a) noexcept { return vreinterpretq_u32_f32 (a); }

    inline F4 broadcast (float x) noexcept { return {vdupq_n_f32 (x)}; }
    inline I4 broadcast (int x) noexcept { return {vdupq_n_s32 (x)}; }
    inline F4 zero() noexcept { return {vdupq_n_f32 (0.0f)}; }
    inline F4 load (const float* p) noexcept { return {vld1q_f32 (p)}; }
    inline F4 loadUnaligned (const float* p) noexcept { return {vld1q_f32 (p)}; }
    inline I4 load (const int* p) noexcept { return {vld1q_s32 (p)}; }
    inline F4 make (float a, float b, float c, float d) noexcept { return {float32x4_t{a, b, c, d}}; }
    inline I4 make (int a, int b, int c, int d) noexcept { return {int32x4_t{a, b, c, d}}; }
    inline void store (float* p, F4 a) noexcept { vst1q_f32 (p, a.v); }
    inline void storeUnaligned (float* p, F4 a) noexcept { vst1q_f32 (p, a.v); }
    inline void store (int* p, I4 a) noexcept { vst1q_s32 (p, a.v); }

    inline F4 operator+ (F4 a, F4 b) noexcept { return {vaddq_f32 (a.v, b.v)}; }
    inline F4 operator- (F4 a, F4 b) noexcept { return {vsubq_f32 (a.v, b.v)}; }
    inline F4 operator* (F4 a, F4 b) noexcept { return {vmulq_f32 (a.v, b.v)}; }
    inline F4 operator/ (F4 a, F4 b) noexcept { return {vdivq_f32 (a.v, b.v)}; }
    // Not vminq/vmaxq: those return NaN for a NaN in either lane and order -0 below +0,
    // where the rule here (as on x86-64) is a plain comparison that otherwise takes b.
    /** (a < b) ? a : b per lane. */
    inline F4 min (F4 a, F4 b) noexcept { return {vbslq_f32 (vcltq_f32 (a.v, b.v), a.v, b.v)}; }
    /** (a > b) ? a : b per lane. */
    inline F4 max (F4 a, F4 b) noexcept { return {vbslq_f32 (vcgtq_f32 (a.v, b.v), a.v, b.v)}; }

    // Masks are all-ones or all-zero lanes, kept in the float type.
    inline F4 lessThan (F4 a, F4 b) noexcept { return {asFloat (vcltq_f32 (a.v, b.v))}; }
    inline F4 equal (F4 a, F4 b) noexcept { return {asFloat (vceqq_f32 (a.v, b.v))}; }
    inline F4 greaterThan (F4 a, F4 b) noexcept { return {asFloat (vcgtq_f32 (a.v, b.v))}; }
    inline F4 greaterOrEqual (F4 a, F4 b) noexcept { return {asFloat (vcgeq_f32 (a.v, b.v))}; }
    inline F4 bitAnd (F4 a, F4 b) noexcept { return {asFloat (vandq_u32 (asBits (a.v), asBits (b.v)))}; }
    inline F4 bitOr (F4 a, F4 b) noexcept { return {asFloat (vorrq_u32 (asBits (a.v), asBits (b.v)))}; }
    inline F4 bitXor (F4 a, F4 b) noexcept { return {asFloat (veorq_u32 (asBits (a.v), asBits (b.v)))}; }
    /** a where mask is false, 0 where it is true. */
    inline F4 bitAndNot (F4 mask, F4 a) noexcept { return {asFloat (vbicq_u32 (asBits (a.v), asBits (mask.v)))}; }
    /** Bit i set when lane i's sign bit is (for masks: when the lane is true). */
    inline int signBits (F4 a) noexcept
    {
        const uint32x4_t weights{1u, 2u, 4u, 8u};
        return (int)vaddvq_u32 (
            vandq_u32 (vreinterpretq_u32_s32 (vshrq_n_s32 (vreinterpretq_s32_f32 (a.v), 31)), weights));
    }

    inline I4 operator+ (I4 a, I4 b) noexcept { return {vaddq_s32 (a.v, b.v)}; }
    inline I4 operator- (I4 a, I4 b) noexcept { return {vsubq_s32 (a.v, b.v)}; }
    inline I4 operator& (I4 a, I4 b) noexcept { return {vandq_s32 (a.v, b.v)}; }
    inline I4 operator| (I4 a, I4 b) noexcept { return {vorrq_s32 (a.v, b.v)}; }
    inline I4 lessThan (I4 a, I4 b) noexcept { return {vreinterpretq_s32_u32 (vcltq_s32 (a.v, b.v))}; }
    inline I4 equal (I4 a, I4 b) noexcept { return {vreinterpretq_s32_u32 (vceqq_s32 (a.v, b.v))}; }
    inline int signBits (I4 a) noexcept { return signBits (F4{vreinterpretq_f32_s32 (a.v)}); }
    template <int n> inline I4 shiftLeft (I4 a) noexcept { return {vshlq_n_s32 (a.v, n)}; }

    // Toward zero, as x86-64's truncation; the two differ only outside the int range.
    inline I4 truncateToInt (F4 a) noexcept { return {vcvtq_s32_f32 (a.v)}; }
    inline F4 toFloat (I4 a) noexcept { return {vcvtq_f32_s32 (a.v)}; }
    inline I4 bitsOf (F4 a) noexcept { return {vreinterpretq_s32_f32 (a.v)}; }
    inline F4 fromBits (I4 a) noexcept { return {vreinterpretq_f32_s32 (a.v)}; }

    /** Lanes (a[i0], a[i1], a[i2], a[i3]). */
    template <int i0, int i1, int i2, int i3> inline F4 shuffle (F4 a) noexcept
    {
        return {__builtin_shufflevector (a.v, a.v, i0, i1, i2, i3)};
    }

    /** Lanes (a[i0], a[i1], b[i2], b[i3]). */
    template <int i0, int i1, int i2, int i3> inline F4 shuffle (F4 a, F4 b) noexcept
    {
        return {__builtin_shufflevector (a.v, b.v, i0, i1, 4 + i2, 4 + i3)};
    }

    /** Rows become columns. */
    inline void transpose (F4& a, F4& b, F4& c, F4& d) noexcept
    {
        // Pairs of lanes first (a0 b0 a2 b2 and a1 b1 a3 b3), then halves.
        const float32x4_t ab0 = vtrn1q_f32 (a.v, b.v), ab1 = vtrn2q_f32 (a.v, b.v);
        const float32x4_t cd0 = vtrn1q_f32 (c.v, d.v), cd1 = vtrn2q_f32 (c.v, d.v);
        a.v = vcombine_f32 (vget_low_f32 (ab0), vget_low_f32 (cd0));
        b.v = vcombine_f32 (vget_low_f32 (ab1), vget_low_f32 (cd1));
        c.v = vcombine_f32 (vget_high_f32 (ab0), vget_high_f32 (cd0));
        d.v = vcombine_f32 (vget_high_f32 (ab1), vget_high_f32 (cd1));
    }

    inline float lane0 (F4 a) noexcept { return vgetq_lane_f32 (a.v, 0); }
    inline float lane1 (F4 a) noexcept { return vgetq_lane_f32 (a.v, 1); }

} // namespace neon
#endif

#if ONDREL_SIMD_SSE2
using namespace sse2;
#elif ONDREL_SIMD_NEON
using namespace neon;
#else
using namespace portable;
#endif

// Floor --------------------------------------------------------------------------------

/** floor (x) for |x| below 2^31, the value std::floor gives (a zero result is +0);
    `one` is a vector of 1s. */
template <typename V> inline V floor (V x, V one) noexcept
{
    const V t = toFloat (truncateToInt (x));
    return t - bitAnd (lessThan (x, t), one);
}

inline float floor (float x) noexcept
{
    const float t = (float)(std::int32_t)x;
    return x < t ? t - 1.0f : t;
}

// Sine and cosine -----------------------------------------------------------------------
//
// sin (2 pi t) and cos (2 pi t) of a phase t in cycles (|t| up to a few thousand), within
// 1.2e-7 and 1.5e-7 of the exact values (two units in the last place of values near 1;
// about two thirds of results are correctly rounded). t is reduced exactly to
// r = t - n / 2 with |r| <= 1/4; then sin (2 pi r) = x + x^3 p (x^2) with x = 2 pi r, and
// cos (2 pi r) = 1 + r^2 q (r^2), with minimax polynomials p and q; both are negated for
// odd n. The vector and scalar forms agree bit for bit.
namespace sine
{
    inline constexpr float halfCycleBias = 6291456.0f; // 1.5 x 2^22: adding it rounds to a multiple of 1/2
    inline constexpr float twoPi = 6.2831855f;
    inline constexpr float s3 = -0.16666659550272592f;
    inline constexpr float s5 = 0.0083330662428975402f;
    inline constexpr float s7 = -0.00019809602703649433f;
    inline constexpr float s9 = 2.6057802522193647e-6f;
    inline constexpr float c2 = -19.739208624348552f;
    inline constexpr float c4 = 64.939353595841414f;
    inline constexpr float c6 = -85.453830698095452f;
    inline constexpr float c8 = 60.148204721709383f;
    inline constexpr float c10 = -25.006795226517604f;
} // namespace sine

/** The constants as vectors. Kept in memory the caller owns: the compiler then uses them
    straight from memory instead of rebuilding each from a scalar at every use. */
template <typename V> struct BasicSineConstants
{
    V halfCycleBias = V::splat (sine::halfCycleBias);
    V twoPi = V::splat (sine::twoPi), one = V::splat (1.0f);
    V s3 = V::splat (sine::s3), s5 = V::splat (sine::s5), s7 = V::splat (sine::s7), s9 = V::splat (sine::s9);
    V c2 = V::splat (sine::c2), c4 = V::splat (sine::c4), c6 = V::splat (sine::c6), c8 = V::splat (sine::c8),
      c10 = V::splat (sine::c10);
};
using SineConstants = BasicSineConstants<F4>;

/** sin (2 pi t) and cos (2 pi t) per lane. */
template <typename V> inline void sinCosCycles (V t, V& sinOut, V& cosOut, const BasicSineConstants<V>& k) noexcept
{
    const V biased = t + k.halfCycleBias;
    // The lowest bit of the biased value is n's parity; moved to the sign bit it negates
    // both results for odd n.
    const V oddSign = fromBits (shiftLeft<31> (bitsOf (biased)));
    const V r = t - (biased - k.halfCycleBias);
    const V x = r * k.twoPi;
    const V x2 = x * x;
    const V p = k.s3 + x2 * (k.s5 + x2 * (k.s7 + x2 * k.s9));
    sinOut = bitXor (x + (x * x2) * p, oddSign);
    const V r2 = r * r;
    const V q = k.c2 + r2 * (k.c4 + r2 * (k.c6 + r2 * (k.c8 + r2 * k.c10)));
    cosOut = bitXor (k.one + r2 * q, oddSign);
}

/** sin (2 pi t) and cos (2 pi t), the same values as one lane of the vector form. */
inline void sinCosCycles (float t, float& sinOut, float& cosOut) noexcept
{
    const float biased = t + sine::halfCycleBias;
    std::uint32_t biasedBits;
    std::memcpy (&biasedBits, &biased, sizeof (biasedBits));
    const std::uint32_t oddSign = biasedBits << 31;
    const auto negatedIfOdd = [oddSign] (float v)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        bits ^= oddSign;
        std::memcpy (&v, &bits, sizeof (v));
        return v;
    };
    const float r = t - (biased - sine::halfCycleBias);
    const float x = r * sine::twoPi;
    const float x2 = x * x;
    const float p = sine::s3 + x2 * (sine::s5 + x2 * (sine::s7 + x2 * sine::s9));
    sinOut = negatedIfOdd (x + (x * x2) * p);
    const float r2 = r * r;
    const float q = sine::c2 + r2 * (sine::c4 + r2 * (sine::c6 + r2 * (sine::c8 + r2 * sine::c10)));
    cosOut = negatedIfOdd (1.0f + r2 * q);
}

} // namespace ondrel::simd
