// SPDX-License-Identifier: GPL-3.0-or-later
// The validation sweep: the built VST3 and LV2 loaded through the framework's hosting and
// driven the way hosts drive them: every common sample rate, block sizes from 1 to 4096,
// each channel layout, harsh signals, automation on every block, bypass switches, and
// release/re-prepare between runs. The output must stay finite and inside the bound the
// gains allow, the state must survive the host's save and restore, and silence must not
// make processing slower.
#include <juce_audio_processors/juce_audio_processors.h>

#include "support/BuiltPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace
{
//==============================================================================
// The output bound, per unit of input peak, from the gains of the signal path.
//
// Each band's chorus is a sum of voices weighted 1 - pan x spread (0..2, adding up to the
// voice count N) times amount x (1 + 0.85 (sqrt N - 1)) / N, so at most
// 1 + 0.85 (sqrt N - 1) times the largest voice. A voice is a Catmull-Rom read of the
// band, which can overshoot the samples it reads by the sum of the absolute weights, 1.25
// at the half-sample point. A band's peak is at most its crossover path's impulse-response
// L1 norm times the input peak; the largest norms over the split ranges at 22.05 to
// 192 kHz are 1.17 (LOW), 2.85 (BODY), 3.31 (MIDS) and 3.58 (AIR). Bloom only lowers
// gains. The chorus is mixed at no more than 0.75 beside the dry signal at no more than 1,
// and the output gain is at most +12 dB. The bypass crossfade mixes two signals under the
// bound and stays under it.
constexpr float ensembleLift = 0.85f; // a band's voice gain rises by this times (sqrt N - 1)
constexpr float voiceOvershoot = 1.25f;
constexpr float bandPeak[] = {1.17f, 2.85f, 3.31f, 3.58f};
constexpr int bandVoices[] = {2, 3, 3, 4};
constexpr float maxWetGain = 0.75f;
constexpr float maxDryGain = 1.0f;
constexpr float maxOutputDb = 12.0f;

float outputBound()
{
    float chorus = 0.0f;
    for (size_t b = 0; b < std::size (bandPeak); ++b)
        chorus += (1.0f + ensembleLift * (std::sqrt ((float)bandVoices[b]) - 1.0f)) * voiceOvershoot * bandPeak[b];
    return (maxDryGain + maxWetGain * chorus) * juce::Decibels::decibelsToGain (maxOutputDb);
}

constexpr float fullScale = 1.0f;
constexpr double tailSeconds = 0.05;        // the plug-in's reported tail
constexpr double segmentSeconds = 0.06;     // each test signal lasts at least a tail
constexpr int minBlocksPerSegment = 3;      // and a few blocks
constexpr int largerBlockEvery = 8;         // LV2: one block beyond the prepared size this often
constexpr int automatedPerBlock = 3;        // parameters moved on every block
constexpr float extremeChance = 0.25f;      // automation that jumps to an end of the range
constexpr float bypassSwitchChance = 0.08f; // per block
constexpr float restoreTolerance = 1.0e-6f; // normalised; skewed ranges round on the way

constexpr double sampleRates[] = {22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
constexpr int blockSizes[] = {1, 7, 64, 512, 4096};

enum class Signal
{
    noise,
    impulses,
    silence,
    dc,
    nonFinite // noise with a NaN and an Inf at its start, finite afterwards
};
constexpr Signal signals[] = {Signal::noise, Signal::impulses,  Signal::silence,
                              Signal::dc,    Signal::nonFinite, Signal::silence};
constexpr double impulseSpacingSeconds = 0.01;
constexpr int infOffset = 3; // samples after the NaN

//==============================================================================
using Host = ondrel::test::BuiltPluginHost;

/** The plug-in's own parameters, without the bypass the host adds and without the VST3's
    program-change parameter: that one picks a factory preset, which then sets all the
    others on the message thread, and the saved state keeps those values, never which
    preset it was. */
std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> params;
    for (auto* param : plugin.getParameters())
        if (param != plugin.getBypassParameter() && param->getName (100) != "Program")
            params.push_back (param);
    return params;
}

/** The parameters' normalised values by name. A switch holds whatever value the host
    last sent it (0.49 is as good as 0 for "Off"), so switches are compared by position. */
std::map<juce::String, float> valuesByName (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, float> values;
    for (auto* param : ownParameters (plugin))
    {
        float value = param->getValue();
        const int steps = param->getNumSteps();
        if (param->isDiscrete() && steps > 1 && steps < juce::AudioProcessor::getDefaultNumParameterSteps())
            value = std::round (value * (float)(steps - 1)) / (float)(steps - 1);
        values[param->getName (100)] = value;
    }
    return values;
}

// LV2 exchanges parameter changes with the plug-in during a run.
void runOneBlock (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    plugin.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> block (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                    blockSize);
    block.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
    plugin.releaseResources();
}

/** The thread's CPU time: what this thread used, however busy the machine is. */
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
}

