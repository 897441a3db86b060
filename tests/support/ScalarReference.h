// SPDX-License-Identifier: GPL-3.0-or-later
// The whole signal path written the plain way: one sample, one channel, one voice at a
// time, with the framework's Linkwitz-Riley filters and no vector code. The engine's fast
// path must render what this renders, to float rounding. Keep it obviously correct
// rather than quick. Its sines are the engine's polynomial phasors, turned per voice as
// the engine turns them; FormulaReference.h takes every sine from the standard library.
#pragma once

#include "dsp/simd/Simd.h"
#include "parameters/Parameters.h"
#include "support/ReferenceVoicings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ondrel::reference
{
/** A point on a cycle as sin and cos of 2 pi phase (the engine's, whose accuracy has its
    own test). */
struct Phasor
{
    float s, c;

    // The phase is counted in cycles, not radians: 0.25 gives s near 1 and c near 0.
    static Phasor at (float phase)
    {
        Phasor p;
        simd::sinCosCycles (phase, p.s, p.c);
        return p;
    }

    /** This point turned on by the angle of `by`: sin and cos of the sum of the angles. */
    Phasor turned (Phasor by) const { return {s * by.c + c * by.s, c * by.c - s * by.s}; }
};

/** sin (2 pi (phase + v / N)): voice v of N on a cycle whose phasor is `p`. */
inline float voiceMovement (Phasor p, int v, int N)
{
    // With N = 4 and v = 1 the turn is pi / 2, whose cos is near 0 and sin near 1, so the result
    // is close to p.c, the sine a quarter cycle on. The angle is worked out in double and narrowed
    // to float just before the products.
    const double turn = 2.0 * juce::MathConstants<double>::pi * v / N;
    return p.s * (float)std::cos (turn) + p.c * (float)std::sin (turn);
}

// Call prepare before process: it sizes the delay lines, sets the filter types and seeds the
// drifts. process then walks the block sample by sample through the crossover, the delay lines and
// the voices, and keeps its state in the members from one block to the next.
class ScalarChorus
{
public:
    // Jumps to the given settings without a ramp: the smoothers and the split glide start on their
    // targets. Calling it again clears the filters, lines and phases and restarts the drifts from
    // the same seeds, so a run can be repeated.
    void prepare (double sampleRate, int totalInputs, int totalOutputs, const Settings& s)
    {
        fs = (float)sampleRate;
        totalIn = totalInputs;
        totalOut = totalOutputs;
        settings = s;

        // Crossover.
        const juce::dsp::ProcessSpec spec{sampleRate, 512, 2};
        for (auto* f : filters())
        {
            f->prepare (spec);
            f->reset();
        }
        // These three are read through the two-output processSample, which gives the low and high
        // halves together.
        for (auto* f : {&split1, &split2, &split3})
            f->setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
        for (auto* f : {&lowAllpass2, &lowAllpass3, &bodyAllpass3})
            f->setType (juce::dsp::LinkwitzRileyFilterType::allpass);
        // The splits move once per 16 samples, so the 30 ms time constant is taken over 16 samples
        // at a time. At 48 kHz that is 1 - exp (-16 / 1440), about 0.011 per step.
        glideCoefficient = (float)(1.0 - std::exp (-16.0 / (0.03f * sampleRate)));
        for (size_t k = 0; k < 3; ++k)
            glideCurrent[k] = glideTarget[k] = s.splits[k];
        splitTick = 0;
        // The cutoffs must be set here: splitStep writes them only after a glide has moved, and at
        // this point current equals target.
        applyCutoffs();

        // Voices.
        ms = fs / 1000.0f;
        // At 48 kHz 40 ms is 1920 samples, maxDelay is 1916 and the buffer grows to 2048. The
        // slack leaves room for the cubic read's neighbours on both sides of the read point.
        const float lineSamples = std::ceil (fs * 40.0f / 1000.0f);
        maxDelay = lineSamples - 4.0f;
        // The size has to be a power of two so that size - 1 works as a bit mask for wrapping the
        // positions.
        int size = 1;
        while (size < (int)lineSamples + 8)
            size <<= 1;
        const float driftCoeff = 1.0f - std::exp (-1.0f / (0.4f * fs));
        for (int b = 0; b < bandCount; ++b)
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& line = lines[(size_t)(2 * b + ch)];
                line.buffer.assign ((size_t)size, 0.0f);
                line.mask = size - 1;
                line.writePos = 0;
                for (int v = 0; v < driftsPerChannel; ++v)
                {
                    auto& d = drifts[(size_t)(8 * b + 4 * ch + v)];
                    // Every band, channel and voice gets its own fixed seed: band 1, channel 1,
                    // voice 2 has 1000 + 97 + 31 + 14 = 1142. The first number drawn sets the
                    // period, the later ones the targets, so the order of the draws matters.
                    d.rng.setSeed (1000 + 97 * b + 31 * ch + 7 * v);
                    // Between 0.35 and 0.65 s, which is 16800 to 31200 samples at 48 kHz.
                    d.period = (int)((0.35f + 0.3f * d.rng.nextFloat()) * fs);
                    d.coeff = driftCoeff;
                    // Zero makes the voice draw a target on its first rendered sample.
                    d.countdown = 0;
                    d.current = 0.0f;
                    d.target = 0.0f;
                }
            }
        bandLfo.fill (0.0f);
        shimmerPhase.fill (0.0f);
        masterPhase = 0.0f;

        // Smoothed parameters.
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
        start (smoothOutput, 0.05, params::outputGain (s.outputDb));
        for (size_t b = 0; b < bandCount; ++b)
            start (smoothAmount[b], 0.05, s.amounts[b]);
        // Bloom switched off is bloom at amount 0, so the switch fades over 0.1 s like a change of
        // the amount.
        start (smoothBloom, 0.1, s.bloomOn ? s.bloom : 0.0f);

        // Bloom.
        const auto onePole = [this] (float seconds) { return 1.0f - std::exp (-1.0f / (seconds * fs)); };
        fastPower = slowPower = 0.0f;
        fastCoeff = onePole (0.008f);
        // The slow average rises over 0.25 s but falls over 0.06 s. It lags behind an onset, which
        // opens the gap bloomStep measures, and catches up soon after the sound drops.
        slowRiseCoeff = onePole (0.25f);
        slowFallCoeff = onePole (0.06f);
        pullCoeff = onePole (0.012f);
        glideCoeff = onePole (0.15f);
        // From the lowest band to the highest: the higher the band, the sooner it swells back
        // after an onset.
        const float swellSeconds[] = {1.4f, 1.0f, 0.65f, 0.4f};
        for (size_t b = 0; b < bandCount; ++b)
        {
            bloomGain[b] = bloomGlide[b] = 1.0f;
            swellCoeff[b] = onePole (swellSeconds[b]);
        }
    }

    /** New parameter values, read at the start of the next block. */
    void setSettings (const Settings& s) { settings = s; }

    /** One block, in place; channels as the processor would see them. */
    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::ScopedNoDenormals noDenormals;
        const int n = buffer.getNumSamples();
        // With a mono input only channel 0 holds the signal, so channel 1 is overwritten with it
        // before anything is read.
        if (totalIn == 1 && totalOut == 2)
            buffer.copyFrom (1, 0, buffer, 0, 0, n);
        const int nch = std::min ({totalOut, 2, buffer.getNumChannels()});

        for (size_t k = 0; k < 3; ++k)
            glideTarget[k] = settings.splits[k];
        for (int b = 0; b < bandCount; ++b)
        {
            // A spread of 0 makes every ratio 1, so the bands share one rate; 0.5 gives the
            // voicing's own ratio and 1 its square. Divided by fs, the result is in cycles per
            // sample.
            inc[(size_t)b] = settings.rate * std::pow (bandVoicings[(size_t)b].rateRatio, 2.0f * settings.spread) / fs;
            shimmerInc[(size_t)b] = bandVoicings[(size_t)b].shimmerHz / fs;
        }
        masterInc = settings.rate / fs;
        // The pull towards the master phase is 0.0004 at spread 0, half that at 0.025 and gone
        // from 0.05 up, where the bands run freely.
        pull = std::max (1.0f - 20.0f * settings.spread, 0.0f) * 0.0004f;
        smoothDepth.setTargetValue (settings.depth);
        smoothWidth.setTargetValue (settings.width);
        smoothMix.setTargetValue (settings.mix);
        smoothSwirl.setTargetValue (settings.swirl);
        smoothLush.setTargetValue (settings.lush);
        smoothOutput.setTargetValue (params::outputGain (settings.outputDb));
        smoothBloom.setTargetValue (settings.bloomOn ? settings.bloom : 0.0f);
        for (size_t b = 0; b < bandCount; ++b)
            smoothAmount[b].setTargetValue (settings.amounts[b]);

        // With one channel both pointers lead to channel 0, so reading dry[1] below stays valid.
        float* io[2] = {buffer.getWritePointer (0), buffer.getWritePointer (nch >= 2 ? 1 : 0)};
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
            float in[2];
            // One NaN or infinity would stay in the recursive filters and the bloom averages for
            // good, so the wet path takes 0 in its place.
            for (int ch = 0; ch < 2; ++ch)
                in[ch] = std::isfinite (dry[ch]) ? dry[ch] : 0.0f;
            // One detector hears the mean of both channels, so bloom moves left and right
            // together.
            bloomStep (nch >= 2 ? 0.5f * (in[0] + in[1]) : in[0]);

            float bands[2][bandCount];
            for (int ch = 0; ch < nch; ++ch)
                split (ch, in[ch], bands[ch]);
            // The lowest band is made mono after the split. Both of its lines then hold the same
            // samples, and renderBand can read just one of them.
            if (nch > 1)
                bands[0][0] = bands[1][0] = 0.5f * (bands[0][0] + bands[1][0]);

            // Bands whose amount is zero are written too, so their history is there when the
            // amount comes up. After the write, writePos stands one past the newest sample, which
            // readCubic relies on.
            for (int b = 0; b < bandCount; ++b)
                for (int ch = 0; ch < nch; ++ch)
                {
                    auto& line = lines[(size_t)(2 * b + ch)];
                    line.buffer[(size_t)line.writePos] = bands[ch][b];
                    line.writePos = (line.writePos + 1) & line.mask;
                }
            advancePhases();

            float wet[2] = {0.0f, 0.0f};
            for (int b = 0; b < bandCount; ++b)
            {
                // The smoother must step before the test, or a band at zero could never fade in. A
                // skipped band does not advance its drifts.
                const float amt = smoothAmount[(size_t)b].getNextValue();
                if (amt <= 0.00001f)
                    continue;
                // At B = 1 a bloomGain of 0.2 gives 1 - 0.5 * 0.8 = 0.6. The level is at most
                // halved, and the depth falls to 0.55 at the lowest.
                const float gainBloom = 1.0f - 0.5f * B * (1.0f - bloomGain[(size_t)b]);
                const float depthBloom = 1.0f - 0.45f * B * (1.0f - bloomGlide[(size_t)b]);
                renderBand (b, amt, D, W, L, S, gainBloom, depthBloom, nch, wet);
            }

            // At M = 0 the wet gain is 0 and the dry gain 1, at 0.5 they are 0.75 and 1, and at 1
            // they are 0.75 and 0.7. The wet part rises over the lower half, the dry part yields
            // over the upper.
            const float wetGain = 0.75f * std::min (2.0f * M, 1.0f);
            const float dryGain = M <= 0.5f ? 1.0f : 1.0f - 0.6f * (M - 0.5f);
            for (int ch = 0; ch < nch; ++ch)
                io[ch][i] = (wetGain * wet[ch] + dryGain * dry[ch]) * G;
        }
    }

