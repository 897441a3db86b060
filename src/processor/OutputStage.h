#pragma once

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

    /** Meter update at the end of a chunk of n samples whose chorus peaked at `peak`.
        Rises with 30 ms, falls with 300 ms. Returns the new level. */
    float updateMeter (float peak, int n, float sampleRate) noexcept
    {
        const float level = std::clamp (2.0f * peak, 0.0f, 1.0f);
        const float T = level > chorusLevelState ? riseSeconds : fallSeconds;
        chorusLevelState += (level - chorusLevelState) * (1.0f - std::exp (-((float) n / sampleRate) / T));
        return chorusLevelState;
    }

    static constexpr float riseSeconds = 0.03f;
    static constexpr float fallSeconds = 0.3f;

    float chorusLevelState = 0.0f;
};
} // namespace ondrel
