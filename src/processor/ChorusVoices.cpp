#include "processor/ChorusVoices.h"

#include <cmath>

namespace ondrel
{
namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr float driftTimeSeconds = 0.4f;
    constexpr float maxModDepthMs = 8.0f;
    constexpr float lockstepPull = 0.0004f; // phase pull toward the master at spread 0

    float wrap (float phase) noexcept { return phase - std::floor (phase); }

    int nextPowerOfTwoAtLeast (int n) noexcept
    {
        int size = 1;
        while (size < n)
            size <<= 1;
        return size;
    }
} // namespace

void ChorusVoices::prepare (float fs)
{
    sampleRate = fs;
    msToSamples = fs / 1000.0f;
    const float lineSamples = std::ceil (fs * lineLengthMs / 1000.0f);
    maxDelay = lineSamples - 4.0f;
    const int size = nextPowerOfTwoAtLeast ((int) lineSamples + 8);
    const float driftCoeff = 1.0f - std::exp (-1.0f / (driftTimeSeconds * fs));

    for (int b = 0; b < numBands; ++b)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& line = lines[(size_t) (2 * b + ch)];
            line.buffer.assign ((size_t) size, 0.0f);
            line.mask = size - 1;
            line.writePos = 0;

            for (int v = 0; v < maxVoices; ++v)
            {
                auto& d = drifts[(size_t) (8 * b + 4 * ch + v)];
                d.rng.setSeed (1000 + 97 * b + 31 * ch + 7 * v);
                d.period = (int) ((0.35f + 0.3f * d.rng.nextFloat()) * fs);
                d.coeff = driftCoeff;
                d.countdown = 0;
                d.current = 0.0f;
                d.target = 0.0f;
            }
        }

    bandLfo.fill (0.0f);
    shimmerPhase.fill (0.0f);
    masterPhase = 0.0f;
}

void ChorusVoices::setRate (float rate, float spread) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        const auto& v = voicings[(size_t) b];
        inc[(size_t) b] = rate * std::pow (v.rateRatio, 2.0f * spread) / sampleRate;
        shimmerInc[(size_t) b] = v.shimmerHz / sampleRate;
    }
    masterInc = rate / sampleRate;
    pull = std::max (1.0f - 20.0f * spread, 0.0f) * lockstepPull;
}

void ChorusVoices::advancePhases() noexcept
{
    masterPhase = wrap (masterPhase + masterInc);
    for (size_t b = 0; b < numBands; ++b)
    {
        float d = masterPhase - bandLfo[b];
        d -= std::floor (d + 0.5f);
        bandLfo[b] = wrap (bandLfo[b] + inc[b] + pull * d);
    }
    for (size_t b = 0; b < numBands; ++b)
        shimmerPhase[b] = wrap (shimmerPhase[b] + shimmerInc[b]);
}

float ChorusVoices::readCubic (const DelayLine& line, float delay) noexcept
{
    const float newest = (float) (line.writePos - 1);
    const float p = newest - delay;
    const float fi = std::floor (p);
    const int i = (int) fi;
    const float f = p - fi;
    const auto* buf = line.buffer.data();
    const float ym1 = buf[(i - 1) & line.mask];
    const float y0 = buf[i & line.mask];
    const float y1 = buf[(i + 1) & line.mask];
    const float y2 = buf[(i + 2) & line.mask];
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
    return y0 + f * (c1 + f * (c2 + f * c3));
}

void ChorusVoices::renderBand (int b, float amt, const VoiceControls& c, float gainBloom, float depthBloom, int nch,
                               int totalOut, float (&wet)[numChannels]) noexcept
{
    const auto& V = voicings[(size_t) b];
    const int N = V.voices;
    const float D = c.depth, W = c.width, L = c.lush, S = c.swirl;
    const float ms = msToSamples;
    const float depthScale = std::min (2.0f * D, 1.0f);

    const float modDepth = std::min (2.0f * D * V.depthMs * ms, maxModDepthMs * ms) * depthBloom;
    const float driftDepth = V.driftMs * ms * (1.0f + 2.0f * L) * depthScale * depthBloom;
    const float voiceSpread = V.spreadMs * ms * L;
    const float shimmerDepth = V.shimmerMs * ms * L * depthScale * depthBloom;
    const float panSpread = W * V.stereo * (0.35f + 0.65f * L);
    const float gain = amt * (1.0f + 0.85f * (std::sqrt ((float) N) - 1.0f) * juce::jlimit (0.0f, 1.0f, 4.0f * D + L))
                       * gainBloom / (float) N;
    const float phaseBase = bandLfo[(size_t) b] - 0.25f * (float) b * S;
    const float baseDelay = baseDelayMs * ms;

    const bool isLow = b == 0;
    const int channels = isLow ? 1 : nch;

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto& line = lines[(size_t) (2 * b + ch)];
        const float channelOffset = 0.5f * (float) ch * W * V.stereo;
        const float side = ch == 0 ? -1.0f : 1.0f;
        float sum = 0.0f;

        for (int v = 0; v < N; ++v)
        {
            const float seat = N > 1 ? 2.0f * (float) ((v + N / 2) % N) / (float) (N - 1) - 1.0f : 0.0f;
            const float pan = N > 1 ? 2.0f * (float) v / (float) (N - 1) - 1.0f : 0.0f;
            const float lfo = std::sin (twoPi * (phaseBase + (float) v / (float) N + channelOffset));
            const float shimmer = std::sin (twoPi * (shimmerPhase[(size_t) b] + (float) v / (float) N + 0.5f * (float) ch));
            const float drift = drifts[(size_t) (8 * b + 4 * ch + v)].next();

            float delay = baseDelay + voiceSpread * seat + modDepth * lfo + shimmerDepth * shimmer + driftDepth * drift;
            delay = delay < minDelaySamples ? minDelaySamples : std::min (delay, maxDelay);

            const float y = readCubic (line, delay);
            const float weight = isLow ? 1.0f : 1.0f + pan * side * panSpread;
            sum += weight * y;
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

float ChorusVoices::publishedBandPhase (int b, float swirlRaw) const noexcept
{
    return wrap (bandLfo[(size_t) b] - 0.25f * (float) b * swirlRaw);
}
} // namespace ondrel