//==============================================================================
struct Layout
{
    int in, out;
};

juce::AudioProcessor::BusesLayout busesFor (Layout l)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (l.in));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (l.out));
    return layout;
}

/** One prepared run: the signals one after another, with automation and bypass switches
    on the way, checking every output block. */
class Session
{
public:
    Session (juce::AudioPluginInstance& p, double fs, int block, juce::int64 seed)
        : plugin (p), sampleRate (fs), blockSize (block), random (seed), params (ownParameters (p)),
          channels (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels())),
          outputs (p.getTotalNumOutputChannels()), tail ((int)std::ceil (tailSeconds * fs)),
          impulseSpacing ((int)std::round (impulseSpacingSeconds * fs)),
          segmentLength (std::max ((int)std::ceil (segmentSeconds * fs), minBlocksPerSegment * block)),
          buffer (channels, 2 * block + 1), bound (outputBound() * fullScale)
    {
    }

    void run (bool sendLargerBlocks)
    {
        for (auto signal : signals)
            play (signal, sendLargerBlocks);
    }

    float peak = 0.0f;
    juce::String failure; // the first broken rule, if any

private:
    void play (Signal signal, bool sendLargerBlocks)
    {
        for (int done = 0; done < segmentLength && failure.isEmpty();)
        {
            int len = blockSize;
            if (sendLargerBlocks && ++blocks % largerBlockEvery == 0)
                len = 2 * blockSize + 1;
            else if (random.nextInt (4) == 0)
                len = 1 + random.nextInt (blockSize); // hosts shorten blocks at loop points
            len = std::min (len, buffer.getNumSamples());

            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, len);
            fill (view, signal, done);
            automate();
            if (random.nextFloat() < bypassSwitchChance)
                bypassed = !bypassed;

            juce::MidiBuffer midi;
            if (bypassed)
                plugin.processBlockBypassed (view, midi);
            else
                plugin.processBlock (view, midi);

            check (view, signal);
            done += len;
            position += len;
        }
    }

    void fill (juce::AudioBuffer<float>& view, Signal signal, int offset)
    {
        view.clear();
        for (int ch = 0; ch < plugin.getTotalNumInputChannels(); ++ch)
            for (int i = 0; i < view.getNumSamples(); ++i)
            {
                const int n = offset + i;
                float x = 0.0f;
                switch (signal)
                {
                case Signal::noise:
                case Signal::nonFinite:
                    x = fullScale * (2.0f * random.nextFloat() - 1.0f);
                    break;
                case Signal::impulses:
                    x = n % impulseSpacing == 0 ? ((n / impulseSpacing) % 2 == 0 ? fullScale : -fullScale) : 0.0f;
                    break;
                case Signal::dc:
                    x = fullScale;
                    break;
                case Signal::silence:
                    break;
                }
                if (signal == Signal::nonFinite && n == 0)
                    x = std::numeric_limits<float>::quiet_NaN();
                if (signal == Signal::nonFinite && n == infOffset)
                    x = ch == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
                if (!std::isfinite (x))
                    lastNonFinite = position + i;
                view.setSample (ch, i, x);
            }
    }

    void automate()
    {
        for (int k = 0; k < automatedPerBlock; ++k)
        {
            auto* param = params[(size_t)random.nextInt ((int)params.size())];
            const float value = random.nextFloat() < extremeChance ? (float)random.nextInt (2) : random.nextFloat();
            param->setValueNotifyingHost (value);
        }
    }

    void check (const juce::AudioBuffer<float>& view, Signal signal)
    {
        for (int ch = 0; ch < outputs; ++ch)
            for (int i = 0; i < view.getNumSamples(); ++i)
            {
                // Non-finite input reaches the output through the dry path; within a tail
                // of it becoming finite again the output must be finite too.
                const juce::int64 n = position + i;
                if (lastNonFinite >= 0 && n < lastNonFinite + tail)
                    continue;

                const float y = view.getSample (ch, i);
                if (!std::isfinite (y) || std::abs (y) > bound)
                {
                    failure << "sample " << (int)n << " of channel " << ch << " is " << y << " (bound " << bound
                            << ") in signal " << (int)signal << ", block size " << view.getNumSamples();
                    return;
                }
                peak = std::max (peak, std::abs (y));
            }
    }

    juce::AudioPluginInstance& plugin;
    const double sampleRate;
    const int blockSize;
    juce::Random random;
    const std::vector<juce::AudioProcessorParameter*> params;
    const int channels, outputs, tail, impulseSpacing, segmentLength;
    juce::AudioBuffer<float> buffer;
    const float bound;

    juce::int64 position = 0;
    juce::int64 lastNonFinite = -1;
    int blocks = 0;
    bool bypassed = false;
};

