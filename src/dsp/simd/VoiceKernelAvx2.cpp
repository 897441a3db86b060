// SPDX-License-Identifier: GPL-3.0-or-later
// The voice kernel on eight lanes, for x86-64 CPUs with AVX2. This file alone is compiled
// for that instruction set (and without fused multiply-add, which would round the stated
// steps differently); the program calls into it only after asking the CPU.
#include "dsp/simd/CrossoverTicks.h"
#include "dsp/simd/VoiceKernel.h"

#include <immintrin.h>

namespace ondrel
{
namespace
{
    using namespace voiceRender;

    struct F8
    {
        __m256 v;
    };
    struct I8
    {
        __m256i v;
    };
    inline F8 operator+ (F8 a, F8 b) noexcept { return {_mm256_add_ps (a.v, b.v)}; }
    inline F8 operator- (F8 a, F8 b) noexcept { return {_mm256_sub_ps (a.v, b.v)}; }
    inline F8 operator* (F8 a, F8 b) noexcept { return {_mm256_mul_ps (a.v, b.v)}; }

    // Lane tables of pack P for the shuffles: within a half, lanes pick from the half's
    // four values; across halves, from all eight.
    template <int P> struct PackShuffles
    {
        template <size_t... i> static constexpr std::array<std::int32_t, 8> bands (std::index_sequence<i...>)
        {
            return {bandOf<8, P, (int)i>()...};
        }
        template <size_t... i> static constexpr std::array<std::int32_t, 8> channels (std::index_sequence<i...>)
        {
            return {channelOf<8, P, (int)i>()...};
        }
        template <size_t... i> static constexpr std::array<std::int32_t, 8> movements (std::index_sequence<i...>)
        {
            return {(4 * channelOf<8, P, (int)i>() + bandOf<8, P, (int)i>())...};
        }
        alignas (32) static constexpr std::array<std::int32_t, 8> band = bands (std::make_index_sequence<8>());
        // Across both halves: channel c's band b sits at 4 c + b.
        alignas (32) static constexpr std::array<std::int32_t, 8> movement = movements (std::make_index_sequence<8>());
        alignas (32) static constexpr std::array<std::int32_t, 8> channel = channels (std::make_index_sequence<8>());
    };

    struct Lanes
    {
        using V = F8;
        using I = I8;
        using Bands = F8; // the four bands' values in both halves
        static constexpr int width = 8;

        static V load (const float* p) noexcept { return {_mm256_load_ps (p)}; }
        static V loadBits (const std::int32_t* p) noexcept
        {
            return {_mm256_castsi256_ps (_mm256_load_si256 (reinterpret_cast<const __m256i*> (p)))};
        }
        static I loadInt (const std::int32_t* p) noexcept
        {
            return {_mm256_load_si256 (reinterpret_cast<const __m256i*> (p))};
        }
        static void store (float* p, V a) noexcept { _mm256_store_ps (p, a.v); }
        static void storeInt (std::int32_t* p, I a) noexcept
        {
            _mm256_store_si256 (reinterpret_cast<__m256i*> (p), a.v);
        }
        static constexpr Constants<V> k = makeConstants<V> ([] (float x) { return V{__m256{x, x, x, x, x, x, x, x}}; });
        static V min (V a, V b) noexcept { return {_mm256_min_ps (a.v, b.v)}; }
        static V max (V a, V b) noexcept { return {_mm256_max_ps (a.v, b.v)}; }
        static V bitAnd (V a, V b) noexcept { return {_mm256_and_ps (a.v, b.v)}; }
        static V bitXor (V a, V b) noexcept { return {_mm256_xor_ps (a.v, b.v)}; }
        static I bits (V a) noexcept { return {_mm256_castps_si256 (a.v)}; }
        static V fromBits (I a) noexcept { return {_mm256_castsi256_ps (a.v)}; }
        static I addInt (I a, I b) noexcept { return {_mm256_add_epi32 (a.v, b.v)}; }
        static I andInt (I a, I b) noexcept { return {_mm256_and_si256 (a.v, b.v)}; }
        static I shiftSignBit (I a) noexcept { return {_mm256_slli_epi32 (a.v, 31)}; }
        // The floor is a whole number the float holds exactly, so p - floor is the fraction
        // the four-lane paths form from the whole number.
        static void floorAndFraction (V p, I& whole, V& fraction) noexcept
        {
            const __m256 below = _mm256_floor_ps (p.v);
            whole = {_mm256_cvttps_epi32 (below)};
            fraction = {_mm256_sub_ps (p.v, below)};
        }

        static Bands bands (const float* p) noexcept
        {
            return {_mm256_broadcast_ps (reinterpret_cast<const __m128*> (p))};
        }

        static Bands splat (float x) noexcept { return {_mm256_set1_ps (x)}; }

