// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/OndrelChorusProcessor.h"

#include "ondrel/BuildInfo.h"
#include "parameters/FactoryPresets.h"
#include "state/SavedState.h"

#include <algorithm>

namespace
{
/** Each lane as it is when finite, 0 when it holds a NaN or an infinity (x - x is 0
    exactly for finite x). */
inline ondrel::simd::F4 finiteOrZero (ondrel::simd::F4 x) noexcept
{
    using namespace ondrel::simd;
    return bitAnd (x, equal (x - x, zero()));
}

int smallestPowerOfTwoAbove (int n)
{
    int size = 1;
    while (size <= n)
        size <<= 1;
    return size;
}
} // namespace

OndrelChorusProcessor::OndrelChorusProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "OndrelChorus", createLayout())
{
    const auto param = [this] (const char* id) { return apvts.getRawParameterValue (id); };
    raw.rate = param (ParamIDs::rate);
    raw.depth = param (ParamIDs::depth);
    raw.spread = param (ParamIDs::spread);
    raw.swirl = param (ParamIDs::swirl);
    raw.width = param (ParamIDs::width);
    raw.lush = param (ParamIDs::lush);
    raw.mix = param (ParamIDs::mix);
    raw.output = param (ParamIDs::output);
    raw.bloom = param (ParamIDs::bloom);
    raw.bloomOn = param (ParamIDs::bloomOn);
    for (size_t k = 0; k < raw.split.size(); ++k)
        raw.split[k] = param (ParamIDs::split[k]);
    for (size_t b = 0; b < raw.amount.size(); ++b)
        raw.amount[b] = param (ParamIDs::amount[b]);
    raw.sync = param (ParamIDs::sync);
    raw.syncNote = param (ParamIDs::syncNote);
}

OndrelChorusProcessor::~OndrelChorusProcessor() = default;

const juce::String OndrelChorusProcessor::getName() const { return ondrel::build::productName; }

bool OndrelChorusProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    if (out == mono || out == stereo)
        if (in == out)
            return true;
    return in == mono && out == stereo;
}

std::array<float, 3> OndrelChorusProcessor::currentSplits() const noexcept
{
    return {raw.split[0]->load(), raw.split[1]->load(), raw.split[2]->load()};
}

float OndrelChorusProcessor::bloomTarget() const noexcept
{
    return raw.bloomOn->load() > 0.5f ? raw.bloom->load() : 0.0f;
}

void OndrelChorusProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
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
    voices.prepare (currentSampleRate, ondrel::simdPathFromEnvironment());
    song.reset(); // the fresh movement lands on the song's place at the next playing block
    restartSignalPath();
    // The fresh path is as clean as after any stretch of silence; the first block that
    // finds the transport playing may restart it again, to the same state.
    silentSamples = voices.lineSize();
    wasPlaying = false;
}

void OndrelChorusProcessor::restartSignalPath() noexcept
{
    const double sampleRate = preparedRate;
    crossover.prepare (sampleRate, currentSplits());
    crossover.setSimdPath (voices.simdPath());
    voices.reset();

    const auto start = [sampleRate] (juce::SmoothedValue<float>& s, double seconds, float value)
    {
        s.reset (sampleRate, seconds);
        s.setCurrentAndTargetValue (value);
    };
    start (smoothLush, smoothingSeconds, raw.lush->load());
    start (smoothDepth, smoothingSeconds, raw.depth->load());
    start (smoothWidth, smoothingSeconds, raw.width->load());
    start (smoothMix, smoothingSeconds, raw.mix->load());
    start (smoothSwirl, smoothingSeconds, raw.swirl->load());
    start (smoothOutput, smoothingSeconds, ondrel::params::outputGain (raw.output->load()));
    for (size_t b = 0; b < smoothAmount.size(); ++b)
        start (smoothAmount[b], smoothingSeconds, raw.amount[b]->load());
    outputStage.chorusLevelState = 0.0f;
    start (smoothBloom, bloomSmoothingSeconds, bloomTarget());

    bloom.prepare (currentSampleRate);
}

bool OndrelChorusProcessor::transportStarts (const HostPosition& position) noexcept
{
    // A block without position news (some hosts send it only when something changes)
    // keeps the last known state.
    if (!position.hasValue())
        return false;
    const bool starts = position->getIsPlaying() && !wasPlaying;
    wasPlaying = position->getIsPlaying();
    return starts;
}

