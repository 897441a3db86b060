// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/BloomEnvelope.h"

namespace ondrel
{
namespace
{
    // Recovery time constants per band: AIR swells back first, LOW last.
    constexpr std::array<float, numBands> swellSeconds{1.4f, 1.0f, 0.65f, 0.4f};

    // Fraction of the remaining distance covered per sample: 0.008 s at 48 kHz gives about 0.0026.
    float onePole (float seconds, float fs) noexcept { return 1.0f - fmath::expf (-1.0f / (seconds * fs)); }
} // namespace

void BloomEnvelope::prepare (float fs) noexcept
{
    fastPower = 0.0f;
    slowPower = 0.0f;
    fastCoeff = onePole (0.008f, fs);
    // The slow rise keeps slowPower behind fastPower at an onset, opening the ratio that advance()
    // reads as an attack.
    slowRiseCoeff = onePole (0.25f, fs);
    slowFallCoeff = onePole (0.06f, fs);
    pullCoeff = onePole (0.012f, fs);
    glideCoeff = onePole (0.15f, fs);
    glideCoeffs = simd::broadcast (glideCoeff);
    for (size_t b = 0; b < numBands; ++b)
    {
        // Fully recovered, so gain and depth factors start at 1 for any Bloom amount.
        bloomGain[b] = 1.0f;
        bloomGlide[b] = 1.0f;
        swellCoeff[b] = onePole (swellSeconds[b], fs);
    }
}
} // namespace ondrel
