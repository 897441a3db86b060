// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/ChorusEngine.h"

#include "dsp/LastSound.h"
#include "dsp/SteadyFront.h"
#include "dsp/simd/Inline.h"

#include <algorithm>

namespace ondrel
{
namespace
{
    int smallestPowerOfTwoAbove (int n)
    {
        int size = 1;
        while (size <= n)
            size <<= 1;
        return size;
    }
} // namespace

ChorusEngine::ChorusEngine (const params::ParameterRefs& parameters) : raw (parameters) {}

ChorusEngine::~ChorusEngine() = default;

std::array<float, 3> ChorusEngine::currentSplits() const noexcept
{
    return {raw.load (Param::split1), raw.load (Param::split2), raw.load (Param::split3)};
}

float ChorusEngine::bloomTarget() const noexcept
{
    return raw.load (Param::bloomOn) > 0.5f ? raw.load (Param::bloom) : 0.0f;
}

void ChorusEngine::prepare (double sampleRate, int samplesPerBlock)
{
    maxBlock = std::max (samplesPerBlock, 1);

    ringMask = smallestPowerOfTwoAbove (maxBlock + 1) - 1;
    for (auto& ring : dryRing)
        ring.assign ((size_t)ringMask + 1, 0.0f);

    if (dryBuffer.getNumChannels() != 2 || dryBuffer.getNumSamples() != maxBlock)
        dryBuffer.setSize (2, maxBlock);

    ringPos = 0;
    bypassStep = 1.0f / (float)std::max (juce::roundToInt (bypassFadeSeconds * sampleRate), 1);
    bypassMix = bypassTarget;
    currentSampleRate = (float)sampleRate;

    preparedRate = sampleRate;
    voices.prepare (currentSampleRate, simdPathFromEnvironment());
    song.reset(); // the fresh movement lands on the song's place at the next playing block
    restartSignalPath();
    // The fresh path is as clean as after any stretch of silence; the first block that
    // finds the transport playing may restart it again, to the same state.
    silentSamples = voices.lineSize();
    wasPlaying = false;
}

void ChorusEngine::restartSignalPath() noexcept
{
    const double sampleRate = preparedRate;
    crossover.prepare (sampleRate, currentSplits());
    crossover.setSimdPath (voices.simdPath());
    steadyOnAvx2 = voices.simdPath() == SimdPath::avx2;
    voices.reset();

    const auto start = [sampleRate] (juce::SmoothedValue<float>& s, double seconds, float value)
    {
        s.reset (sampleRate, seconds);
        s.setCurrentAndTargetValue (value);
    };
    start (smoothLush, smoothingSeconds, raw.load (Param::lush));
    start (smoothDepth, smoothingSeconds, raw.load (Param::depth));
    start (smoothWidth, smoothingSeconds, raw.load (Param::width));
    start (smoothMix, smoothingSeconds, raw.load (Param::mix));
    start (smoothSwirl, smoothingSeconds, raw.load (Param::swirl));
    start (smoothOutput, smoothingSeconds, params::outputGain (raw.load (Param::output)));
    for (size_t b = 0; b < smoothAmount.size(); ++b)
        start (smoothAmount[b], smoothingSeconds, amount (b));
    outputStage.chorusLevelState = 0.0f;
    start (smoothBloom, bloomSmoothingSeconds, bloomTarget());

    bloom.prepare (currentSampleRate);
}

bool ChorusEngine::transportStarts (const HostPosition& position) noexcept
{
    // A block without position news (some hosts send it only when something changes)
    // keeps the last known state.
    if (!position.hasValue())
        return false;
    const bool starts = position->getIsPlaying() && !wasPlaying;
    wasPlaying = position->getIsPlaying();
    return starts;
}

void ChorusEngine::countSilence (const juce::AudioBuffer<float>& chunk, int inChannels) noexcept
{
    const int len = chunk.getNumSamples();
    int lastSound = -1;
    for (int ch = 0; ch < std::min (inChannels, chunk.getNumChannels()); ++ch)
        lastSound = lastSoundAbove (chunk.getReadPointer (ch), len, lastSound);
    silentSamples = lastSound < 0 ? std::min (silentSamples + len, voices.lineSize()) : len - 1 - lastSound;
}

bool ChorusEngine::linesHaveFadedOut() const noexcept
{
    // After the input falls silent the crossover's tail still flows into the lines, for
    // longer the lower the lowest split: a restart waits until all the lines hold, and so
    // all the voices could still read, is below hearing.
    constexpr float inaudible = 1.0e-6f; // -120 dBFS
    return voices.linesBelow (inaudible);
}

void ChorusEngine::process (juce::AudioBuffer<float>& buffer, bool bypassed, const Channels& channels,
                            const HostPosition& position, int latencySamples)
{
    const int inChannels = channels.mainIn;
    const int outChannels = channels.mainOut;
    bypassTarget = bypassed ? 0.0f : 1.0f;

    const int n = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    // Our dry-history offset: the reported latency (none), limited to what the ring holds.
    const int latencyOffset = std::min (latencySamples, ringMask - maxBlock);
    // The host's position, asked once a block: the song's place and the transport's start.
    readSongPosition (position);

    // A transport start after silence longer than every line begins from the prepared
    // state, so each export or bounce from the same place gives the same audio whatever
    // ran before. While sound still rings in the lines a restart would click: none then.
    if (transportStarts (position) && silentSamples >= voices.lineSize() && linesHaveFadedOut())
        restartSignalPath();

    for (int start = 0; start < n;)
    {
        const int len = std::min (n - start, maxBlock);
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), bufferChannels, start, len);
        start += len;

