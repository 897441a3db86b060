#pragma once

#include "processor/Voicings.h"

#include <array>
#include <cmath>

namespace ondrel
{
/** Attack detector and per-band envelopes: attacks pull each band's chorus back, held
    notes let it swell in again, the highs first. Audio thread after prepare. */
class BloomEnvelope
{
public:
    void prepare (float sampleRate) noexcept;

    /** Once per sample, on the dry input (mono sum); runs whether Bloom is on or off. */
    void step (float x) noexcept
    {
        const float p = x * x;
        fastPower += (p - fastPower) * fastCoeff;
        slowPower += (fastPower - slowPower) * (fastPower > slowPower ? slowRiseCoeff : slowFallCoeff);

        float a = 0.0f;
        if (fastPower > silencePower)
        {
            const float ratioDb = 10.0f * std::log10 ((fastPower + ratioGuard) / (slowPower + ratioGuard));
            a = std::min (std::max ((ratioDb - attackThresholdDb) / attackRangeDb, 0.0f), 1.0f);
        }

        const float pull = 1.0f - a * pullCoeff;
        for (size_t b = 0; b < numBands; ++b)
        {
            bloomGain[b] = (bloomGain[b] + (1.0f - bloomGain[b]) * swellCoeff[b]) * pull;
            bloomGlide[b] += (bloomGain[b] - bloomGlide[b]) * glideCoeff;
        }
    }

    /** Factor on band b's voice gain for Bloom amount B (exactly 1 at B = 0). */
    float gainFactor (int b, float B) const noexcept { return 1.0f - 0.5f * B * (1.0f - bloomGain[(size_t) b]); }

    /** Factor on band b's movement depths for Bloom amount B (exactly 1 at B = 0). */
    float depthFactor (int b, float B) const noexcept { return 1.0f - 0.45f * B * (1.0f - bloomGlide[(size_t) b]); }

    /** Published level of band b: 1 - how far Bloom holds it back at amount B. */
    float level (int b, float B) const noexcept { return 1.0f - (1.0f - bloomGain[(size_t) b]) * B; }

    float envelope (int b) const noexcept { return bloomGain[(size_t) b]; }

private:
    static constexpr float silencePower = 1e-9f; // -90 dB: no attack below
    static constexpr float ratioGuard = 1e-12f;
    static constexpr float attackThresholdDb = 1.5f;
    static constexpr float attackRangeDb = 6.0f;

    float fastPower = 0.0f, slowPower = 0.0f;
    float fastCoeff = 0.0f, slowRiseCoeff = 0.0f, slowFallCoeff = 0.0f, pullCoeff = 0.0f, glideCoeff = 0.0f;
    std::array<float, numBands> bloomGain { 1.0f, 1.0f, 1.0f, 1.0f };
    std::array<float, numBands> bloomGlide { 1.0f, 1.0f, 1.0f, 1.0f };
    std::array<float, numBands> swellCoeff {};
};
} // namespace ondrel
