// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/simd/Simd.h"
#include "maths/FloatMath.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{
/** The dry/chorus blend at the output gain, and the chorus level meter. */
struct OutputStage
{
    /** Chorus gain for mix M: fades in to 0.75 by M = 0.5, then stays. */
    static float wetGain (float M) noexcept { return 0.75f * std::min (2.0f * M, 1.0f); }

    /** Dry gain for mix M: unity up to 0.5, then down to 0.7 at M = 1. */
    static float dryGain (float M) noexcept { return M <= 0.5f ? 1.0f : 1.0f - 0.6f * (M - 0.5f); }

    /** Chunk start for nch processed channels (1 or 2): the chorus peak starts over. */
    void startChunk (int nch) noexcept
    {
        chunkPeak = simd::zero();
        peakChannels = simd::fromBits (simd::make (-1, nch > 1 ? -1 : 0, 0, 0));
    }

    /** The gains of the mix from this sample on: mix M's chorus and dry gains and the
        output gain. */
    void setGains (float mix, float outputGain) noexcept
    {
        wetGains = simd::broadcast (wetGain (mix));
        dryGains = simd::broadcast (dryGain (mix));
        outputGains = simd::broadcast (outputGain);
    }

    /** One sample of the mix for the first nch channels (1 or 2), both at once: with the
        chorus signal `wet` and the input `dry` (channels in lanes 0 and 1),
        io[ch][i] = (wetGain x wet[ch] + dryGain x dry[ch]) x gain replaces the dry sample;
        the chunk's chorus peak follows the largest |wet[ch]|. */
    void mix (simd::F4 w, simd::F4 dry, int nch, float* const (&io)[2], int i) noexcept
    {
        using namespace simd;
        const F4 out = (wetGains * w + dryGains * dry) * outputGains;
        io[0][i] = lane0 (out);
        if (nch > 1)
            io[1][i] = lane0 (shuffle<1, 1, 1, 1> (out));
        chunkPeak = max (chunkPeak, bitAnd (bitAndNot (signBit, w), peakChannels));
    }

    /** mix() for len samples of both channels from index `start` at steady gains, the
        chorus signal in wet0 and wet1: the same operations sample by sample, four samples
        at a time. Like mix(), it reads both channels' input before it writes either, so a
        host that hands both channels one buffer gets what the sample loop gives. */
    void mixBlock (const float* wet0, const float* wet1, float* const (&io)[2], int start, int len) noexcept
    {
        using namespace simd;
        F4 largest = zero();
        float* const x0 = io[0] + start;
        float* const x1 = io[1] + start;
        int i = 0;
        for (; i + 4 <= len; i += 4)
        {
            const F4 w0 = loadUnaligned (wet0 + i), w1 = loadUnaligned (wet1 + i);
            const F4 d0 = loadUnaligned (x0 + i), d1 = loadUnaligned (x1 + i);
            storeUnaligned (x0 + i, (wetGains * w0 + dryGains * d0) * outputGains);
            storeUnaligned (x1 + i, (wetGains * w1 + dryGains * d1) * outputGains);
            largest = max (largest, max (bitAndNot (signBit, w0), bitAndNot (signBit, w1)));
        }
        for (; i < len; ++i)
        {
            const F4 w = make (wet0[i], wet1[i], 0.0f, 0.0f);
            const F4 out = (wetGains * w + dryGains * make (x0[i], x1[i], 0.0f, 0.0f)) * outputGains;
            x0[i] = lane0 (out);
            x1[i] = lane1 (out);
            largest = max (largest, bitAndNot (signBit, w));
        }
        const F4 pairs = max (largest, shuffle<2, 3, 0, 1> (largest));
        const F4 all = max (pairs, shuffle<1, 0, 3, 2> (pairs));
        chunkPeak = max (chunkPeak, bitAnd (all, peakChannels));
    }

    /** The largest |wet| of the chunk so far. */
    float peak() const noexcept
    {
        using namespace simd;
        return lane0 (max (chunkPeak, shuffle<1, 1, 1, 1> (chunkPeak)));
    }

    /** Meter update at the end of a chunk of n samples whose chorus peaked at `peak`.
        Rises with 30 ms, falls with 300 ms. Returns the new level. */
    float updateMeter (float peak, int n, float sampleRate) noexcept
    {
        const float level = std::clamp (2.0f * peak, 0.0f, 1.0f);
        // Chunks mostly keep their length: the steps' exponentials only when it changes.
        if (n != meterSamples || sampleRate != meterRate)
        {
            meterSamples = n;
            meterRate = sampleRate;
            riseStep = 1.0f - fmath::expf (-((float)n / sampleRate) / riseSeconds);
            fallStep = 1.0f - fmath::expf (-((float)n / sampleRate) / fallSeconds);
        }
        chorusLevelState += (level - chorusLevelState) * (level > chorusLevelState ? riseStep : fallStep);
        return chorusLevelState;
    }

    static constexpr float riseSeconds = 0.03f;
    static constexpr float fallSeconds = 0.3f;

    float chorusLevelState = 0.0f;

private:
    // The meter's rise and fall steps for chunks of meterSamples at meterRate.
    int meterSamples = 0;
    float meterRate = 0.0f, riseStep = 0.0f, fallStep = 0.0f;
    simd::F4 wetGains = simd::zero(), dryGains = simd::zero(), outputGains = simd::zero();
    simd::F4 chunkPeak = simd::zero(), peakChannels = simd::zero();
    simd::F4 signBit = simd::broadcast (-0.0f);
};
} // namespace ondrel
