// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/Voicings.h"
#include "dsp/simd/CrossoverLanes.h"
#include "dsp/simd/Simd.h"
#include "dsp/simd/SimdPath.h"

#include <array>

namespace ondrel
{
/** One split frequency gliding toward its parameter value. */
struct SplitGlide
{
    float current = 0.0f; // gliding frequency in Hz, before clamping
    float target = 0.0f;  // parameter value it heads for, Hz
    float coeff = 1.0f;   // fraction of the remaining distance covered per glide step
    float snap = 0.0001f; // distance below which current jumps onto target
};

/** Four-band phase-compensated Linkwitz-Riley crossover (LOW, BODY, MIDS, AIR) whose
    three split frequencies glide, stay ascending and keep a 1.5 ratio. The bands of one
    channel add up to an all-pass copy of its input. Audio thread, after prepare.

    The six fourth-order filters (three splitters, three all-passes) compute exactly what
    the framework's juce::dsp::LinkwitzRileyFilter computes, operation for operation, but
    run as nine second-order sections scheduled in six four-lane steps: both channels
    side by side, and each all-pass beside the splitter it waits on. */
class Crossover
{
public:
    static constexpr int glideInterval = 16; // samples between glide steps
    static constexpr float minRatio = 1.5f;  // smallest ratio between neighbouring splits
    // The framework's damping term R2, sqrt 2 rounded to float.
    static constexpr float damping = 1.41421356237309504880f;

    /** Clears the filters and starts the splits at `splitsHz` with no glide. */
    void prepare (double sampleRate, const std::array<float, 3>& splitsHz);

    /** Block start: the parameter values the splits glide toward. */
    void setTargets (const std::array<float, 3>& splitsHz) noexcept;

    /** Once per sample before anything else: every 16th sample the splits glide and the
        cutoffs follow. */
    void step() noexcept
    {
        if (--samplesToGlide == 0)
        {
            samplesToGlide = glideInterval;
            glide();
        }
    }

    /** Whether every split sits on its target, so that no glide step changes anything. */
    bool settled() const noexcept
    {
        for (const auto& g : splitGlide)
            if (g.current != g.target)
                return false;
        return true;
    }

    /** What n calls of step() do while settled: the glide count moves on. */
    void skipSteps (int n) noexcept
    {
        samplesToGlide = (samplesToGlide - 1 - n % glideInterval + glideInterval) % glideInterval + 1;
    }

    /** Splits one sample of each of the first `nch` channels (1 or 2; channel c in lane c
        of `in`, the other lanes 0) into LOW, BODY, MIDS, AIR: bands[band][channel]. With
        two channels LOW becomes their mean, so the LOW chorus can run once in mono; a
        single channel leaves channel 1's state alone. */
    void split (simd::F4 in, int nch, float (&bands)[numBands][2]) noexcept
    {
        using namespace simd;
        if (nch < 2)
        {
            float one[numBands];
            split (0, lane0 (in), one);
            for (int b = 0; b < numBands; ++b)
                bands[b][0] = one[b];
            return;
        }

        // Lanes: (channel 0, channel 1, channel 0, channel 1).
        const auto a = run (split1First, in);
        const auto b = run (split1Second, a.low);
        const F4 low1 = b.low, high1 = allpass (a) - low1;

        // split2 on high1 beside lowAllpass2 on low1.
        const auto c = run (split2FirstLow2, shuffle<0, 1, 0, 1> (high1, low1));
        const F4 allpassC = allpass (c);
        // split2's second section on its first's low output beside lowAllpass3 on lowAllpass2.
        const auto d = run (split2SecondLow3, shuffle<0, 1, 2, 3> (c.low, allpassC));
        const F4 low2 = d.low, high2 = allpassC - low2;

        // split3 on high2 beside bodyAllpass3 on low2.
        const auto e = run (split3FirstBody3, shuffle<0, 1, 0, 1> (high2, low2));
        const F4 allpassE = allpass (e);
        const auto f = run (split3Second, e.low);
        const F4 mids = f.low, air = allpassE - mids;

        // (LOW 0, LOW 1, BODY 0, BODY 1), LOW then made the mean of its two channels.
        const F4 lowBody = shuffle<2, 3, 2, 3> (allpass (d), allpassE);
        const F4 lowMean = (lowBody + shuffle<1, 0, 2, 3> (lowBody)) * half;
        storeUnaligned (&bands[0][0], shuffle<0, 1, 2, 3> (lowMean, lowBody));
        storeUnaligned (&bands[2][0], shuffle<0, 1, 0, 1> (mids, air));
    }

