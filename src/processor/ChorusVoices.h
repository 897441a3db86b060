#pragma once

#include "processor/Voicings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace ondrel
{
/** A band's delay line: a power-of-two ring wrapped by mask. */
struct DelayLine
{
    std::vector<float> buffer;
    int mask = 0;
    int writePos = 0;
};

/** Slow random wander of one voice's delay: a fresh target every `period` samples,
    approached with a one-pole smoother. */
struct Drift
{
    juce::Random rng;
    int period = 1;
    int countdown = 0;
    float coeff = 0.0f;
    float current = 0.0f;
    float target = 0.0f;

    float next() noexcept
    {
        if (countdown-- < 2)
        {
            countdown = period;
            target = 2.0f * rng.nextFloat() - 1.0f;
        }
        current += (target - current) * coeff;
        return current;
    }
};

/** The smoothed global values the voices read each sample. */
struct VoiceControls
{
    float depth, width, lush, swirl;
};

/** Per-band Bloom factors; both exactly 1 when Bloom is off. */
struct BloomFactors
{
    std::array<float, numBands> gain, depth;
};

/** The four bands' multi-voice modulated-delay choruses. Audio thread after prepare. */
class ChorusVoices
{
public:
    static constexpr int numChannels = 2;
    static constexpr float baseDelayMs = 14.0f;
    static constexpr float lineLengthMs = 40.0f;
    static constexpr float minDelaySamples = 2.0f;
    static constexpr float skipAmount = 0.00001f; // a band at or below this is not read

    /** Sizes and zeroes the lines, reseeds the drifts, zeroes the phases. */
    void prepare (float sampleRate);

    /** Block start: phase increments from the raw "rate" (Hz) and "spread" (0..1). */
    void setRate (float rateHz, float spread) noexcept;

    /** Step A: writes this sample's band samples into the lines of the first nch channels. */
    void write (const float (&bands)[numBands][numChannels], int nch) noexcept
    {
        for (int b = 0; b < numBands; ++b)
            for (int ch = 0; ch < nch; ++ch)
            {
                auto& line = lines[(size_t)(2 * b + ch)];
                line.buffer[(size_t)line.writePos] = bands[b][ch];
                line.writePos = (line.writePos + 1) & line.mask;
            }
    }

    /** Step B: advances the master, band and shimmer phases by one sample. */
    void advancePhases() noexcept;

    /** Step C for one band: adds its chorus into wet[0..1]. `amount` is the band's
        smoothed amount for this sample; `nch` the channels processed, `totalOut` the
        processor's output channel count. */
    void renderBand (int band, float amount, const VoiceControls& c, float gainBloom, float depthBloom, int nch,
                     int totalOut, float (&wet)[numChannels]) noexcept;

    /** Published movement phase of a band: its phase staggered by the raw swirl. */
    float publishedBandPhase (int band, float swirlRaw) const noexcept;
    float masterPhaseValue() const noexcept { return masterPhase; }

    // Read-only views for tests and the display.
    float bandRateHz (int band) const noexcept { return inc[(size_t)band] * sampleRate; }
    float maxDelaySamples() const noexcept { return maxDelay; }
    int lineSize() const noexcept { return (int)lines[0].buffer.size(); }
    const Drift& drift (int band, int ch, int voice) const noexcept
    {
        return drifts[(size_t)(8 * band + 4 * ch + voice)];
    }

    /** The Catmull-Rom read of `line` at `delay` samples behind the newest sample. */
    static float readCubic (const DelayLine& line, float delay) noexcept;

private:
    std::array<DelayLine, numBands * numChannels> lines;
    std::array<Drift, numBands * numChannels * maxVoices> drifts;
    std::array<float, numBands> bandLfo{};
    std::array<float, numBands> shimmerPhase{};
    float masterPhase = 0.0f;
    float maxDelay = 0.0f;

    float sampleRate = 48000.0f;
    float msToSamples = 48.0f;
    std::array<float, numBands> inc{}, shimmerInc{};
    float masterInc = 0.0f, pull = 0.0f;
};
} // namespace ondrel
