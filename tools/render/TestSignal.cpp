// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/TestSignal.h"

#include <array>
#include <cmath>

namespace ondrel::render
{
namespace
{
    // Four bars of eighth notes: Cmaj7, Am7, Fmaj7, G6 (MIDI note numbers).
    constexpr int notesPerBar = 8;
    constexpr std::array<std::array<int, notesPerBar>, 4> bars{{
        {48, 55, 59, 64, 67, 64, 59, 55},
        {45, 52, 55, 60, 64, 60, 55, 52},
        {41, 48, 52, 57, 60, 57, 52, 48},
        {43, 50, 55, 59, 64, 59, 55, 50},
    }};

    constexpr double noteSeconds = 0.2;     // one eighth note
    constexpr double ringSeconds = 2.4;     // how long a note sounds before it is cut
    constexpr double attackSeconds = 0.003; // soft enough not to click
    constexpr double decaySeconds = 0.7;    // amplitude time constant
    constexpr double brightHz = 5000.0;     // tone filter at the pluck ...
    constexpr double darkHz = 700.0;        // ... closing towards this
    constexpr double toneSeconds = 0.25;    // time constant of the closing filter
    constexpr float peakLevel = 0.5f;       // -6 dBFS

    double noteHz (int midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }

    // The step a band-limited sawtooth takes off its discontinuity (polynomial BLEP).
    double polyBlep (double phase, double increment)
    {
        if (phase < increment)
        {
            const double t = phase / increment;
            return t + t - t * t - 1.0;
        }
        if (phase > 1.0 - increment)
        {
            const double t = (phase - 1.0) / increment;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }

    void addNote (juce::AudioBuffer<float>& out, int start, double hz, double sampleRate)
    {
        const int length = std::min (out.getNumSamples() - start, (int)(ringSeconds * sampleRate));
        const double increment = hz / sampleRate;
        const double twoPi = juce::MathConstants<double>::twoPi;
        double phase = 0.0, tone = 0.0;
        auto* samples = out.getWritePointer (0);

        for (int i = 0; i < length; ++i)
        {
            const double t = (double)i / sampleRate;
            const double saw = 2.0 * phase - 1.0 - polyBlep (phase, increment);
            phase += increment;
            phase -= std::floor (phase);

            const double cutoff = darkHz + (brightHz - darkHz) * std::exp (-t / toneSeconds);
            tone += (1.0 - std::exp (-twoPi * cutoff / sampleRate)) * (saw - tone);

            const double envelope = std::min (1.0, t / attackSeconds) * std::exp (-t / decaySeconds);
            samples[start + i] += (float)(tone * envelope);
        }
    }
} // namespace

juce::AudioBuffer<float> pluckedArpeggio (double seconds, double sampleRate)
{
    juce::AudioBuffer<float> out (1, (int)std::lround (seconds * sampleRate));
    out.clear();

    const int noteSamples = (int)std::lround (noteSeconds * sampleRate);
    for (int note = 0; note * noteSamples < out.getNumSamples(); ++note)
    {
        const auto& bar = bars[(size_t)(note / notesPerBar) % bars.size()];
        addNote (out, note * noteSamples, noteHz (bar[(size_t)(note % notesPerBar)]), sampleRate);
    }

    if (const float peak = out.getMagnitude (0, out.getNumSamples()); peak > 0.0f)
        out.applyGain (peakLevel / peak);
    return out;
}
} // namespace ondrel::render