    /** split (in, 2, bands[i]) for n stereo samples: in holds per sample x0 and x1. On the AVX2 path several samples'
        steps run side by side, giving the same values. */
    void splitBlock (const float* in, int n, float (*bands)[numBands][2]) noexcept;

    /** The sections, for a kernel that runs the eight-lane split in its own loop; null
        where splitBlock does not run on eight lanes. Audio thread. */
    CrossoverSection* eightLaneSections() noexcept { return eightLanes ? sections.data() : nullptr; }

    /** The instruction set splitBlock runs on (a path the CPU lacks is never asked for). */
    void setSimdPath (SimdPath path) noexcept;

    /** Splits one sample of channel `ch` alone into LOW, BODY, MIDS, AIR. */
    void split (int ch, float x, float* bands) noexcept;

    /** The crossover frequencies the filters currently use, after clamping. */
    std::array<float, 3> cutoffs() const noexcept { return applied; }

    /** How many times the cutoffs were recomputed since prepare (for tests). */
    int cutoffUpdates() const noexcept { return updates; }

    /** Clamps three split frequencies as the filters see them: ascending, at least 1.5
        apart, between 20 Hz and 0.45 x fs. */
    static std::array<float, 3> clampSplits (const std::array<float, 3>& u, float sampleRate) noexcept;

private:
    using Section = CrossoverSection;
    using Step = CrossoverStep;
    static constexpr int numSteps = numCrossoverSteps;

    template <typename T> struct SectionOutputs
    {
        T high, band, low;
    };

    // The framework's state-variable section, lane by lane:
    //   yH = (x - (R2 + g) s1 - s2) h, yB = g yH + s1, s1 = g yH + yB,
    //   yL = g yB + s2, s2 = g yB + yL.
    SectionOutputs<simd::F4> run (Step step, simd::F4 x) noexcept
    {
        using namespace simd;
        auto& s = sections[(size_t)step];
        const F4 s1 = load (s.s1), s2 = load (s.s2), gain = load (s.g);
        const F4 high = ((x - load (s.k) * s1) - s2) * load (s.h);
        const F4 gHigh = gain * high;
        const F4 band = gHigh + s1;
        store (s.s1, gHigh + band);
        const F4 gBand = gain * band;
        const F4 low = gBand + s2;
        store (s.s2, gBand + low);
        return {high, band, low};
    }

    // The section's all-pass output: what the framework's all-pass type returns, and what
    // its splitter subtracts the low-pass from for the high output.
    simd::F4 allpass (const SectionOutputs<simd::F4>& o) const noexcept { return (o.low - r2 * o.band) + o.high; }

    void glide() noexcept;
    void applyCutoffs() noexcept;
    void setCoefficients (Step step, int firstLane, float cutoffHz) noexcept;

    std::array<Section, numSteps> sections{};
    bool eightLanes = false;
    simd::F4 r2 = simd::broadcast (damping), half = simd::broadcast (0.5f);
    std::array<SplitGlide, 3> splitGlide;
    int samplesToGlide = glideInterval; // the glide steps on every 16th sample

    double sampleRate = 48000.0;
    std::array<float, 3> applied{};
    int updates = 0;
};
} // namespace ondrel
