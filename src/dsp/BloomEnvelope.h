// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/ChorusVoices.h"
#include "dsp/Voicings.h"
#include "dsp/simd/Simd.h"
#include "maths/FloatMath.h"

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
        using namespace simd;
        F4 gain = load (bloomGain.data()), glide = load (bloomGlide.data());
        advance (x, fastPower, slowPower, gain, glide);
        store (bloomGain.data(), gain);
        store (bloomGlide.data(), glide);
    }

    /** The detector's and envelopes' state held in locals over a run of samples, so that
        the stores of the factors need not reload it (see beginRun). */
    struct Run
    {
        float fast, slow;
        simd::F4 gain, glide;
    };

    /** A run starts from the current state; stepRun() then does what step() does on it,
        and endRun() keeps the state the run reached. Audio thread. */
    Run beginRun() const noexcept
    {
        return {fastPower, slowPower, simd::load (bloomGain.data()), simd::load (bloomGlide.data())};
    }

    /** One stereo sample of a run: steps on the mean of x0 and x1 and, while Bloom acts
        (amount B not 0), stores factors (B) after it to factorsOut and factorsOut + 4
        (null otherwise). Audio thread. */
    void stepRun (Run& r, float x0, float x1, float B, float* factorsOut) const noexcept
    {
        advance (0.5f * (x0 + x1), r.fast, r.slow, r.gain, r.glide);
        if (factorsOut != nullptr)
            factors (B, r.gain, r.glide, factorsOut, factorsOut + 4);
    }

    void endRun (const Run& r) noexcept
    {
        fastPower = r.fast;
        slowPower = r.slow;
        simd::store (bloomGain.data(), r.gain);
        simd::store (bloomGlide.data(), r.glide);
    }

    /** step() for n stereo samples: in holds per sample x0 and x1, and each steps on
        their mean. While Bloom acts (amount B not 0), factors (B) after each sample go to
        factorsOut + 8 i (null otherwise). Audio thread. */
    void stepBlock (const float* in, int n, float B, float* factorsOut) noexcept
    {
        Run r = beginRun();
        for (int i = 0; i < n; ++i)
            stepRun (r, in[2 * i], in[2 * i + 1], B, factorsOut != nullptr ? factorsOut + 8 * i : nullptr);
        endRun (r);
    }

    /** Factor on band b's voice gain for Bloom amount B (exactly 1 at B = 0). */
    float gainFactor (int b, float B) const noexcept { return 1.0f - 0.5f * B * (1.0f - bloomGain[(size_t)b]); }

    /** Factor on band b's movement depths for Bloom amount B (exactly 1 at B = 0). */
    float depthFactor (int b, float B) const noexcept { return 1.0f - 0.45f * B * (1.0f - bloomGlide[(size_t)b]); }

    /** Both factors of all four bands for Bloom amount B. */
    BloomFactors factors (float B) const noexcept
    {
        using namespace simd;
        if (B == 0.0f)
            return {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}; // Bloom off: both exactly 1
        BloomFactors f;
        factors (B, load (bloomGain.data()), load (bloomGlide.data()), f.gain.data(), f.depth.data());
        return f;
    }

    /** Published level of band b: 1 - how far Bloom holds it back at amount B. */
    float level (int b, float B) const noexcept { return 1.0f - (1.0f - bloomGain[(size_t)b]) * B; }

    float envelope (int b) const noexcept { return bloomGain[(size_t)b]; }

private:
    // One sample of the detector and the envelopes.
    inline void advance (float x, float& fast, float& slow, simd::F4& gain, simd::F4& glide) const noexcept
    {
        using namespace simd;
        const float p = x * x;
        fast += (p - fast) * fastCoeff;
        slow += (fast - slow) * (fast > slow ? slowRiseCoeff : slowFallCoeff);

        // Up to 1.46 dB of rise the attack strength is 0 however the logarithm rounds, so
        // the logarithm is only taken above that; from 7.5 dB on it is 1.
        float a = 0.0f;
        const float rise = fast + ratioGuard, base = slow + ratioGuard;
        // Most samples rise far less than noAttackRatio: a product screens them before the
        // division. Where rise x screen (rounded) is at most base, the quotient is below
        // 1.3901 before its rounding, so it never passes 1.4 after it; the multiplier is
        // below 1, so the product cannot overflow where the quotient would not.
        if (fast > silencePower && rise * attackScreen > base)
        {
            const float ratio = rise / base;
            if (ratio >= fullAttackRatio)
            {
                a = 1.0f;
            }
            else if (ratio > noAttackRatio)
            {
                const float ratioDb = 10.0f * fmath::log10f (ratio);
                a = std::min (std::max ((ratioDb - attackThresholdDb) / attackRangeDb, 0.0f), 1.0f);
            }
        }

        // All four bands at once: recover toward 1, pulled down by the attack (without
        // one, the factor is exactly 1).
        F4 swelled = gain + (one - gain) * load (swellCoeff.data());
        if (a != 0.0f)
            swelled = swelled * broadcast (1.0f - a * pullCoeff);
        glide = glide + (swelled - glide) * glideCoeffs;
        gain = swelled;
    }

    // The four bands' gain and depth factors for Bloom amount B (not 0) and these
    // envelopes, into gainTo and depthTo (16-byte aligned).
    inline void factors (float B, simd::F4 gain, simd::F4 glide, float* gainTo, float* depthTo) const noexcept
    {
        using namespace simd;
        store (gainTo, one - broadcast (0.5f * B) * (one - gain));
        store (depthTo, one - broadcast (0.45f * B) * (one - glide));
    }

    static constexpr float silencePower = 1e-9f; // -90 dB: no attack below
    static constexpr float ratioGuard = 1e-12f;
    static constexpr float attackThresholdDb = 1.5f;
    static constexpr float attackRangeDb = 6.0f;
    static constexpr float noAttackRatio = 1.4f; // 1.46 dB, below the attack threshold
    // 1 / 1.39: what a rise must pass, times this, before the ratio is worth forming.
    static constexpr float attackScreen = 1.0f / 1.39f;
    // 7.50014 dB, just above threshold + range (10^0.75 = 5.62341): full strength whatever
    // the logarithm's last bit.
    static constexpr float fullAttackRatio = 5.6236f;

    float fastPower = 0.0f, slowPower = 0.0f;
    float fastCoeff = 0.0f, slowRiseCoeff = 0.0f, slowFallCoeff = 0.0f, pullCoeff = 0.0f, glideCoeff = 0.0f;
    alignas (16) std::array<float, numBands> bloomGain{1.0f, 1.0f, 1.0f, 1.0f};
    alignas (16) std::array<float, numBands> bloomGlide{1.0f, 1.0f, 1.0f, 1.0f};
    alignas (16) std::array<float, numBands> swellCoeff{};
    // Vector constants, read from memory by the per-sample step.
    simd::F4 one = simd::broadcast (1.0f), glideCoeffs = simd::broadcast (0.0f);
};
} // namespace ondrel