private:
    struct Line
    {
        std::vector<float> buffer;
        int mask = 0, writePos = 0;
    };

    // A slow random wander: a new target in -1..1 every `period` samples, followed by a one-pole
    // smoother.
    struct Drift
    {
        juce::Random rng;
        int period = 1, countdown = 0;
        float coeff = 0.0f, current = 0.0f, target = 0.0f;
    };

    std::array<juce::dsp::LinkwitzRileyFilter<float>*, 6> filters()
    {
        return {&split1, &split2, &split3, &lowAllpass2, &lowAllpass3, &bodyAllpass3};
    }

    // Keeps the splits in order and below 0.45 of the sample rate, each at least 1.5 times the one
    // before. Splits of 1000, 1200 and 1500 Hz become 1000, 1500 and 2250. Each allpass must get
    // the cutoff of the split it stands in for.
    void applyCutoffs()
    {
        const float top = 0.45f * fs;
        const auto& u = glideCurrent;
        const float f1 = u[0] < 20.0f ? 20.0f : std::min (u[0], 0.25f * top);
        const float f2 = u[1] < 1.5f * f1 ? 1.5f * f1 : std::min (u[1], 0.5f * top);
        const float f3 = u[2] < 1.5f * f2 ? 1.5f * f2 : std::min (u[2], top);
        split1.setCutoffFrequency (f1);
        split2.setCutoffFrequency (f2);
        lowAllpass2.setCutoffFrequency (f2);
        split3.setCutoffFrequency (f3);
        lowAllpass3.setCutoffFrequency (f3);
        bodyAllpass3.setCutoffFrequency (f3);
    }

    void splitStep()
    {
        // The first 15 calls return and the 16th does the work, so the cutoffs change at most once
        // in 16 samples.
        if (splitTick++ < 15)
            return;
        splitTick = 0;
        bool moved = false;
        for (size_t k = 0; k < 3; ++k)
            if (glideCurrent[k] != glideTarget[k])
            {
                moved = true;
                glideCurrent[k] += (glideTarget[k] - glideCurrent[k]) * glideCoefficient;
                // The last hundredth of a hertz is jumped: an exponential approach would otherwise
                // go on rewriting the filters.
                if (std::abs (glideTarget[k] - glideCurrent[k]) < 0.01f)
                    glideCurrent[k] = glideTarget[k];
            }
        if (moved)
            applyCutoffs();
    }

    void split (int ch, float x, float* bands)
    {
        float low1, high1, low2, high2, low3, high3;
        split1.processSample (ch, x, low1, high1);
        split2.processSample (ch, high1, low2, high2);
        split3.processSample (ch, high2, low3, high3);
        // The low band skips the second and third splits and the body band the third. The
        // allpasses give them the phase shift of those splits, so that the four bands add up
        // without notches at the crossovers.
        bands[0] = lowAllpass3.processSample (ch, lowAllpass2.processSample (ch, low1));
        bands[1] = bodyAllpass3.processSample (ch, low2);
        bands[2] = low3;
        bands[3] = high3;
    }

    void bloomStep (float x)
    {
        const float p = x * x;
        fastPower += (p - fastPower) * fastCoeff;
        slowPower += (fastPower - slowPower) * (fastPower > slowPower ? slowRiseCoeff : slowFallCoeff);
        float a = 0.0f;
        // Below this power the ratio would be led by noise, so near silence counts as no onset.
        if (fastPower > 1e-9f)
        {
            // The factor is 10, not 20, because these are powers. A lead of 1.5 dB or less gives
            // 0, 4.5 dB gives 0.5, and 7.5 dB or more gives 1.
            const float ratioDb = 10.0f * std::log10 ((fastPower + 1e-12f) / (slowPower + 1e-12f));
            a = std::min (std::max ((ratioDb - 1.5f) / 6.0f, 0.0f), 1.0f);
        }
        for (size_t b = 0; b < bandCount; ++b)
        {
            // The gain first recovers towards 1, then an onset pulls it down. bloomGlide follows
            // it more slowly and drives the modulation depth, so the delay times do not jump with
            // the level.
            bloomGain[b] = (bloomGain[b] + (1.0f - bloomGain[b]) * swellCoeff[b]) * (1.0f - a * pullCoeff);
            bloomGlide[b] += (bloomGain[b] - bloomGlide[b]) * glideCoeff;
        }
    }

    static float wrap (float x) { return x - std::floor (x); }

    void advancePhases()
    {
        masterPhase = wrap (masterPhase + masterInc);
        for (size_t b = 0; b < bandCount; ++b)
        {
            float d = masterPhase - bandLfo[b];
            // Brings the difference into -0.5..0.5 so the pull takes the shorter way round: master
            // 0.1 and band 0.9 differ by -0.8, which becomes 0.2.
            d -= std::floor (d + 0.5f);
            bandLfo[b] = wrap (bandLfo[b] + (inc[b] + pull * d));
        }
        for (size_t b = 0; b < bandCount; ++b)
            shimmerPhase[b] = wrap (shimmerPhase[b] + shimmerInc[b]);
    }

    // A delay of 0 is the newest sample. The read takes one sample before the point and two after,
    // so at a delay of 2 the furthest is the newest one; a delay under 1 would reach a slot not
    // yet written.
    static float readCubic (const Line& line, float delay)
    {
        const float p = (float)(line.writePos - 1) - delay;
        // The position can be negative near the start of the buffer, where a cast alone would
        // round towards zero: -2.5 must become -3. The mask then wraps it to the end.
        const float fi = std::floor (p);
        const int i = (int)fi;
        const float f = p - fi;
        const auto& buf = line.buffer;
        const float ym1 = buf[(size_t)((i - 1) & line.mask)];
        const float y0 = buf[(size_t)(i & line.mask)];
        const float y1 = buf[(size_t)((i + 1) & line.mask)];
        const float y2 = buf[(size_t)((i + 2) & line.mask)];
        // A Catmull-Rom curve: f = 0 gives y0 and f near 1 approaches y1, because c1 + c2 + c3 =
        // y1 - y0.
        const float c1 = 0.5f * (y1 - ym1);
        const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
        return y0 + f * (c1 + f * (c2 + f * c3));
    }

    // Adds one band to `wet`. It also steps the drifts, so it must run no more than once per band
    // and sample.
    void renderBand (int b, float amt, float D, float W, float L, float S, float gainBloom, float depthBloom, int nch,
                     float (&wet)[2])
    {
        const auto& V = bandVoicings[(size_t)b];
        const int N = V.voices;
        const float depthScale = std::min (2.0f * D, 1.0f);
        // The sweep is capped at 8 ms before bloom reduces it. A depthMs of 3 at D = 1 gives 6 ms,
        // 288 samples at 48 kHz.
        const float modDepth = std::min (2.0f * D * V.depthMs * ms, 8.0f * ms) * depthBloom;
        const float driftDepth = V.driftMs * ms * (1.0f + 2.0f * L) * depthScale * depthBloom;
        const float voiceSpread = V.spreadMs * ms * L;
        const float shimmerDepth = V.shimmerMs * ms * L * depthScale * depthBloom;
        const float panSpread = W * V.stereo * (0.35f + 0.65f * L);
        // With D and L at 0 the voices coincide and add up in phase, so the sum is divided by N.
        // Once 4 D + L reaches 1 they are spread apart and get make-up gain: for N = 4, 1.85 / 4 =
        // 0.4625 instead of 0.25.
        const float gain = amt *
                           (1.0f + 0.85f * (std::sqrt ((float)N) - 1.0f) * juce::jlimit (0.0f, 1.0f, 4.0f * D + L)) *
                           gainBloom / (float)N;
        const float phaseBase = bandLfo[(size_t)b] - 0.25f * (float)b * S;
        const bool isLow = b == 0;

        for (int ch = 0; ch < (isLow ? 1 : nch); ++ch)
        {
            const auto& line = lines[(size_t)(2 * b + ch)];
            const float channelOffset = 0.5f * (float)ch * W * V.stereo;
            const float side = ch == 0 ? -1.0f : 1.0f;
            float sum = 0.0f;
            for (int v = 0; v < N; ++v)
            {
                // Seats are the pans rotated by half the voices, so delay order and stereo order
                // differ: for N = 4 the seats are 0.33, 1, -1, -0.33 and the pans -1, -0.33, 0.33,
                // 1. N must be at least 2.
                const float seat = 2.0f * (float)((v + N / 2) % N) / (float)(N - 1) - 1.0f;
                const float pan = 2.0f * (float)v / (float)(N - 1) - 1.0f;
                // Channel 1's movement phasor is channel 0's turned by the channel offset.
                const auto movement =
                    ch == 0 ? Phasor::at (phaseBase) : Phasor::at (phaseBase).turned (Phasor::at (channelOffset));
                const float lfo = voiceMovement (movement, v, N);
                // Half a cycle on, channel 1's shimmer is channel 0's negated.
                const float shimmerUp = voiceMovement (Phasor::at (shimmerPhase[(size_t)b]), v, N);
                const float shimmer = ch == 0 ? shimmerUp : -shimmerUp;

                auto& d = drifts[(size_t)(8 * b + 4 * ch + v)];
                // The test sees the count before the decrement: set to P, it reaches 1 on the Pth
                // sample after, so a target lasts P samples.
                if (d.countdown-- < 2)
                {
                    d.countdown = d.period;
                    d.target = 2.0f * d.rng.nextFloat() - 1.0f;
                }
                d.current += (d.target - d.current) * d.coeff;

                float delay =
                    14.0f * ms + voiceSpread * seat + modDepth * lfo + shimmerDepth * shimmer + driftDepth * d.current;
                // The bounds keep the four points of readCubic on samples the line still holds.
                delay = delay < 2.0f ? 2.0f : std::min (delay, maxDelay);
                // With panSpread 0.5 the voice at pan -1 weighs 1.5 on the left and 0.5 on the
                // right.
                const float weight = isLow ? 1.0f : 1.0f + pan * side * panSpread;
                sum += weight * readCubic (line, delay);
            }
            if (isLow)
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
    float fs = 48000.0f;
    int totalIn = 2, totalOut = 2;

    juce::dsp::LinkwitzRileyFilter<float> split1, split2, split3, lowAllpass2, lowAllpass3, bodyAllpass3;
    std::array<float, 3> glideCurrent{}, glideTarget{};
    float glideCoefficient = 1.0f;
    int splitTick = 0;

    // Indexed 2 * band + channel.
    std::array<Line, 8> lines;
    // Indexed 8 * band + 4 * channel + voice, so a channel has room for four voices.
    std::array<Drift, 32> drifts;
    // Phases are in cycles, kept in 0..1; the increments are cycles per sample.
    std::array<float, bandCount> bandLfo{}, shimmerPhase{}, inc{}, shimmerInc{};
    // ms is the number of samples in a millisecond.
    float masterPhase = 0.0f, masterInc = 0.0f, pull = 0.0f, maxDelay = 0.0f, ms = 48.0f;

    juce::SmoothedValue<float> smoothDepth, smoothWidth, smoothMix, smoothOutput, smoothSwirl, smoothLush;
    std::array<juce::SmoothedValue<float>, bandCount> smoothAmount;
    juce::SmoothedValue<float> smoothBloom;

    float fastPower = 0.0f, slowPower = 0.0f;
    float fastCoeff = 0.0f, slowRiseCoeff = 0.0f, slowFallCoeff = 0.0f, pullCoeff = 0.0f, glideCoeff = 0.0f;
    std::array<float, bandCount> bloomGain{}, bloomGlide{}, swellCoeff{};
};
} // namespace ondrel::reference