void OndrelChorusProcessor::countSilence (const juce::AudioBuffer<float>& chunk, int inChannels) noexcept
{
    const int len = chunk.getNumSamples();
    int lastSound = -1;
    for (int ch = 0; ch < std::min (inChannels, chunk.getNumChannels()); ++ch)
    {
        const auto* x = chunk.getReadPointer (ch);
        for (int i = len - 1; i > lastSound; --i)
            if (x[i] != 0.0f)
            {
                lastSound = i;
                break;
            }
    }
    silentSamples = lastSound < 0 ? std::min (silentSamples + len, voices.lineSize()) : len - 1 - lastSound;
}

bool OndrelChorusProcessor::linesHaveFadedOut() const noexcept
{
    // After the input falls silent the crossover's tail still flows into the lines, for
    // longer the lower the lowest split: a restart waits until all the lines hold, and so
    // all the voices could still read, is below hearing.
    constexpr float inaudible = 1.0e-6f; // -120 dBFS
    return voices.linesBelow (inaudible);
}

void OndrelChorusProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlockFrame (buffer, 1.0f);
}

void OndrelChorusProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlockFrame (buffer, 0.0f);
}

void OndrelChorusProcessor::runBlockFrame (juce::AudioBuffer<float>& buffer, float target)
{
    const int inChannels = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    const int outChannels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
    bypassTarget = target;

    const int n = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    // Our dry-history offset: the reported latency (none), limited to what the ring holds.
    const int latencyOffset = std::min (getLatencySamples(), ringMask - maxBlock);
    // The host's position, asked once a block: the song's place and the transport's start.
    auto* head = getPlayHead();
    const auto position = head != nullptr ? head->getPosition() : HostPosition{};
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
            process (chunk);
            continue;
        }

        const int nDry = std::min (t, 2);
        if (inChannels < 1)
        {
            for (int k = 0; k < nDry; ++k)
                dryBuffer.clear (k, 0, len);
        }
        else
        {
            const int s = std::min ({inChannels, bufferChannels, 2});
            for (int k = 0; k < nDry; ++k)
                dryBuffer.copyFrom (k, 0, chunk, std::min (k, s - 1), 0, len);
        }

        process (chunk);

        const float startMix = bypassMix;
        if (startMix == bypassTarget && startMix == 1.0f)
        {
            // Nothing fades and the output is the processed signal as it stands: the dry
            // history only takes the chunk in, at most two pieces either side of the wrap.
            const int first = std::min (len, ringMask + 1 - ringPos);
            for (int k = 0; k < nDry; ++k)
            {
                const auto* dry = dryBuffer.getReadPointer (k);
                auto* ring = dryRing[(size_t)k].data();
                std::copy (dry, dry + first, ring + ringPos);
                std::copy (dry + first, dry + len, ring);
            }
            ringPos = (ringPos + len) & ringMask;
            continue;
        }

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

void OndrelChorusProcessor::readSongPosition (const HostPosition& position)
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

void OndrelChorusProcessor::setMovementRate (int samples) noexcept
{
    const float spread = raw.spread->load();
    if (raw.sync->load() < 0.5f)
        voices.setRate (raw.rate->load(), spread);
    else
    {
        // One cycle per note at the song's tempo; while the song plays, the phases follow
        // its position.
        const auto& note = ondrel::params::syncNoteAt (raw.syncNote->load());
        voices.setRate ((float)ondrel::params::syncedRateHz (note, song.bpm()), spread);
        if (song.follows())
            voices.followSong (song.beats() / note.beats, song.samples(), song.lands(), samples);
    }
    song.advance (samples, preparedRate);
}

void OndrelChorusProcessor::readBlockRateParameters (int samples)
{
    crossover.setTargets (currentSplits());
    setMovementRate (samples);

    smoothDepth.setTargetValue (raw.depth->load());
    smoothWidth.setTargetValue (raw.width->load());
    smoothMix.setTargetValue (raw.mix->load());
    smoothSwirl.setTargetValue (raw.swirl->load());
    smoothLush.setTargetValue (raw.lush->load());
    smoothOutput.setTargetValue (ondrel::params::outputGain (raw.output->load()));
    smoothBloom.setTargetValue (bloomTarget());
    for (size_t b = 0; b < smoothAmount.size(); ++b)
        smoothAmount[b].setTargetValue (raw.amount[b]->load());
}

