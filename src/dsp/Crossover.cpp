// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/Crossover.h"

#include "maths/DoubleMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace ondrel
{
namespace
{
    constexpr float glideTimeSeconds = 0.03f;
    constexpr float snapHz = 0.01f;
    constexpr float lowestSplitHz = 20.0f;
    constexpr float topFraction = 0.45f; // of the sample rate

    const float R2 = Crossover::damping;

    struct ScalarOutputs
    {
        float high, band, low;
    };

    // One lane of the section (see Crossover::run).
    ScalarOutputs runLane (float x, float& s1, float& s2, float k, float g, float h) noexcept
    {
        // Both integrators are read here before either is overwritten: high needs the s1 and s2
        // left by the previous sample. Each call therefore advances the filter by one sample, and
        // calling it twice for one sample would corrupt the state.
        const float high = ((x - k * s1) - s2) * h;
        const float gHigh = g * high;
        const float band = gHigh + s1;
        s1 = gHigh + band;
        const float gBand = g * band;
        const float low = gBand + s2;
        s2 = gBand + low;
        return {high, band, low};
    }

    float allpassLane (const ScalarOutputs& o) noexcept { return (o.low - R2 * o.band) + o.high; }
} // namespace

std::array<float, 3> Crossover::clampSplits (const std::array<float, 3>& u, float fs) noexcept
{
    const float top = topFraction * fs;
    std::array<float, 3> f{};
    // The caps double from split to split, so capping one can't push it below 1.5 times its
    // neighbour. At 48 kHz they are 5400, 10800 and 21600 Hz. Requests of 1000, 1200 and 1500 Hz
    // become 1000, 1500 and 2250, each raised from the already clamped split below it.
    f[0] = u[0] < lowestSplitHz ? lowestSplitHz : std::min (u[0], 0.25f * top);
    f[1] = u[1] < minRatio * f[0] ? minRatio * f[0] : std::min (u[1], 0.5f * top);
    f[2] = u[2] < minRatio * f[1] ? minRatio * f[1] : std::min (u[2], top);
    return f;
}

void Crossover::prepare (double fs, const std::array<float, 3>& splitsHz)
{
    sampleRate = fs;
    sections = {};

    // One glide step covers 16 samples, so the exponent is that span over the 30 ms time constant.
    // At 48 kHz it is 16 / 1440, giving a coefficient of about 0.011.
    const auto coeff = (float)(1.0 - dmath::exp (-(double)glideInterval / (glideTimeSeconds * fs)));
    for (size_t k = 0; k < splitGlide.size(); ++k)
        splitGlide[k] = {splitsHz[k], splitsHz[k], coeff, snapHz};

    samplesToGlide = glideInterval;
    updates = 0;
    // Must come after the sections are cleared, which wipes their coefficients too, and after the
    // sample rate and splits are set. It leaves the update count at 1.
    applyCutoffs();
}

void Crossover::setSimdPath (SimdPath path) noexcept
{
#if ONDREL_SIMD_AVX2_BUILT
    eightLanes = path == SimdPath::avx2;
#else
    eightLanes = false;
    juce::ignoreUnused (path);
#endif
}

void Crossover::splitBlock (const float* in, int n, float (*bands)[numBands][2]) noexcept
{
#if ONDREL_SIMD_AVX2_BUILT
    if (eightLanes)
    {
        kernels::splitBlockAvx2 (sections.data(), in, n, &bands[0][0][0]);
        return;
    }
#endif
    // Input is interleaved, two floats per sample. Passing two channels means LOW comes out as
    // their mean.
    for (int i = 0; i < n; ++i)
        split (simd::make (in[2 * i], in[2 * i + 1], 0.0f, 0.0f), 2, bands[i]);
}

void Crossover::setTargets (const std::array<float, 3>& splitsHz) noexcept
{
    for (size_t k = 0; k < splitGlide.size(); ++k)
        splitGlide[k].target = splitsHz[k];
}

void Crossover::glide() noexcept
{
    bool moved = false;
    for (auto& g : splitGlide)
    {
        if (g.current != g.target)
        {
            moved = true;
            g.current += (g.target - g.current) * g.coeff;
            // Landing exactly on the target lets the inequality test above end the glide, after
            // which the tangents are no longer recomputed.
            if (std::abs (g.target - g.current) < g.snap)
                g.current = g.target;
        }
    }
    if (moved)
        applyCutoffs();
}

void Crossover::setCoefficients (Step step, int firstLane, float cutoffHz) noexcept
{
    // As the framework sets a cutoff: g in double precision, h from float products.
    jassert (cutoffHz > 0.0f && cutoffHz < sampleRate * 0.5);
    const auto g = (float)dmath::tan (juce::MathConstants<double>::pi * cutoffHz / sampleRate);
    // Dividing by this denominator solves the section's feedback loop directly, so runLane needs
    // no iteration.
    const auto h = (float)(1.0 / (1.0 + R2 * g + g * g));
    auto& s = sections[(size_t)step];
    for (int lane = firstLane; lane < firstLane + 2; ++lane)
    {
        s.k[lane] = R2 + g;
        s.g[lane] = g;
        s.h[lane] = h;
    }
}

void Crossover::applyCutoffs() noexcept
{
    // Only the copy used by the filters is clamped; the gliding values keep their own course.
    applied = clampSplits ({splitGlide[0].current, splitGlide[1].current, splitGlide[2].current}, (float)sampleRate);
    const float f1 = applied[0], f2 = applied[1], f3 = applied[2];
    // Rows are indexed by step; the columns serve lanes 0-1 and lanes 2-3. Where they differ, the
    // splitter still works at f2 while the LOW all-pass beside it is already at f3.
    const std::array<std::array<float, 2>, numSteps> cutoffHz{{
        {f1, f1}, // the idle lanes get the splitter's coefficients: their state stays finite
        {f1, f1},
        {f2, f2},
        {f2, f3},
        {f3, f3},
        {f3, f3},
    }};
    for (int step = 0; step < numSteps; ++step)
        for (int pair = 0; pair < 2; ++pair)
            setCoefficients ((Step)step, 2 * pair, cutoffHz[(size_t)step][(size_t)pair]);
    ++updates;
}

void Crossover::split (int ch, float x, float* bands) noexcept
{
    const auto section = [this] (Step step, int lane, float in)
    {
        auto& s = sections[(size_t)step];
        return runLane (in, s.s1[lane], s.s2[lane], s.k[lane], s.g[lane], s.h[lane]);
    };
    // Same lane layout as the four-lane split, so both work on the same filter state. Only this
    // channel's two lanes are touched.
    const int splitter = ch, allpassSide = 2 + ch;

    const auto a = section (split1First, splitter, x);
    const float low1 = section (split1Second, splitter, a.low).low;
    const float high1 = allpassLane (a) - low1;

    const auto c = section (split2FirstLow2, splitter, high1);
    const float low2 = section (split2SecondLow3, splitter, c.low).low;
    const float high2 = allpassLane (c) - low2;
    // LOW skips the two upper splitters, so it passes all-passes at f2 and f3 to pick up the same
    // phase shift as the other bands.
    const float lowPassed2 = allpassLane (section (split2FirstLow2, allpassSide, low1));
    bands[0] = allpassLane (section (split2SecondLow3, allpassSide, lowPassed2));

    const auto e = section (split3FirstBody3, splitter, high2);
    const float low3 = section (split3Second, splitter, e.low).low;
    bands[1] = allpassLane (section (split3FirstBody3, allpassSide, low2));
    bands[2] = low3;
    // BODY, MIDS and AIR now sum to high1 passed through the f2 and f3 all-passes. Adding LOW,
    // which is low1 through the same pair, gives the input through all three all-passes.
    bands[3] = allpassLane (e) - low3;
}
} // namespace ondrel
