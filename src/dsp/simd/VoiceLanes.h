// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The voice engine's per-sample state as plain arrays, laid out lane by lane, and the
// kernels that render one sample from it on each instruction set. Nothing here depends on
// a vector type, so the kernels can be compiled for instruction sets the rest of the
// program must not assume.

#include "dsp/Voicings.h"
#include "dsp/simd/CrossoverLanes.h"
#include "dsp/simd/SimdPath.h"

#include <array>
#include <cstdint>

namespace ondrel
{
/** Where each voice runs: 24 lanes in six groups of four. Every group holds two voices of
    one or two bands with channel 0 in lanes 0 and 1 and channel 1 in lanes 2 and 3, so
    lanes sum into (L, L, R, R); the eight-lane path takes two neighbouring groups at a
    time. The stereo bands fill the first five groups; LOW, which runs in mono, has the
    last, its two voices in lanes 0 and 1 and the same two again in lanes 2 and 3 for
    channel 1, so no lane idles and none needs moving afterwards. */
namespace voiceLayout
{
    inline constexpr int numGroups = 6;
    inline constexpr int numLanes = 4 * numGroups;
    inline constexpr int lowBand = 0;

    struct Lane
    {
        int band = 0;
        int channel = 0; // the line, drift record and movement it takes
        int voice = 0;
        bool mirror = false; // a copy of a channel-0 voice that sounds on channel 1
    };
    using Layout = std::array<Lane, numLanes>;

    constexpr Layout make()
    {
        Layout lanes{};
        int g = 0, half = 0;
        for (int b = 0; b < numBands; ++b)
        {
            if (b == lowBand)
                continue;
            for (int v = 0; v < voicings[(size_t)b].voices; ++v)
            {
                lanes[(size_t)(4 * g + half)] = {b, 0, v, false};
                lanes[(size_t)(4 * g + half + 2)] = {b, 1, v, false};
                if (++half == 2)
                {
                    half = 0;
                    ++g;
                }
            }
        }
        for (int v = 0; v < voicings[lowBand].voices; ++v)
        {
            lanes[(size_t)(4 * g + v)] = {lowBand, 0, v, false};
            lanes[(size_t)(4 * g + v + 2)] = {lowBand, 0, v, true};
        }
        return lanes;
    }
    inline constexpr Layout lanes = make();

    constexpr bool fillsEveryLane()
    {
        int stereoVoices = 0;
        for (int b = 0; b < numBands; ++b)
            if (b != lowBand)
                stereoVoices += voicings[(size_t)b].voices;
        return stereoVoices == 2 * (numGroups - 1) && voicings[lowBand].voices == 2;
    }
    static_assert (fillsEveryLane(), "the stereo voicings fill five groups and LOW's two voices the sixth");

    // Per lane: the band whose values it takes, and the channel of its line.
    constexpr std::array<int, numLanes> bandOfLane()
    {
        std::array<int, numLanes> t{};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = lanes[i].band;
        return t;
    }
    constexpr std::array<int, numLanes> channelOfLane()
    {
        std::array<int, numLanes> t{};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = lanes[i].channel;
        return t;
    }
    alignas (32) inline constexpr std::array<int, numLanes> laneBand = bandOfLane();
    alignas (32) inline constexpr std::array<int, numLanes> laneChannel = channelOfLane();
} // namespace voiceLayout

/** Everything the render kernels read and write for one sample. Owned by ChorusVoices. */
struct VoiceLanes
{
    static constexpr int numLanes = voiceLayout::numLanes;

    // Per lane, worked out when the controls change. The depths and the coefficient
    // (gain x pan weight / 2, 0 where the voice does not run) lack the Bloom factors,
    // which the kernels apply while Bloom acts.
    alignas (32) float baseDelay[numLanes]{}; // 14 ms + voice spread x seat
    alignas (32) float modDepth[numLanes]{};
    alignas (32) float shimmerDepth[numLanes]{};
    alignas (32) float driftDepth[numLanes]{};
    alignas (32) float halfCoefficient[numLanes]{};
    // cos and sin of the voice's place on the cycle, 2 pi v / N.
    alignas (32) float voiceTurnCos[numLanes]{};
    alignas (32) float voiceTurnSin[numLanes]{};
    alignas (32) std::int32_t shimmerSign[numLanes]{}; // the sign bit on channel 1's lanes
    alignas (32) std::int32_t active[numLanes]{};      // all ones where the voice runs
    alignas (32) std::int32_t tapStart[numLanes]{};    // where the lane's line starts, less the tap before