//==============================================================================
struct SweepCase
{
    const char* format;
    Layout layout;
    double sampleRate;
};

std::ostream& operator<< (std::ostream& os, const SweepCase& c)
{
    return os << c.format << " " << c.layout.in << "->" << c.layout.out << " at " << c.sampleRate << " Hz";
}

std::vector<SweepCase> sweepCases()
{
    // The LV2 bundle declares its ports when it is built: a stereo pair each way. VST3
    // negotiates every layout the plug-in accepts.
    std::vector<SweepCase> cases;
    for (double fs : sampleRates)
    {
        for (Layout l : {Layout{1, 1}, Layout{1, 2}, Layout{2, 2}})
            cases.push_back ({"VST3", l, fs});
        cases.push_back ({"LV2", {2, 2}, fs});
    }
    return cases;
}

class HostSweep : public ::testing::TestWithParam<SweepCase>
{
};

TEST_P (HostSweep, OutputStaysFiniteAndBoundedAndStateRoundTrips)
{
    const auto& c = GetParam();
    const bool lv2 = juce::String (c.format) == "LV2";
    Host host (c.format);
    auto plugin = host.load (c.sampleRate, blockSizes[0]);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->setBusesLayout (busesFor (c.layout)));
    ASSERT_EQ (plugin->getTotalNumInputChannels(), c.layout.in);
    ASSERT_EQ (plugin->getTotalNumOutputChannels(), c.layout.out);

    // The framework's VST3 wrapper copies each block into buffers of the prepared size, so
    // a VST3 host must keep to it (the format's own rule); LV2's wrapper grows them.
    const bool sendLargerBlocks = lv2;

    float peak = 0.0f;
    for (int blockSize : blockSizes)
    {
        plugin->releaseResources();
        plugin->prepareToPlay (c.sampleRate, blockSize);
        Session session (*plugin, c.sampleRate, blockSize, blockSize);
        session.run (sendLargerBlocks);
        EXPECT_TRUE (session.failure.isEmpty()) << "block size " << blockSize << ": " << session.failure;
        peak = std::max (peak, session.peak);
    }
    plugin->releaseResources();
    RecordProperty ("peak", juce::String (peak).toStdString());

    // The state the host saves after all that restores in a fresh instance.
    if (lv2)
        runOneBlock (*plugin, c.sampleRate, blockSizes[0]);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto fresh = host.load (c.sampleRate, blockSizes[0]);
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), (int)state.getSize());
    if (lv2)
        runOneBlock (*fresh, c.sampleRate, blockSizes[0]);

    const auto expected = valuesByName (*plugin);
    const auto restored = valuesByName (*fresh);
    ASSERT_EQ (restored.size(), expected.size());
    for (const auto& [name, value] : expected)
        EXPECT_NEAR (restored.at (name), value, restoreTolerance) << name;
}