        countSilence (chunk, inChannels);

        const int t = std::min (outChannels, bufferChannels);
        if (t < 1)
        {
            processChunk (chunk, channels);
            continue;
        }

        const int nDry = std::min (t, 2);
        const int s = std::min ({inChannels, bufferChannels, 2});
        if (bypassMix == bypassTarget && bypassMix == 1.0f)
        {
            // Nothing fades and the output is the processed signal as it stands: the dry
            // history only takes the chunk's input in, straight from the chunk before it is
            // processed, at most two pieces either side of the wrap.
            const int first = std::min (len, ringMask + 1 - ringPos);
            for (int k = 0; k < nDry; ++k)
            {
                auto* ring = dryRing[(size_t)k].data();
                if (inChannels < 1)
                {
                    std::fill (ring + ringPos, ring + ringPos + first, 0.0f);
                    std::fill (ring, ring + (len - first), 0.0f);
                    continue;
                }
                const auto* dry = chunk.getReadPointer (std::min (k, s - 1));
                std::copy (dry, dry + first, ring + ringPos);
                std::copy (dry + first, dry + len, ring);
            }
            ringPos = (ringPos + len) & ringMask;
            processChunk (chunk, channels);
            continue;
        }

        if (inChannels < 1)
        {
            for (int k = 0; k < nDry; ++k)
                dryBuffer.clear (k, 0, len);
        }
        else
        {
            for (int k = 0; k < nDry; ++k)
                dryBuffer.copyFrom (k, 0, chunk, std::min (k, s - 1), 0, len);
        }

        processChunk (chunk, channels);

        const float startMix = bypassMix;
        float mix = startMix;
        int endPos = ringPos;
        for (int k = 0; k < nDry; ++k)
        {
            auto* out = chunk.getWritePointer (k);
            const auto* dry = dryBuffer.getReadPointer (k);
            auto& ring = dryRing[(size_t)k];
            int pos = ringPos;
            mix = startMix;

            for (int i = 0; i < len; ++i)
            {
                ring[(size_t)pos] = dry[i];
                const float d = ring[(size_t)((pos - latencyOffset) & ringMask)];
                pos = (pos + 1) & ringMask;

                if (mix != bypassTarget)
                {
                    mix = mix < bypassTarget ? std::min (mix + bypassStep, bypassTarget)
                                             : std::max (mix - bypassStep, bypassTarget);
                    out[i] = crossfade (d, out[i], mix);
                }
                else if (mix != 1.0f)
                {
                    out[i] = crossfade (d, out[i], mix);
                }
            }
            endPos = pos;
        }
        bypassMix = mix;
        ringPos = endPos;
    }
}

void ChorusEngine::readSongPosition (const HostPosition& position)
{
    // A block without position news keeps the song running on at its tempo.
    if (!position.hasValue())
        return;
    const auto beats = position->getPpqPosition();
    const auto bpm = position->getBpm();
    const auto time = position->getTimeInSamples();
    const juce::int64 samples = time.orFallback (0);
    song.hostNews (position->getIsPlaying(), beats.hasValue() ? &*beats : nullptr, bpm.hasValue() ? &*bpm : nullptr,
                   time.hasValue() ? &samples : nullptr, preparedRate);
}

