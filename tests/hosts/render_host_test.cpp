// SPDX-License-Identifier: GPL-3.0-or-later
// The render tool and the plug-ins are one processor: the same input through ondrel-render
// and through the built VST3 and LV2 (on Windows the VST3 alone), hosted by the framework with the same parameter
// values set through the host's parameter interface, gives the same output.
#include "parameters/ParameterStore.h"
#include "parameters/Parameters.h"
#include "support/RenderTool.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/BuiltPlugin.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace ondrel::test;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512; // the tool's default, and what the hosts here use
// Half a second of silence, then one second of signal (see testInput).
constexpr int silentLead = 24000;
constexpr int inputSamples = silentLead + 48000;

// Within float rounding: the LV2 ports carry values in plain units, which the plug-in
// normalises again, so a parameter could differ from the tool's in its last bit.
constexpr float tolerance = 1e-6f;

// The framework's LV2 wrapper prepares the processor when the host instantiates it, and
// the host restores the parameters after that: the plug-in starts from the defaults and
// glides to the settings (50 ms smoothing; the split glide, 30 ms per step of e, takes
// up to about 0.4 s from a default split to within its 0.01 Hz snap). The VST3, like the
// tool, is prepared with the settings in place. So the input opens with half a second of
// silence: silence leaves every filter, delay line and envelope at zero whatever the
// settings, the movement phases and drifts run alike in both (no case turns a band off,
// which would stop its drifts a ramp later), and both formats are compared on every
// sample, the signal from its first one.

struct Setting
{
    const char* id;
    float value; // in the parameter's own units
};

struct Case
{
    const char* name;
    std::vector<Setting> settings;
};

const std::vector<Case> cases = {
    {"defaults", {}},
    {"Bloom on", {{"bloomon", 1.0f}, {"bloom", 0.8f}}},
    {"lush and wide",
     {{"lush", 1.0f},
      {"width", 1.0f},
      {"depth", 0.8f},
      {"spread", 0.7f},
      {"swirl", 0.8f},
      {"mix", 0.7f},
      {"rate", 1.2f}}},
    {"splits out of order", {{"split1", 450.0f}, {"split2", 350.0f}, {"split3", 1600.0f}, {"amtlow", 0.6f}}},
};

/** Half a second of silence, then stereo plucks of noise over a low tone: attacks for
    Bloom, content in every band. */
juce::AudioBuffer<float> testInput()
{
    constexpr int pluckEvery = 12000;
    constexpr double pluckDecaySamples = 2400.0;
    constexpr double toneHz = 110.0;
    juce::AudioBuffer<float> b (2, inputSamples);
    b.clear();
    juce::Random random (21);
    for (int i = 0; i < inputSamples - silentLead; ++i)
    {
        const auto envelope = (float)std::exp (-(i % pluckEvery) / pluckDecaySamples);
        const auto tone = 0.1f * (float)std::sin (juce::MathConstants<double>::twoPi * toneHz * (double)i / sampleRate);
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, silentLead + i, tone + 0.4f * envelope * (2.0f * random.nextFloat() - 1.0f));
    }
    return b;
}

class ToolAndPlugin : public ::testing::TestWithParam<const char*>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load() { return host.load (sampleRate, blockSize); }

    static bool isVst3() { return juce::String (GetParam()) == "VST3"; }

    /** Sets the parameters as a host does, by name through the hosted parameters: the
        VST3 takes the plug-in's normalised value, the LV2 host a linear position on the
        port's plain range. */
    void setParameters (juce::AudioPluginInstance& plugin, const std::vector<Setting>& settings)
    {
        // The framework's LV2 host makes a new instance of the plug-in when it prepares,
        // with the old one's control port values: prepared first, the plug-in keeps what
        // is set here.
        plugin.prepareToPlay (sampleRate, blockSize);
        std::map<juce::String, juce::AudioProcessorParameter*> hosted;
        for (auto* param : plugin.getParameters())
            hosted[param->getName (100)] = param;

        for (const auto& s : settings)
        {
            const int ours = ondrel::params::indexOf (s.id);
            ASSERT_GE (ours, 0) << s.id;
            const juce::String name = ondrel::params::table[(size_t)ours].name;
            ASSERT_EQ (hosted.count (name), 1u) << name;
            auto* param = hosted.at (name);
            const auto& range = parameters.range (ours);
            const float value = isVst3() ? parameters.toNormalised (ours, s.value)
                                         : (s.value - range.start) / (range.end - range.start);
            param->setValueNotifyingHost (value);
        }

        // LV2 hands parameter changes over during a run: let one pass before the render,
        // which prepares the plug-in afresh.
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (silence, midi);
        plugin.releaseResources();
    }

    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input)
    {
        plugin.prepareToPlay (sampleRate, blockSize);
        auto out = input;
        juce::MidiBuffer midi;
        for (int start = 0; start < out.getNumSamples(); start += blockSize)
        {
            const int length = std::min (blockSize, out.getNumSamples() - start);
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, length);
            plugin.processBlock (block, midi);
        }
        plugin.releaseResources();
        return out;
    }

    ondrel::test::BuiltPluginHost host{GetParam()};
    ondrel::params::ParameterStore parameters;
};

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float m = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            m = std::max (m, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return m;
}

TEST_P (ToolAndPlugin, RenderTheSameForTheSameSettings)
{
    TempFolder folder;
    const auto input = testInput();
    ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), input, sampleRate));

    for (const auto& c : cases)
    {
        juce::StringArray args{"in.wav", "out.wav"};
        for (const auto& s : c.settings)
            args.add (juce::String (s.id) + "=" + juce::String (s.value, 6));
        const auto run = runTool (folder.path(), args);
        ASSERT_EQ (run.exitCode, 0) << c.name << ": " << run.err;
        const auto tool = readAudio (folder.file ("out.wav")).samples;
        ASSERT_EQ (tool.getNumChannels(), 2);
        ASSERT_EQ (tool.getNumSamples(), inputSamples);

        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        setParameters (*plugin, c.settings);
        const auto hosted = render (*plugin, input);

        EXPECT_LE (maxDifference (tool, hosted), tolerance) << c.name;
        EXPECT_GT (maxDifference (tool, input), 1e-2f) << c.name << ": the chorus should be audible";
    }
}

#if JUCE_PLUGINHOST_LV2
INSTANTIATE_TEST_SUITE_P (Formats, ToolAndPlugin, ::testing::Values ("VST3", "LV2"));
#else
// Windows hosts load VST3 only, and the Windows build makes no LV2.
INSTANTIATE_TEST_SUITE_P (Formats, ToolAndPlugin, ::testing::Values ("VST3"));
#endif
} // namespace