INSTANTIATE_TEST_SUITE_P (Sweep, HostSweep, ::testing::ValuesIn (sweepCases()),
                          [] (const ::testing::TestParamInfo<SweepCase>& testCase)
                          {
                              const auto& c = testCase.param;
                              return std::string (c.format) + "_" + std::to_string (c.layout.in) + "to" +
                                     std::to_string (c.layout.out) + "_" + std::to_string ((int)c.sampleRate);
                          });

//==============================================================================
// Processing cost after silence. Filter and delay states that decay into subnormal numbers
// make every operation on them many times slower unless they are flushed to zero; with the
// signal path's stages run without flushing, a second of silence after noise costs about
// eight times as much as the noise. So: measure the same plug-in on noise and on silence,
// alternating, and compare the cheapest of several rounds of each. The thread's own CPU
// time does not count time the machine spends on other work, and the minimum drops rounds
// that other work slowed anyway; a factor of 3 leaves wide room on both sides.
constexpr double costSampleRate = 48000.0;
constexpr int costBlockSize = 512;
constexpr int costRounds = 5;
constexpr int exciteBlocks = 20;
constexpr int silenceSettleBlocks = 94; // a second of silence before measuring it
constexpr int measuredBlocks = 40;
constexpr double costFactor = 3.0;

class HostCost : public ::testing::TestWithParam<const char*>
{
};

TEST_P (HostCost, SilenceCostsNoMoreThanSound)
{
    Host host (GetParam());
    auto plugin = host.load (costSampleRate, costBlockSize);
    ASSERT_NE (plugin, nullptr);
    // Every band at full chorus, so all of the signal path is in use.
    for (auto* param : ownParameters (*plugin))
        if (param->getName (100).endsWith ("Amount"))
            param->setValueNotifyingHost (1.0f);
    plugin->prepareToPlay (costSampleRate, costBlockSize);

    const int channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> noise (channels, costBlockSize * exciteBlocks);
    juce::Random random (7);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);

    // Both kinds of block cost the same outside the plug-in: one copy or clear.
    juce::AudioBuffer<float> buffer (channels, costBlockSize);
    juce::MidiBuffer midi;
    const auto runBlocks = [&] (int count, bool sound)
    {
        const double start = threadCpuSeconds();
        for (int b = 0; b < count; ++b)
        {
            for (int ch = 0; ch < channels; ++ch)
                if (sound)
                    buffer.copyFrom (ch, 0, noise, ch, (b % exciteBlocks) * costBlockSize, costBlockSize);
                else
                    buffer.clear (ch, 0, costBlockSize);
            plugin->processBlock (buffer, midi);
        }
        return threadCpuSeconds() - start;
    };

    double soundCost = std::numeric_limits<double>::max();
    double silenceCost = std::numeric_limits<double>::max();
    for (int round = 0; round < costRounds; ++round)
    {
        runBlocks (exciteBlocks, true);
        soundCost = std::min (soundCost, runBlocks (measuredBlocks, true));
        runBlocks (silenceSettleBlocks, false);
        silenceCost = std::min (silenceCost, runBlocks (measuredBlocks, false));
    }
    plugin->releaseResources();

    RecordProperty ("silence_over_sound", juce::String (silenceCost / soundCost, 3).toStdString());
    EXPECT_LT (silenceCost, costFactor * soundCost) << "sound " << soundCost << " s, silence " << silenceCost << " s";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostCost, ::testing::Values ("VST3", "LV2"));
} // namespace