void ChorusEngine::setMovementRate (int samples) noexcept
{
    const float spread = raw.load (Param::spread);
    if (raw.load (Param::sync) < 0.5f)
        voices.setRate (raw.load (Param::rate), spread);
    else
    {
        // One cycle per note at the song's tempo; while the song plays, the phases follow
        // its position.
        const auto& note = params::syncNoteAt (raw.load (Param::syncNote));
        voices.setRate ((float)params::syncedRateHz (note, song.bpm()), spread);
        if (song.follows())
            voices.followSong (song.beats() / note.beats, song.samples(), song.lands(), samples);
    }
    song.advance (samples, preparedRate);
}

void ChorusEngine::readBlockRateParameters (int samples)
{
    crossover.setTargets (currentSplits());
    setMovementRate (samples);

    smoothDepth.setTargetValue (raw.load (Param::depth));
    smoothWidth.setTargetValue (raw.load (Param::width));
    smoothMix.setTargetValue (raw.load (Param::mix));
    smoothSwirl.setTargetValue (raw.load (Param::swirl));
    smoothLush.setTargetValue (raw.load (Param::lush));
    smoothOutput.setTargetValue (params::outputGain (raw.load (Param::output)));
    smoothBloom.setTargetValue (bloomTarget());
    for (size_t b = 0; b < smoothAmount.size(); ++b)
        smoothAmount[b].setTargetValue (amount (b));
}

void ChorusEngine::processChunk (juce::AudioBuffer<float>& buffer, const Channels& channels)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int totalIn = channels.totalIn;
    const int totalOut = channels.totalOut;

    const int bufferChannels = buffer.getNumChannels();

    if (totalIn == 1 && totalOut == 2 && n >= 1 && bufferChannels >= 2 && !buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    // A buffer with fewer channels than the layout would be a host fault; never write past it.
    const int nch = std::min ({totalOut, 2, bufferChannels});
    if (totalOut == 0 || n == 0 || nch == 0)
        return;

    readBlockRateParameters (n);

    float* const io[2] = {buffer.getWritePointer (0), buffer.getWritePointer (nch >= 2 ? 1 : 0)};
    outputStage.startChunk (nch);

    // Every smoothed parameter as the signal path reads it for one sample.
    struct Smoothed
    {
        VoiceControls c;
        float bloomAmount;
        float amounts[numBands];
    };
    const auto advance = [this] (Smoothed& s, bool step)
    {
        const auto next = [step] (juce::SmoothedValue<float>& v)
        { return step ? v.getNextValue() : v.getCurrentValue(); };
        s.c.depth = next (smoothDepth);
        s.c.width = next (smoothWidth);
        const float mix = next (smoothMix);
        s.c.swirl = next (smoothSwirl);
        s.c.lush = next (smoothLush);
        outputStage.setGains (mix, next (smoothOutput));
        s.bloomAmount = next (smoothBloom);
        for (size_t b = 0; b < smoothAmount.size(); ++b)
            s.amounts[b] = next (smoothAmount[b]);
    };
    // Ramps start only here, at the chunk start: when none runs now, every value holds
    // for the whole chunk.
    const bool ramping =
        smoothDepth.isSmoothing() || smoothWidth.isSmoothing() || smoothMix.isSmoothing() ||
        smoothSwirl.isSmoothing() || smoothLush.isSmoothing() || smoothOutput.isSmoothing() ||
        smoothBloom.isSmoothing() ||
        std::any_of (smoothAmount.begin(), smoothAmount.end(), [] (auto& v) { return v.isSmoothing(); });
    Smoothed s;
    advance (s, false);
    voices.setControls (s.amounts, s.c, nch);

    if (steadyRunsAllowed && !ramping && nch == 2 && crossover.settled() && voices.channelsInStep())
        processSteady (io, n, s.c.swirl, s.bloomAmount);
    else
        for (int i = 0; i < n; ++i)
        {
            crossover.step();
            if (ramping)
                advance (s, true);

            // Both channels of the sample side by side (lanes 0 and 1). A NaN or Inf from
            // upstream would live on for ever in the filter, delay and envelope states; the
            // chorus hears silence instead, while the dry path passes the sample on as it came.
            const auto dry = simd::make (io[0][i], io[1][i], 0.0f, 0.0f);
            const auto in = finiteOrZero (dry);
            bloom.step (nch >= 2 ? 0.5f * (simd::lane0 (in) + simd::lane1 (in)) : simd::lane0 (in));

            float bands[numBands][2]; // per band, per channel; LOW mono in stereo
            crossover.split (in, nch, bands);

            voices.write (bands, nch);
            voices.advancePhases();

            // The voices' controls move only while a ramp runs; Bloom's factors while it acts.
            if (ramping)
                voices.setControls (s.amounts, s.c, nch);
            const BloomFactors* bloomNow = nullptr;
            BloomFactors bloomFactors;
            if (s.bloomAmount != 0.0f)
            {
                bloomFactors = bloom.factors (s.bloomAmount);
                bloomNow = &bloomFactors;
            }
            const auto wet = voices.render (s.c.swirl, bloomNow);

            outputStage.mix (wet, dry, nch, io, i);
        }

    if (totalOut >= 3 && !buffer.hasBeenCleared())
        for (int ch = nch; ch < std::min (totalOut, bufferChannels); ++ch)
            buffer.clear (ch, 0, n);

    // Each value is read on its own, so no order among the stores is needed: plain
    // stores, where ordered ones would wait at every chunk's end for all the chunk's
    // writes to land.
    constexpr auto unordered = std::memory_order_relaxed;
    const float swirlRaw = raw.load (Param::swirl);
    for (int b = 0; b < numBands; ++b)
        published.bandPhase[(size_t)b].store (voices.publishedBandPhase (b, swirlRaw), unordered);
    published.lfoPhase.store (voices.masterPhaseValue(), unordered);
    const float bloomNow = smoothBloom.getCurrentValue();
    for (int b = 0; b < numBands; ++b)
        published.bloomLevel[(size_t)b].store (bloom.level (b, bloomNow), unordered);
    published.chorusLevel.store (outputStage.updateMeter (outputStage.peak(), n, currentSampleRate), unordered);
}

