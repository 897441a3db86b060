// SPDX-License-Identifier: GPL-3.0-or-later
// The voice kernels on the four-lane units every CPU of an architecture has (SSE2 on
// x86-64, NEON on arm64) and the portable one, and the choice between all of them.
#include "dsp/simd/VoiceKernel.h"

namespace ondrel
{
namespace
{
    namespace portableKernel
    {
        using namespace voiceRender;
        // Each backend is expanded inside a namespace of its own because they all use the name
        // Lanes. Render<portableKernel::Lanes> and Render<sse2Kernel::Lanes> are thus different
        // types, and every path gets its own instantiation of the same render code.
        ONDREL_FOUR_LANE_BACKEND (Lanes, simd::portable)
    } // namespace portableKernel

#if ONDREL_SIMD_SSE2
    namespace sse2Kernel
    {
        using namespace voiceRender;
        ONDREL_FOUR_LANE_BACKEND (Lanes, simd::sse2)
    } // namespace sse2Kernel
#endif

#if ONDREL_SIMD_NEON
    namespace neonKernel
    {
        using namespace voiceRender;
        ONDREL_FOUR_LANE_BACKEND (Lanes, simd::neon)
    } // namespace neonKernel
#endif
} // namespace

namespace kernels
{
    void renderPortable (VoiceLanes& s, float swirl, const float* gain, const float* depth, float* out) noexcept
    {
        voiceRender::Render<portableKernel::Lanes>::render (s, swirl, gain, depth, out);
    }

    void renderBlockPortable (VoiceLanes& s, const VoiceBlock& block) noexcept
    {
        voiceRender::Render<portableKernel::Lanes>::renderBlock (s, block);
    }

#if ONDREL_SIMD_SSE2
    void renderSse2 (VoiceLanes& s, float swirl, const float* gain, const float* depth, float* out) noexcept
    {
        voiceRender::Render<sse2Kernel::Lanes>::render (s, swirl, gain, depth, out);
    }

    void renderBlockSse2 (VoiceLanes& s, const VoiceBlock& block) noexcept
    {
        voiceRender::Render<sse2Kernel::Lanes>::renderBlock (s, block);
    }
#endif

#if ONDREL_SIMD_NEON
    void renderNeon (VoiceLanes& s, float swirl, const float* gain, const float* depth, float* out) noexcept
    {
        voiceRender::Render<neonKernel::Lanes>::render (s, swirl, gain, depth, out);
    }

    void renderBlockNeon (VoiceLanes& s, const VoiceBlock& block) noexcept
    {
        voiceRender::Render<neonKernel::Lanes>::renderBlock (s, block);
    }
#endif
} // namespace kernels

// Turns a path into its function pointers without asking the CPU anything, so the caller must pass
// a path the machine can run. A path that was not built in breaks out of the switch and gets the
// portable pair, so one and block are never null.
VoiceKernels voiceKernels (SimdPath path) noexcept
{
    switch (path)
    {
    case SimdPath::portable:
        break;
    case SimdPath::sse2:
#if ONDREL_SIMD_SSE2
        // The null split means a caller has to test that pointer before use and otherwise split
        // the bands itself before calling block.
        return {kernels::renderSse2, kernels::renderBlockSse2, nullptr};
#else
        break;
#endif
    case SimdPath::avx2:
#if ONDREL_SIMD_AVX2_BUILT
        // The only path with a split kernel, since that one relies on the crossover's eight-lane
        // split.
        return {kernels::renderAvx2, kernels::renderBlockAvx2, kernels::renderSplitBlockAvx2};
#else
        break;
#endif
    case SimdPath::neon:
#if ONDREL_SIMD_NEON
        return {kernels::renderNeon, kernels::renderBlockNeon, nullptr};
#else
        break;
#endif
    }
    // Reached by the portable case and by every case whose kernels are compiled out.
    return {kernels::renderPortable, kernels::renderBlockPortable, nullptr};
}
} // namespace ondrel