        using Movement = F8; // channel 0's four bands low, channel 1's high

        static void phasors (const VoiceLanes& s, const float* lfoPhase, const float* shimmerPhase, float swirl,
                             Movement& lfoSin, Movement& lfoCos, Bands& shimmerSin, Bands& shimmerCos) noexcept
        {
            // Both phase sets in one eight-lane sine and cosine: movement low, shimmer high.
            const __m128 base =
                _mm_sub_ps (_mm_load_ps (lfoPhase), _mm_mul_ps (_mm_load_ps (quarterCycles), _mm_set1_ps (swirl)));
            F8 sines, cosines;
            sinCos<Lanes> (F8{_mm256_set_m128 (_mm_load_ps (shimmerPhase), base)}, sines, cosines, k);
            const __m128 sin0 = _mm256_castps256_ps128 (sines.v), cos0 = _mm256_castps256_ps128 (cosines.v);
            __m128 sin1, cos1;
            channelTurn (_mm_load_ps (s.channelTurnCos), _mm_load_ps (s.channelTurnSin), sin0, cos0, sin1, cos1);
            lfoSin = {_mm256_set_m128 (sin1, sin0)};
            lfoCos = {_mm256_set_m128 (cos1, cos0)};
            shimmerSin = {_mm256_permute2f128_ps (sines.v, sines.v, 0x11)};
            shimmerCos = {_mm256_permute2f128_ps (cosines.v, cosines.v, 0x11)};
        }

        template <int P> static V spreadMovement (Movement m) noexcept
        {
            return {_mm256_permutevar8x32_ps (m.v, loadInt (PackShuffles<P>::movement.data()).v)};
        }
        template <int P> static V spread (Bands b) noexcept
        {
            return {_mm256_permutevar_ps (b.v, loadInt (PackShuffles<P>::band.data()).v)};
        }
        template <int P> static V spreadChannels (Bands b) noexcept
        {
            return {_mm256_permutevar_ps (b.v, loadInt (PackShuffles<P>::channel.data()).v)};
        }

        static ONDREL_ALWAYS_INLINE void readTaps (const float* data, const std::int32_t* first, V& ym1, V& y0, V& y1,
                                                   V& y2) noexcept
        {
            // Row i holds lane i's four taps in its low half and lane i + 4's in its high
            // half; a transpose within each half turns rows into taps.
            const volatile std::int32_t* offsets = first;
            const auto row = [&] (int i)
            {
                return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (data + offsets[i])),
                                             _mm_loadu_ps (data + offsets[i + 4]), 1);
            };
            const __m256 r0 = row (0), r1 = row (1), r2 = row (2), r3 = row (3);
            const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
            const __m256 t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
            ym1 = {_mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0))};
            y0 = {_mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2))};
            y1 = {_mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0))};
            y2 = {_mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2))};
        }

        // The low half sums the even groups, the high half the odd ones.
        using Acc = F8;
        static Acc accZero() noexcept { return {_mm256_setzero_ps()}; }
        template <int P> static void accumulate (Acc& acc, V x) noexcept { acc = acc + x; }
        template <int P> static bool running (int groups) noexcept { return ((groups >> (2 * P)) & 3) != 0; }
        static void finish (const Acc& acc, float* out0, float* out1) noexcept
        {
            const __m128 sum = _mm_add_ps (_mm256_castps256_ps128 (acc.v), _mm256_extractf128_ps (acc.v, 1));
            const __m128 pairs = _mm_add_ps (sum, _mm_shuffle_ps (sum, sum, _MM_SHUFFLE (2, 3, 0, 1)));
            *out0 = _mm_cvtss_f32 (pairs);
            *out1 = _mm_cvtss_f32 (_mm_movehl_ps (pairs, pairs));
        }
    };
} // namespace

namespace kernels
{
    void renderAvx2 (VoiceLanes& s, float swirl, const float* gain, const float* depth, float* out) noexcept
    {
        Render<Lanes>::render (s, swirl, gain, depth, out);
    }

    void renderBlockAvx2 (VoiceLanes& s, const VoiceBlock& block) noexcept { Render<Lanes>::renderBlock (s, block); }

    void renderSplitBlockAvx2 (VoiceLanes& s, const VoiceBlock& block, CrossoverSection* sections, const float* input,
                               float* bands, const VoiceRuns& runs) noexcept
    {
        // Sample j's bands come out of the split five ticks after its input went in; that
        // tick runs just before the voices file sample j, so the split's dependent chain
        // overlaps the voices' work on the samples before.
        SplitTicks ticks (sections, input, block.samples, bands);
        ticks.start();
        Render<Lanes>::renderRuns (s, block, ticks, runs);
        ticks.finish();
    }
} // namespace kernels
} // namespace ondrel
