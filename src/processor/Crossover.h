#pragma once

#include "processor/Simd.h"
#include "processor/Voicings.h"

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

    /** Splits one sample of each of the first `nch` channels (1 or 2) into LOW, BODY,
        MIDS, AIR: bands[band][channel]. A single channel leaves channel 1's state alone. */
    void split (const float (&in)[2], int nch, float (&bands)[numBands][2]) noexcept;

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
    // One second-order section of a Linkwitz-Riley filter in four lanes: its two states
    // and its coefficients (k = sqrt 2 + g, as the framework forms it each sample).
    struct alignas (16) Section
    {
        float s1[4], s2[4];
        float k[4], g[4], h[4];
    };

    // The schedule: which section of which filter each lane of each step runs. Lanes 0
    // and 1 are channels 0 and 1; lanes 2 and 3 the same channels of an all-pass.
    enum Step
    {
        split1First,      // split1 first section | idle
        split1Second,     // split1 second section | idle
        split2FirstLow2,  // split2 first section | lowAllpass2
        split2SecondLow3, // split2 second section | lowAllpass3
        split3FirstBody3, // split3 first section | bodyAllpass3
        split3Second,     // split3 second section | idle
        numSteps
    };

    void glide() noexcept;
    void applyCutoffs() noexcept;
    void setCoefficients (Step step, int firstLane, float cutoffHz) noexcept;

    std::array<Section, numSteps> sections{};
    std::array<SplitGlide, 3> splitGlide;
    int splitTick = 0;

    double sampleRate = 48000.0;
    std::array<float, 3> applied{};
    int updates = 0;
};
} // namespace ondrel