    alignas (32) float driftCurrent[numLanes]{};
    alignas (32) float driftTarget[numLanes]{};

    // Per band: the movement and shimmer phases (cycles). Per channel: the newest
    // sample's index (lanes 0 and 1).
    alignas (16) float bandLfo[numBands]{};
    alignas (16) float shimmerPhase[numBands]{};
    alignas (16) float newest[4]{};
    // Per band: cos and sin of channel 1's movement lead (0.5 x width x stereo cycles).
    alignas (16) float channelTurnCos[numBands]{};
    alignas (16) float channelTurnSin[numBands]{};

    // Values the kernels use in every lane, already in every lane.
    alignas (32) std::int32_t mask[8]{};
    alignas (32) float driftCoeff[8]{};
    alignas (32) float minDelay[8]{};
    alignas (32) float maxDelay[8]{};

    // The eight lines (band-major, then channel) in one block: line l's ring index i at
    // lines[l * lineStride + 1 + i], with a copy of its last sample before it and of its
    // first two after it, so that a voice's four taps are always contiguous.
    float* lines = nullptr;
    int lineStride = 0, ringMask = 0;
    int runningGroups = 0;   // bit g set when group g has a running voice
    bool clampDelays = true; // whether a running voice's delay could leave minDelay .. maxDelay
};

/** Renders one sample of all running voices into out[0] (channel 0) and out[1]
    (channel 1). gainBloom and depthBloom are the four bands' Bloom factors, or null
    while Bloom is off. */
using VoiceKernel = void (*) (VoiceLanes& lanes, float swirl, const float* gainBloom, const float* depthBloom,
                              float* out) noexcept;

/** A run of stereo samples for the block render, both channels' lines in step. Per
    sample i it files the eight band samples into the lines at ring index writePos + i and
    renders the voices from the given phases, exactly as the one-sample kernel does after
    the same writes and phase steps. */
struct VoiceBlock
{
    int samples = 0;
    int writePos = 0;              // ring index of the first sample
    float swirl = 0.0f;            // smoothed swirl, steady over the run
    const float* bands = nullptr;  // per sample, eight: per band, per channel (LOW's mean twice)
    const float* phases = nullptr; // per sample, eight (32-byte aligned): four movement, four shimmer
    const float* bloom = nullptr; // per sample, eight (32-byte aligned): four gain, four depth; null while Bloom is off
    float* wet[2]{};              // per channel, the chorus signal
};

using VoiceBlockKernel = void (*) (VoiceLanes& lanes, const VoiceBlock& block) noexcept;

/** How a steady run splits into the runs the drifts draw between: next (owner, left)
    is called before each run, with the samples left, and returns the run's length. */
struct VoiceRuns
{
    int (*next) (void* owner, int left) noexcept;
    void* owner;
};

/** A steady run whose bands the kernel makes itself in the same loop, with the
    crossover's eight-lane split (sections as Crossover keeps them; input per sample x0
    and x1), into bands, which block.bands points to: what the split and then the block
    render, run by run, give. */
using VoiceSplitKernel = void (*) (VoiceLanes& lanes, const VoiceBlock& block, CrossoverSection* sections,
                                   const float* input, float* bands, const VoiceRuns& runs) noexcept;

/** The kernels of a supported path. */
struct VoiceKernels
{
    VoiceKernel one;
    VoiceBlockKernel block;
    VoiceSplitKernel split; // null where the crossover has no eight-lane split
};
VoiceKernels voiceKernels (SimdPath path) noexcept;

namespace kernels
{
    void renderPortable (VoiceLanes&, float, const float*, const float*, float*) noexcept;
    void renderSse2 (VoiceLanes&, float, const float*, const float*, float*) noexcept;
    void renderAvx2 (VoiceLanes&, float, const float*, const float*, float*) noexcept;
    void renderNeon (VoiceLanes&, float, const float*, const float*, float*) noexcept;
    void renderBlockPortable (VoiceLanes&, const VoiceBlock&) noexcept;
    void renderBlockSse2 (VoiceLanes&, const VoiceBlock&) noexcept;
    void renderBlockAvx2 (VoiceLanes&, const VoiceBlock&) noexcept;
    void renderBlockNeon (VoiceLanes&, const VoiceBlock&) noexcept;
    void renderSplitBlockAvx2 (VoiceLanes&, const VoiceBlock&, CrossoverSection*, const float*, float*,
                               const VoiceRuns&) noexcept;
} // namespace kernels
} // namespace ondrel