// The steady runs below, once for the x86-64 baseline and once, where the voices run on
// AVX2, for that instruction set: the same operations on every value, in the
// three-operand forms that need no register copies between them.
#if ONDREL_SIMD_AVX2_BUILT && (defined(__GNUC__) || defined(__clang__))
#define ONDREL_STEADY_WIDE 1
#else
#define ONDREL_STEADY_WIDE 0
#endif

ONDREL_ALWAYS_INLINE void ChorusEngine::steadyRuns (float* const (&io)[2], int n, float swirl,
                                                    float bloomAmount) noexcept
{
    // Each stage over the run computes what the sample-by-sample loop computes, in the
    // same order within each stage, so both give the same samples. The input goes on as
    // the loop's `in`: NaN and Inf as silence.
    auto& sc = *steady;
    const bool bloomActs = bloomAmount != 0.0f;
    for (int start = 0; start < n; start += steadyRun)
    {
        const int len = std::min (steadyRun, n - start);
        const float* const x0 = io[0] + start;
        const float* const x1 = io[1] + start;
        crossover.skipSteps (len);
        steadyFront (x0, x1, len, sc.input, bloom, bloomAmount, bloomActs ? sc.bloom : nullptr, voices, sc.phases);
        const float* factors = bloomActs ? sc.bloom : nullptr;
        // Where it can, the voices' kernel runs the crossover in its own loop.
        if (!voices.renderSplitBlock (crossover.eightLaneSections(), sc.input, len, swirl, sc.bands, sc.phases, factors,
                                      sc.wet[0], sc.wet[1]))
        {
            crossover.splitBlock (sc.input, len, sc.bands);
            voices.renderBlock (len, swirl, sc.bands, sc.phases, factors, sc.wet[0], sc.wet[1]);
        }
        outputStage.mixBlock (sc.wet[0], sc.wet[1], io, start, len);
    }
}

void ChorusEngine::processSteady (float* const (&io)[2], int n, float swirl, float bloomAmount) noexcept
{
#if ONDREL_STEADY_WIDE
    if (steadyOnAvx2)
    {
        processSteadyAvx2 (io, n, swirl, bloomAmount);
        return;
    }
#endif
    steadyRuns (io, n, swirl, bloomAmount);
}

#if ONDREL_STEADY_WIDE
// Called only where the voices run on AVX2, which the CPU has then. No fused
// multiply-add: every step rounds as on the baseline.
__attribute__ ((target ("avx2,no-fma"))) void ChorusEngine::processSteadyAvx2 (float* const (&io)[2], int n,
                                                                               float swirl, float bloomAmount) noexcept
{
    steadyRuns (io, n, swirl, bloomAmount);
}
#endif
} // namespace ondrel