void OndrelChorusProcessor::process (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int totalIn = getTotalNumInputChannels();
    const int totalOut = getTotalNumOutputChannels();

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
        ondrel::VoiceControls c;
        float bloomAmount;
        float amounts[ondrel::numBands];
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
            const auto dry = ondrel::simd::make (io[0][i], io[1][i], 0.0f, 0.0f);
            const auto in = finiteOrZero (dry);
            bloom.step (nch >= 2 ? 0.5f * (ondrel::simd::lane0 (in) + ondrel::simd::lane1 (in))
                                 : ondrel::simd::lane0 (in));

            float bands[ondrel::numBands][2]; // per band, per channel; LOW mono in stereo
            crossover.split (in, nch, bands);

            voices.write (bands, nch);
            voices.advancePhases();

            // The voices' controls move only while a ramp runs; Bloom's factors while it acts.
            if (ramping)
                voices.setControls (s.amounts, s.c, nch);
            const ondrel::BloomFactors* bloomNow = nullptr;
            ondrel::BloomFactors bloomFactors;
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

    const float swirlRaw = raw.swirl->load();
    for (int b = 0; b < ondrel::numBands; ++b)
        bandPhase[(size_t)b] = voices.publishedBandPhase (b, swirlRaw);
    lfoPhase = voices.masterPhaseValue();
    const float bloomNow = smoothBloom.getCurrentValue();
    for (int b = 0; b < ondrel::numBands; ++b)
        bloomLevel[(size_t)b] = bloom.level (b, bloomNow);
    chorusLevel = outputStage.updateMeter (outputStage.peak(), n, currentSampleRate);
}

void OndrelChorusProcessor::processSteady (float* const (&io)[2], int n, float swirl, float bloomAmount) noexcept
{
    // Each stage over the run computes what the sample-by-sample loop computes, in the
    // same order within each stage, so both give the same samples. The input goes on as
    // the loop's `in`: NaN and Inf as silence.
    using namespace ondrel::simd;
    auto& sc = *steady;
    const bool bloomActs = bloomAmount != 0.0f;
    for (int start = 0; start < n; start += steadyRun)
    {
        const int len = std::min (steadyRun, n - start);
        const float* const x0 = io[0] + start;
        const float* const x1 = io[1] + start;
        crossover.skipSteps (len);
        // Both channels interleaved, four samples at a time.
        int i = 0;
        for (; i + 4 <= len; i += 4)
        {
            const F4 left = loadUnaligned (x0 + i), right = loadUnaligned (x1 + i);
            store (sc.input + 2 * i, finiteOrZero (shuffle<0, 2, 1, 3> (shuffle<0, 1, 0, 1> (left, right))));
            store (sc.input + 2 * i + 4, finiteOrZero (shuffle<0, 2, 1, 3> (shuffle<2, 3, 2, 3> (left, right))));
        }
        for (; i < len; ++i)
        {
            const F4 both = finiteOrZero (make (x0[i], x1[i], 0.0f, 0.0f));
            sc.input[2 * i] = lane0 (both);
            sc.input[2 * i + 1] = lane1 (both);
        }
        bloom.stepBlock (sc.input, len, bloomAmount, bloomActs ? sc.bloom : nullptr);
        voices.advancePhases (len, sc.phases);
        crossover.splitBlock (sc.input, len, sc.bands);
        voices.renderBlock (len, swirl, sc.bands, sc.phases, bloomActs ? sc.bloom : nullptr, sc.wet[0], sc.wet[1]);
        outputStage.mixBlock (sc.wet[0], sc.wet[1], io, start, len);
    }
}

int OndrelChorusProcessor::getNumPrograms() { return (int)ondrel::presets::factoryPresets.size(); }

const juce::String OndrelChorusProcessor::getProgramName (int index)
{
    if (!juce::isPositiveAndBelow (index, getNumPrograms()))
        return {};
    return ondrel::presets::factoryPresets[(size_t)index].name;
}

void OndrelChorusProcessor::setCurrentProgram (int index)
{
    if (!juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    for (const auto& setting : ondrel::presets::factoryPresets[(size_t)index].settings)
        if (auto* param = apvts.getParameter (setting.id))
            param->setValueNotifyingHost (param->convertTo0to1 (setting.value));
    currentProgram = index;
    ++replacements;
    // Hosts that show the current program, or cache parameter values (VST3), reread them.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

void OndrelChorusProcessor::getStateInformation (juce::MemoryBlock& destData) { ondrel::state::save (apvts, destData); }

void OndrelChorusProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool OndrelChorusProcessor::restoreState (const void* data, int sizeInBytes)
{
    if (!ondrel::state::restore (apvts, data, sizeInBytes))
        return false;
    ++replacements;
    return true;
}
