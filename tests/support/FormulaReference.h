// SPDX-License-Identifier: GPL-3.0-or-later
// The signal path as its formulas read, operation by operation: every phase step, band
// term, sine and delay is computed with the operations in the order the product's
// documentation writes them, in single precision, with the standard library's sine of
// the single-precision argument (2 pi = 6.2831855). Nothing here comes from the engine
// (only the framework's Linkwitz-Riley filters, random generator and smoothers, which the
// documentation names), so the engine may reassociate for speed and differ from this by
// rounding, but an error that builds up over time shows as a growing difference.
// Slow on purpose: one sample, one channel, one voice at a time.
#pragma once

#include "support/ReferenceVoicings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ondrel::formula
{
using reference::bandCount;
using reference::bandVoicings;
using reference::Settings;

// Chorus computed one sample at a time. prepare() must run first: it sizes the delay lines, seeds
// the drifts and lets every smoother start at its value. setSettings() only stores a copy, which
// process() turns into targets at the start of a chunk. Each sample then passes through the
// crossover into four bands, is written to the lines, read back by the modulated voices and mixed
// with the dry signal.
class FormulaChorus
{
public:
    void prepare (double sampleRate, int totalInputs, int totalOutputs, const Settings& s)
    {
        fs = (float)sampleRate;
        totalIn = totalInputs;
        totalOut = totalOutputs;
        settings = s;

        // Crossover: six filters, three gliding splits.
        for (auto* f : {&split1, &split2, &split3, &lowAllpass2, &lowAllpass3, &bodyAllpass3})
        {
            // Two channels of filter state, because split() runs the same six filters for left and
            // right and tells them apart by channel index.
            f->prepare ({sampleRate, 512, 2});
            f->reset();
        }
        for (auto* f : {&split1, &split2, &split3})
            f->setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
        for (auto* f : {&lowAllpass2, &lowAllpass3, &bodyAllpass3})
            f->setType (juce::dsp::LinkwitzRileyFilterType::allpass);
        for (size_t k = 0; k < 3; ++k)
        {
            // The exponent is 16 over the samples in 30 ms because splitStep() moves a glide only
            // once in 16 samples. At 48 kHz that is 16 / 1440, a coefficient of about 0.011 per
            // step.
            glides[k].coeff = (float)(1.0 - std::exp (-16.0 / (0.03 * sampleRate)));
            glides[k].snap = 0.01f;
            glides[k].current = glides[k].target = s.splits[k];
        }
        splitTick = 0;
        // Needed here because the glides start on their targets, and splitStep() sets cutoffs only
        // when a glide has moved.
        setCutoffs();

        // Voices: lines, drifts, phases.
        msUnit = fs / 1000.0f;
        const float lineMinimum = std::ceil (fs * 40.0f / 1000.0f);
        // Leaves a margin for the interpolation neighbours in read(). At 48 kHz the minimum is
        // 1920 samples, so the longest delay is 1916 and the buffer grows to 2048, the first power
        // of two not below 1928. The power of two lets an index wrap with a bit mask.
        maxDelay = lineMinimum - 4.0f;
        int size = 1;
        while ((float)size < lineMinimum + 8.0f)
            size *= 2;
        for (int b = 0; b < bandCount; ++b)
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& line = lines[(size_t)(2 * b + ch)];
                line.buffer.assign ((size_t)size, 0.0f);
                line.mask = size - 1;
                line.writePos = 0;
                for (int v = 0; v < reference::driftsPerChannel; ++v)
                {
                    auto& d = drifts[(size_t)(8 * b + 4 * ch + v)];
                    // Fixed seeds, different for each band, channel and voice, make the drifts
                    // repeat exactly after every prepare().
                    d.rng.setSeed (1000 + 97 * b + 31 * ch + 7 * v);
                    // The first draw from the generator sets the period, between 0.35 and 0.65 s,
                    // and the later ones are drift targets. Changing the order of draws changes
                    // the whole sequence.
                    d.period = (int)((0.35f + 0.3f * d.rng.nextFloat()) * fs);
                    d.coeff = 1.0f - std::exp (-1.0f / (0.4f * fs));
                    // Zero makes the first call of voices() draw a target at once.
                    d.countdown = 0;
                    d.current = d.target = 0.0f;
                }
            }
        bandLfo.fill (0.0f);
        shimmerPhase.fill (0.0f);
        masterPhase = 0.0f;

        // Smoothed parameters jump to the current values.
        const auto start = [sampleRate] (juce::SmoothedValue<float>& v, double seconds, float value)
        {
            v.reset (sampleRate, seconds);
            v.setCurrentAndTargetValue (value);
        };
        start (smoothLush, 0.05, s.lush);
        start (smoothDepth, 0.05, s.depth);
        start (smoothWidth, 0.05, s.width);
        start (smoothMix, 0.05, s.mix);
        start (smoothSwirl, 0.05, s.swirl);
        // The smoother runs on linear gain, not on decibels, so the conversion happens before the
        // ramp here and in process().
        start (smoothOutput, 0.05, gainOf (s.outputDb));
        for (size_t b = 0; b < bandCount; ++b)
            start (smoothAmount[b], 0.05, s.amounts[b]);
        start (smoothBloom, 0.1, s.bloomOn ? s.bloom : 0.0f);

        // Bloom envelope.
        const auto coefficient = [this] (float seconds) { return 1.0f - std::exp (-1.0f / (seconds * fs)); };
        fastPower = slowPower = 0.0f;
        fastCoeff = coefficient (0.008f);
        slowRiseCoeff = coefficient (0.25f);
        slowFallCoeff = coefficient (0.06f);
        pullCoeff = coefficient (0.012f);
        glideCoeff = coefficient (0.15f);
        const float swellSeconds[bandCount] = {1.4f, 1.0f, 0.65f, 0.4f};
        for (size_t b = 0; b < bandCount; ++b)
        {
            // 1 means fully swelled, where bloom takes nothing away from gain or depth.
            bloomGain[b] = bloomGlide[b] = 1.0f;
            swellCoeff[b] = coefficient (swellSeconds[b]);
        }
    }

    /** New parameter values, read at the start of the next block. */
    void setSettings (const Settings& s) { settings = s; }

    /** The band movement phase of band `b`, in cycles. */
    float bandPhase (int b) const { return bandLfo[(size_t)b]; }

    /** One chunk (at most the prepared block size), in place. */
    void process (juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        if (totalIn == 1 && totalOut == 2 && n >= 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, n);
        const int nch = std::min (totalOut, 2);

        // Block-rate reads.
        for (size_t k = 0; k < 3; ++k)
            glides[k].target = settings.splits[k];
        for (size_t b = 0; b < bandCount; ++b)
        {
            // Spread is an exponent: at 0 every band runs at the plain rate, at 0.5 the ratio
            // applies once, at 1 it is squared. Dividing by the sample rate gives cycles per
            // sample.
            inc[b] = settings.rate * std::pow (bandVoicings[b].rateRatio, 2.0f * settings.spread) / fs;
            shimmerInc[b] = bandVoicings[b].shimmerHz / fs;
        }
        masterInc = settings.rate / fs;
        // The pull towards the master phase is 0.0004 at spread 0 and fades to nothing at 0.05, so
        // bands that are meant to run at different rates are left free. Spread 0.02 gives 0.6 *
        // 0.0004.
        pull = std::max (1.0f - 20.0f * settings.spread, 0.0f) * 0.0004f;
        smoothDepth.setTargetValue (settings.depth);
        smoothWidth.setTargetValue (settings.width);
        smoothMix.setTargetValue (settings.mix);
        smoothSwirl.setTargetValue (settings.swirl);
        smoothLush.setTargetValue (settings.lush);
        smoothOutput.setTargetValue (gainOf (settings.outputDb));
        smoothBloom.setTargetValue (settings.bloomOn ? settings.bloom : 0.0f);
        for (size_t b = 0; b < bandCount; ++b)
            smoothAmount[b].setTargetValue (settings.amounts[b]);

        // With one output both pointers name channel 0; the channel loops stop at nch, so that
        // channel is written once.
        float* io[2] = {buffer.getWritePointer (0), buffer.getWritePointer (totalOut >= 2 ? 1 : 0)};
        for (int i = 0; i < n; ++i)
        {
            splitStep();
            const float D = smoothDepth.getNextValue();
            const float W = smoothWidth.getNextValue();
            const float M = smoothMix.getNextValue();
            const float S = smoothSwirl.getNextValue();
            const float L = smoothLush.getNextValue();
            const float G = smoothOutput.getNextValue();
            const float B = smoothBloom.getNextValue();

            const float dry[2] = {io[0][i], io[1][i]};
            // One envelope serves both channels. It runs before the voices, so an attack already
            // affects the sample that caused it.
            detectAttack (totalOut >= 2 ? 0.5f * (dry[0] + dry[1]) : dry[0]);

            float bands[2][bandCount] = {};
            for (int ch = 0; ch < nch; ++ch)
                split (ch, dry[ch], bands[ch]);
            // The low band is made mono here, which is why voices() can compute it from the first
            // channel's line alone.
            if (totalOut > 1)
                bands[0][0] = bands[1][0] = 0.5f * (bands[0][0] + bands[1][0]);

            // Step A: the lines take this sample.
            for (int b = 0; b < bandCount; ++b)
                for (int ch = 0; ch < nch; ++ch)
                {
                    auto& line = lines[(size_t)(2 * b + ch)];
                    line.buffer[(size_t)line.writePos] = bands[ch][b];
                    // After the write, writePos is the next free slot and the newest sample lies
                    // one behind it; read() counts on that.
                    line.writePos = (line.writePos + 1) & line.mask;
                }

            // Step B: phases.
            masterPhase += masterInc;
            masterPhase -= std::floor (masterPhase);
            for (size_t b = 0; b < bandCount; ++b)
            {
                float d = masterPhase - bandLfo[b];
                // Takes the shorter way round the cycle, giving a difference from -0.5 up to 0.5.
                // Master 0.1 and band 0.9 differ by -0.8, which becomes 0.2, so the band is pulled
                // forward across the wrap.
                d -= std::floor (d + 0.5f);
                bandLfo[b] += inc[b] + pull * d;
                bandLfo[b] -= std::floor (bandLfo[b]);
            }
            for (size_t b = 0; b < bandCount; ++b)
            {
                shimmerPhase[b] += shimmerInc[b];
                shimmerPhase[b] -= std::floor (shimmerPhase[b]);
            }

            // Step C: voices.
            float wet[2] = {0.0f, 0.0f};
            for (int b = 0; b < bandCount; ++b)
            {
                // Read before the skip below, so the amount keeps ramping while the band is silent
                // and can bring it back.
                const float amt = smoothAmount[(size_t)b].getNextValue();
                // A skipped band still has its line filled and its phases advanced above, but its
                // drifts stand still because only voices() moves them.
                if (amt <= 0.00001f)
                    continue;
                // Full bloom can halve the gain at most: with B = 1 and bloomGain 0.2 the factor
                // is 1 - 0.5 * 0.8 = 0.6.
                const float gainBloom = 1.0f - 0.5f * B * (1.0f - bloomGain[(size_t)b]);
                const float depthBloom = 1.0f - 0.45f * B * (1.0f - bloomGlide[(size_t)b]);
                voices (b, amt, D, W, L, S, gainBloom, depthBloom, nch, wet);
            }

            // Mix and output.
            const float wetGain = 0.75f * std::min (2.0f * M, 1.0f);
            const float dryGain = M <= 0.5f ? 1.0f : 1.0f - 0.6f * (M - 0.5f);
            for (int ch = 0; ch < nch; ++ch)
                io[ch][i] = (wetGain * wet[ch] + dryGain * dry[ch]) * G;
        }
    }

private:
    // One-pole glide that lands exactly on its target once it is closer than `snap`.
    struct Glide
    {
        float current = 0.0f, target = 0.0f, coeff = 1.0f, snap = 0.0001f;
    };

    // Ring buffer whose size is mask + 1, a power of two.
    struct Line
    {
        std::vector<float> buffer;
        int mask = 0, writePos = 0;
    };

    // Wandering offset: a random target from -1 to 1 is replaced once every `period` samples, and
    // `current` follows it through a one-pole filter.
    struct Drift
    {
        juce::Random rng;
        int period = 1, countdown = 0;
        float coeff = 0.0f, current = 0.0f, target = 0.0f;
    };

    static constexpr float twoPi = 6.2831855f;

    // -100 dB and below is exact silence; -20 dB gives 0.1.
    static float gainOf (float db) { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }

    // Keeps the splits in rising order and below 0.45 of the sample rate, whatever the settings
    // ask. Each split is at least 1.5 times the one before: 500, 600 and 1000 Hz become 500, 750
    // and 1125 Hz. The upper limits of a quarter, a half and the whole of `top` leave room for
    // that factor.
    void setCutoffs()
    {
        const float top = 0.45f * fs;
        const float u1 = glides[0].current, u2 = glides[1].current, u3 = glides[2].current;
        const float f1 = u1 < 20.0f ? 20.0f : std::min (u1, 0.25f * top);
        const float f2 = u2 < 1.5f * f1 ? 1.5f * f1 : std::min (u2, 0.5f * top);
        const float f3 = u3 < 1.5f * f2 ? 1.5f * f2 : std::min (u3, top);
        split1.setCutoffFrequency (f1);
        split2.setCutoffFrequency (f2);
        // An allpass must share the cutoff of the split it makes up for, or the bands no longer
        // add up evenly.
        lowAllpass2.setCutoffFrequency (f2);
        split3.setCutoffFrequency (f3);
        lowAllpass3.setCutoffFrequency (f3);
        bodyAllpass3.setCutoffFrequency (f3);
    }

    void splitStep()
    {
        // Acts on every sixteenth call and keeps counting across chunks, so chunk size does not
        // change the glide.
        const int before = splitTick++;
        if (before < 15)
            return;
        splitTick = 0;
        bool moved = false;
        for (auto& g : glides)
        {
            if (g.current == g.target)
                continue;
            moved = true;
            g.current += (g.target - g.current) * g.coeff;
            // Without the snap, rounding could keep a glide just short of its target, and the
            // cutoffs would be recomputed at every step.
            if (std::abs (g.target - g.current) < g.snap)
                g.current = g.target;
        }
        if (moved)
            setCutoffs();
    }

    // The lower bands pass through allpasses at the splits they skipped, so all four have the same
    // phase shift and sum to a flat response. Each call advances the filter state, so it must run
    // once per sample and channel.
    void split (int ch, float x, float* bands)
    {
        float low1, high1, low2, high2, low3, high3;
        split1.processSample (ch, x, low1, high1);
        split2.processSample (ch, high1, low2, high2);
        split3.processSample (ch, high2, low3, high3);
        bands[0] = lowAllpass3.processSample (ch, lowAllpass2.processSample (ch, low1));
        bands[1] = bodyAllpass3.processSample (ch, low2);
        bands[2] = low3;
        bands[3] = high3;
    }

    void detectAttack (float x)
    {
        const float p = x * x;
        fastPower += (p - fastPower) * fastCoeff;
        // The slow follower tracks the fast one, not the raw power, and rises more slowly than it
        // falls. An attack therefore opens a gap between the two that closes as the note holds.
        slowPower += (fastPower - slowPower) * (fastPower > slowPower ? slowRiseCoeff : slowFallCoeff);
        float a = 0.0f;
        // Below this power the ratio would react to changes in near silence, so no attack is
        // reported.
        if (fastPower > 1e-9f)
        {
            const float rise = 10.0f * std::log10 ((fastPower + 1e-12f) / (slowPower + 1e-12f));
            // A rise of 1.5 dB or less counts as no attack and 7.5 dB or more as a full one; 4.5
            // dB gives 0.5.
            a = std::clamp ((rise - 1.5f) / 6.0f, 0.0f, 1.0f);
        }
        for (size_t b = 0; b < bandCount; ++b)
        {
            // Swells towards 1 at the band's own speed, then an attack pulls it down in proportion
            // to its strength. The glide below follows more slowly, so the modulation depth, which
            // moves the delay times, changes smoothly.
            bloomGain[b] = (bloomGain[b] + (1.0f - bloomGain[b]) * swellCoeff[b]) * (1.0f - a * pullCoeff);
            bloomGlide[b] += (bloomGain[b] - bloomGlide[b]) * glideCoeff;
        }
    }

    /** Four-point Catmull-Rom read `delay` samples behind the newest sample. */
    static float read (const Line& line, float delay)
    {
        // The delay must be at least 2: at exactly 2 the furthest point, i + 2, is the newest
        // sample, and anything shorter would read the oldest data. Negative positions are fine,
        // since the mask wraps -1 to the last slot.
        const float newest = (float)(line.writePos - 1);
        const float p = newest - delay;
        const float fi = std::floor (p);
        const int i = (int)fi;
        const float f = p - fi;
        const auto at = [&line] (int k) { return line.buffer[(size_t)(k & line.mask)]; };
        const float ym1 = at (i - 1), y0 = at (i), y1 = at (i + 1), y2 = at (i + 2);
        const float c1 = 0.5f * (y1 - ym1);
        const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
        // At f = 0 this returns y0 itself, so whole-sample delays are not coloured by the
        // interpolation.
        return y0 + f * (c1 + f * (c2 + f * c3));
    }

    void voices (int b, float amt, float D, float W, float L, float S, float gainBloom, float depthBloom, int nch,
                 float (&wet)[2])
    {
        const auto& V = bandVoicings[(size_t)b];
        const int N = V.voices;
        const float ms = msUnit;
        // Delays and depths here are in samples; `ms` converts. The movement is capped at 8 ms
        // before bloom shrinks it.
        const float modDepth = std::min (2.0f * D * V.depthMs * ms, 8.0f * ms) * depthBloom;
        const float driftDepth = V.driftMs * ms * (1.0f + 2.0f * L) * std::min (2.0f * D, 1.0f) * depthBloom;
        const float voiceSpread = V.spreadMs * ms * L;
        const float shimmerDepth = V.shimmerMs * ms * L * std::min (2.0f * D, 1.0f) * depthBloom;
        const float panSpread = W * V.stereo * (0.35f + 0.65f * L);
        // Dividing by N suits voices that move together. Depth and lush spread them apart, so up
        // to 85% of the step towards a square-root law is given back: four voices go from 0.25 to
        // 0.4625 each.
        const float gain = amt *
                           (1.0f + 0.85f * (std::sqrt ((float)N) - 1.0f) * std::clamp (4.0f * D + L, 0.0f, 1.0f)) *
                           gainBloom / (float)N;
        // Swirl sets each band back a quarter cycle from the one below; at S = 1 band 2 runs half
        // a cycle behind band 0.
        const float phaseBase = bandLfo[(size_t)b] - 0.25f * (float)b * S;

        const int channels = b == 0 ? 1 : nch;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float channelOffset = 0.5f * (float)ch * W * V.stereo;
            const float side = ch == 0 ? -1.0f : 1.0f;
            float sum = 0.0f;
            for (int v = 0; v < N; ++v)
            {
                // Rotates the voices by half their number, so the order of delay times differs
                // from the order of pan positions. Four voices sit at 1/3, 1, -1 and -1/3. N must
                // be at least 2, or the division by N - 1 fails.
                const float seat = 2.0f * (float)((v + N / 2) % N) / (float)(N - 1) - 1.0f;
                const float pan = 2.0f * (float)v / (float)(N - 1) - 1.0f;
                const float place = (float)v / (float)N;
                const float lfo = std::sin (twoPi * (phaseBase + place + channelOffset));
                const float shimmer = std::sin (twoPi * (shimmerPhase[(size_t)b] + place + 0.5f * (float)ch));

                // The index leaves four slots per channel; a fifth voice would share a drift with
                // the next channel or band.
                auto& d = drifts[(size_t)(8 * b + 4 * ch + v)];
                // The test sees the value before the decrement, so a new target comes exactly
                // every `period` calls.
                if (d.countdown-- < 2)
                {
                    d.countdown = d.period;
                    d.target = 2.0f * d.rng.nextFloat() - 1.0f;
                }
                d.current += (d.target - d.current) * d.coeff;

                float delay =
                    14.0f * ms + voiceSpread * seat + modDepth * lfo + shimmerDepth * shimmer + driftDepth * d.current;
                // The lower limit is the shortest delay read() can interpolate, the upper one the
                // longest the line has room for.
                delay = delay < 2.0f ? 2.0f : std::min (delay, maxDelay);
                // The two sides get opposite changes, so a voice's left and right weights always
                // add up to 2.
                const float weight = b == 0 ? 1.0f : 1.0f + pan * side * panSpread;
                sum += weight * read (lines[(size_t)(2 * b + ch)], delay);
            }
            if (b == 0)
            {
                wet[0] += sum * gain;
                if (totalOut != 1)
                    wet[1] += sum * gain;
            }
            else
            {
                wet[ch] += sum * gain;
            }
        }
    }

    Settings settings;
    float fs = 48000.0f, msUnit = 48.0f;
    int totalIn = 2, totalOut = 2;

    juce::dsp::LinkwitzRileyFilter<float> split1, split2, split3, lowAllpass2, lowAllpass3, bodyAllpass3;
    std::array<Glide, 3> glides;
    int splitTick = 0;

    // Indexed 2 * band + channel, with two slots per band even when the output is mono.
    std::array<Line, 2 * bandCount> lines;
    std::array<Drift, 2 * bandCount * reference::driftsPerChannel> drifts;
    std::array<float, bandCount> bandLfo{}, shimmerPhase{}, inc{}, shimmerInc{};
    float masterPhase = 0.0f, masterInc = 0.0f, pull = 0.0f, maxDelay = 0.0f;

    juce::SmoothedValue<float> smoothDepth, smoothWidth, smoothMix, smoothOutput, smoothSwirl, smoothLush;
    std::array<juce::SmoothedValue<float>, bandCount> smoothAmount;
    juce::SmoothedValue<float> smoothBloom;

    float fastPower = 0.0f, slowPower = 0.0f;
    float fastCoeff = 0.0f, slowRiseCoeff = 0.0f, slowFallCoeff = 0.0f, pullCoeff = 0.0f, glideCoeff = 0.0f;
    std::array<float, bandCount> bloomGain{}, bloomGlide{}, swellCoeff{};
};
} // namespace ondrel::formula
