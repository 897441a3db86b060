/*
 * Splits each sample into four bands with cascaded second-order sections: split1 takes off the low
 * part, split2 the next, split3 divides the rest, and all-passes give the lower bands the phase
 * shift of the later splits. prepare must run first, since it sets the sample rate and the
 * coefficients. After that, glide moves the frequencies, and applyCutoffs clamps them and rewrites
 * the coefficients of every lane. Both split overloads share the per-lane filter states, so a
 * channel must go through just one of them per sample.
 */
#include "processor/Crossover.h"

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
    // Keeps the highest cutoff below half the sample rate, where the tan in setCoefficients would
    // blow up.
    constexpr float topFraction = 0.45f; // of the sample rate

    // The framework's damping term, sqrt 2 rounded to float.
    const float R2 = (float)std::sqrt (2.0);

    template <typename T> struct SectionOutputs
    {
        T high, band, low;
    };

    // The framework's state-variable section, lane by lane:
    //   yH = (x - (R2 + g) s1 - s2) h, yB = g yH + s1, s1 = g yH + yB,
    //   yL = g yB + s2, s2 = g yB + yL.
    SectionOutputs<simd::F4> run (simd::F4 x, float* s1p, float* s2p, const float* k, const float* g,
                                  const float* h) noexcept
    {
        using namespace simd;
        const F4 s1 = load (s1p), s2 = load (s2p), gain = load (g);
        const F4 high = ((x - load (k) * s1) - s2) * load (h);
        const F4 gHigh = gain * high;
        const F4 band = gHigh + s1;
        store (s1p, gHigh + band);
        const F4 gBand = gain * band;
        const F4 low = gBand + s2;
        store (s2p, gBand + low);
        return {high, band, low};
    }

    SectionOutputs<float> run (float x, float& s1, float& s2, float k, float g, float h) noexcept
    {
        const float high = ((x - k * s1) - s2) * h;
        const float gHigh = g * high;
        const float band = gHigh + s1;
        // s1 refers into the section, so it may be overwritten only once band has used the old
        // value; the same holds for s2 and low. The order of operations matches the vector
        // overload.
        s1 = gHigh + band;
        const float gBand = g * band;
        const float low = gBand + s2;
        s2 = gBand + low;
        return {high, band, low};
    }

    // The section's all-pass output: what the framework's all-pass type returns, and what
    // its splitter subtracts the low-pass from for the high output.
    simd::F4 allpass (const SectionOutputs<simd::F4>& o) noexcept
    {
        return (o.low - simd::broadcast (R2) * o.band) + o.high;
    }

    float allpass (const SectionOutputs<float>& o) noexcept { return (o.low - R2 * o.band) + o.high; }
} // namespace

std::array<float, 3> Crossover::clampSplits (const std::array<float, 3>& u, float fs) noexcept
{
    const float top = topFraction * fs;
    std::array<float, 3> f{};
    // Works upward, since each floor depends on the split below. The caps leave room for the 1.5
    // ratio: at 48 kHz they are 5400, 10800 and 21600 Hz, and 1.5 times 5400 is 8100, so a floor
    // can't pass its own cap. Splits of 100, 120 and 5000 Hz come out as 100, 150 and 5000.
    f[0] = u[0] < lowestSplitHz ? lowestSplitHz : std::min (u[0], 0.25f * top);
    f[1] = u[1] < minRatio * f[0] ? minRatio * f[0] : std::min (u[1], 0.5f * top);
    f[2] = u[2] < minRatio * f[1] ? minRatio * f[1] : std::min (u[2], top);
    return f;
}

void Crossover::prepare (double fs, const std::array<float, 3>& splitsHz)
{
    sampleRate = fs;
    sections = {};

    // The fraction a 30 ms exponential covers in one 16-sample glide step; at 48 kHz that is 1 -
    // exp(-16 / 1440), about 0.011.
    const auto coeff = (float)(1.0 - std::exp (-(double)glideInterval / (glideTimeSeconds * fs)));
    for (size_t k = 0; k < splitGlide.size(); ++k)
        splitGlide[k] = {splitsHz[k], splitsHz[k], coeff, snapHz};

    splitTick = 0;
    updates = 0;
    applyCutoffs();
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
        // From 1000 toward 2000 Hz at 48 kHz, the first step lands near 1011 Hz. The snap ends the
        // exponential tail, which would otherwise keep the coefficients being recomputed for
        // inaudible changes.
        if (g.current != g.target)
        {
            moved = true;
            g.current += (g.target - g.current) * g.coeff;
            if (std::abs (g.target - g.current) < g.snap)
                g.current = g.target;
        }
    }
    // Waits until all three have moved, because clamping one split depends on the one below it.
    if (moved)
        applyCutoffs();
}

