#pragma once

#include <juce_dsp/juce_dsp.h>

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
    channel add up to an all-pass copy of its input. Audio thread, after prepare. */
class Crossover
{
public:
    static constexpr int glideInterval = 16; // samples between glide steps
    static constexpr float minRatio = 1.5f;  // smallest ratio between neighbouring splits

    /** Clears the filters and starts the splits at `splitsHz` with no glide. */
    void prepare (double sampleRate, const std::array<float, 3>& splitsHz);

    /** Block start: the parameter values the splits glide toward. */
    void setTargets (const std::array<float, 3>& splitsHz) noexcept;

    /** Once per sample before anything else: every 16th sample the splits glide and the
        cutoffs follow. */
    void step() noexcept
    {
        if (splitTick++ >= glideInterval - 1)
        {
            splitTick = 0;
            glide();
        }
    }

    /** Splits one sample of channel `ch` into LOW, BODY, MIDS, AIR. */
    void split (int ch, float x, float* bands) noexcept
    {
        float low1, high1, low2, high2, low3, high3;
        split1Filter.processSample (ch, x, low1, high1);
        split2Filter.processSample (ch, high1, low2, high2);
        split3Filter.processSample (ch, high2, low3, high3);
        bands[0] = lowAllpass3.processSample (ch, lowAllpass2.processSample (ch, low1));
        bands[1] = bodyAllpass3.processSample (ch, low2);
        bands[2] = low3;
        bands[3] = high3;
    }

    /** The crossover frequencies the filters currently use, after clamping. */
    std::array<float, 3> cutoffs() const noexcept { return applied; }

    /** How many times the cutoffs were recomputed since prepare (for tests). */
    int cutoffUpdates() const noexcept { return updates; }

    /** Clamps three split frequencies as the filters see them: ascending, at least 1.5
        apart, between 20 Hz and 0.45 x fs. */
    static std::array<float, 3> clampSplits (const std::array<float, 3>& u, float sampleRate) noexcept;

private:
    void glide() noexcept;
    void applyCutoffs() noexcept;

    juce::dsp::LinkwitzRileyFilter<float> split1Filter, split2Filter, split3Filter;
    juce::dsp::LinkwitzRileyFilter<float> lowAllpass2, lowAllpass3, bodyAllpass3;
    std::array<SplitGlide, 3> splitGlide;
    int splitTick = 0;

    float sampleRate = 48000.0f;
    std::array<float, 3> applied {};
    int updates = 0;
};
} // namespace ondrel