void Crossover::setCoefficients (Step step, int firstLane, float cutoffHz) noexcept
{
    // As the framework sets a cutoff: g in double precision, h from float products.
    jassert (cutoffHz > 0.0f && cutoffHz < sampleRate * 0.5);
    const auto g = (float)std::tan (juce::MathConstants<double>::pi * cutoffHz / sampleRate);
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
    // Only the copy in applied is clamped; current keeps its own value, so a split pushed up by
    // its neighbour returns once that neighbour moves away.
    applied = clampSplits ({splitGlide[0].current, splitGlide[1].current, splitGlide[2].current}, (float)sampleRate);
    const float f1 = applied[0], f2 = applied[1], f3 = applied[2];
    const std::array<std::array<float, 2>, numSteps> cutoffHz{{
        {f1, f1}, // the idle lanes get the splitter's coefficients: their state stays finite
        {f1, f1},
        {f2, f2},
        {f2, f3},
        {f3, f3},
        {f3, f3},
    }};
    for (int step = 0; step < numSteps; ++step)
        for (int half = 0; half < 2; ++half)
            setCoefficients ((Step)step, 2 * half, cutoffHz[(size_t)step][(size_t)half]);
    ++updates;
}

void Crossover::split (const float (&in)[2], int nch, float (&bands)[numBands][2]) noexcept
{
    using namespace simd;

    // A lone channel takes the scalar path, which touches lanes 0 and 2 only and leaves
    // bands[b][1] unwritten.
    if (nch < 2)
    {
        float one[numBands];
        split (0, in[0], one);
        for (int b = 0; b < numBands; ++b)
            bands[b][0] = one[b];
        return;
    }

    const auto section = [this] (Step step, F4 x)
    {
        auto& s = sections[(size_t)step];
        return run (x, s.s1, s.s2, s.k, s.g, s.h);
    };

    // Lanes: (channel 0, channel 1, channel 0, channel 1).
    const auto a = section (split1First, make (in[0], in[1], 0.0f, 0.0f));
    const auto b = section (split1Second, a.low);
    // The high output is the first section's all-pass minus the twice-filtered low, so low1 and
    // high1 add up to that all-pass.
    const F4 low1 = b.low, high1 = allpass (a) - low1;

    // split2 on high1 beside lowAllpass2 on low1.
    const auto c = section (split2FirstLow2, shuffle<0, 1, 0, 1> (high1, low1));
    const F4 allpassC = allpass (c);
    // split2's second section on its first's low output beside lowAllpass3 on lowAllpass2.
    const auto d = section (split2SecondLow3, shuffle<0, 1, 2, 3> (c.low, allpassC));
    const F4 low2 = d.low, high2 = allpassC - low2;
    const F4 lowBand = allpass (d); // lanes 2, 3

    // split3 on high2 beside bodyAllpass3 on low2.
    const auto e = section (split3FirstBody3, shuffle<0, 1, 0, 1> (high2, low2));
    const F4 allpassE = allpass (e); // lanes 2, 3: BODY
    const auto f = section (split3Second, e.low);
    const F4 mids = f.low, air = allpassE - mids;

    // Each store fills two bands, LOW and BODY here, MIDS and AIR below, and relies on bands
    // holding two adjacent channels per band.
    storeUnaligned (&bands[0][0], shuffle<2, 3, 2, 3> (lowBand, allpassE));
    storeUnaligned (&bands[2][0], shuffle<0, 1, 0, 1> (mids, air));
}

void Crossover::split (int ch, float x, float* bands) noexcept
{
    const auto section = [this] (Step step, int lane, float in)
    {
        auto& s = sections[(size_t)step];
        return run (in, s.s1[lane], s.s2[lane], s.k[lane], s.g[lane], s.h[lane]);
    };
    const int splitter = ch, allpassLane = 2 + ch;

    const auto a = section (split1First, splitter, x);
    const float low1 = section (split1Second, splitter, a.low).low;
    const float high1 = allpass (a) - low1;

    const auto c = section (split2FirstLow2, splitter, high1);
    const float low2 = section (split2SecondLow3, splitter, c.low).low;
    const float high2 = allpass (c) - low2;
    // Each run advances its lane's state, so a lane must run exactly once per sample, and low1 has
    // to exist before its all-passes start.
    const float lowPassed2 = allpass (section (split2FirstLow2, allpassLane, low1));
    bands[0] = allpass (section (split2SecondLow3, allpassLane, lowPassed2));

    const auto e = section (split3FirstBody3, splitter, high2);
    const float low3 = section (split3Second, splitter, e.low).low;
    bands[1] = allpass (section (split3FirstBody3, allpassLane, low2));
    bands[2] = low3;
    bands[3] = allpass (e) - low3;
}
} // namespace ondrel
