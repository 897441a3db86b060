// SPDX-License-Identifier: GPL-3.0-or-later
// The factory presets in the built plug-ins, reached the way hosts reach them through the
// framework's own VST3 and LV2 hosting. The VST3 host selects a program through the
// plug-in's program-change parameter; the LV2 host selects one by restoring the bundle's
// preset of that name through lilv, which hands the plug-in the preset's program number.
#include "parameters/FactoryPresets.h"
#include "parameters/ParameterStore.h"
#include "support/BuiltPlugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace juce
{
// The framework's own message pump step (its plug-in wrappers declare it the same way);
// modal loops are switched off in this build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using ondrel::presets::factoryPresets;

class HostedPresets : public ::testing::TestWithParam<const char*>
{
protected:
    bool isVst3() const { return juce::String (GetParam()) == "VST3"; }

    std::unique_ptr<juce::AudioPluginInstance> load() { return host.load (48000.0, 512); }

    /** A plug-in running as in a host's session. */
    std::unique_ptr<juce::AudioPluginInstance> loadRunning()
    {
        auto plugin = load();
        if (plugin != nullptr)
            plugin->prepareToPlay (48000.0, blockSize);
        return plugin;
    }

    /** Lets the plug-in tell the host what changed, as a running host would: LV2 sends its
        parameter changes during a run and the host takes them in on its message thread; a
        VST3 asks the host to reread its parameters after a program change. */
    static void settle (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> block (
            std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        constexpr int rounds = 4;
        for (int round = 0; round < rounds; ++round)
        {
            block.clear();
            plugin.processBlock (block, midi);
            while (juce::dispatchNextMessageOnSystemQueue (true))
            {
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    static constexpr int blockSize = 64;

    static std::map<juce::String, juce::AudioProcessorParameter*> byName (juce::AudioPluginInstance& plugin)
    {
        std::map<juce::String, juce::AudioProcessorParameter*> result;
        for (auto* param : plugin.getParameters())
            result[param->getName (100)] = param;
        return result;
    }

    static int programNamed (juce::AudioPluginInstance& plugin, const char* name)
    {
        for (int i = 0; i < plugin.getNumPrograms(); ++i)
            if (plugin.getProgramName (i) == name)
                return i;
        return -1;
    }

    /** Expects the hosted parameters to hold `preset`'s values. A VST3 host exchanges our
        normalised values and asks the plug-in for its texts; LV2 carries plain values
        between the bundle's minimum and maximum, which the framework's host maps to 0..1. */
    void expectPresetValues (const ondrel::presets::FactoryPreset& preset, juce::AudioPluginInstance& plugin)
    {
        const auto hosted = byName (plugin);
        for (const auto& [id, value] : preset.settings)
        {
            const int ours = ondrel::params::indexOf (id);
            ASSERT_GE (ours, 0) << id;
            const auto& info = ondrel::params::table[(size_t)ours];
            const juce::String name = info.name;
            ASSERT_EQ (hosted.count (name), 1u) << name;
            auto* param = hosted.at (name);
            if (isVst3())
            {
                const float normalised = parameters.toNormalised (ours, value);
                EXPECT_NEAR (param->getValue(), normalised, 1e-6f) << name;
                EXPECT_EQ (param->getText (param->getValue(), 100),
                           ondrel::params::valueText (info, parameters.toPlain (ours, normalised)))
                    << name;
            }
            else
            {
                const auto& range = parameters.range (ours);
                const float plain = range.start + param->getValue() * (range.end - range.start);
                EXPECT_NEAR (plain, value, 1e-5f * std::max (1.0f, std::abs (value))) << name;
            }
        }
    }

    ondrel::test::BuiltPluginHost host{GetParam()};
    ondrel::params::ParameterStore parameters;
};

TEST_P (HostedPresets, ListsTheFactoryPresetsByName)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), (int)factoryPresets.size());

    // LV2 hosts list the bundle's presets in their own order; the names are the contract.
    std::set<juce::String> listed, expected;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        listed.insert (plugin->getProgramName (i));
    for (const auto& preset : factoryPresets)
        expected.insert (preset.name);
    EXPECT_EQ (listed, expected);

    if (isVst3())
    {
        for (int i = 0; i < plugin->getNumPrograms(); ++i)
            EXPECT_EQ (plugin->getProgramName (i), factoryPresets[(size_t)i].name);
    }

    // The switch reaches hosts as one: the VST3 as a parameter of two steps, the LV2 from the
    // bundle's description (its range is atom:Bool).
    auto* bloomOn = byName (*plugin).at ("Bloom On");
    if (isVst3())
    {
        EXPECT_TRUE (bloomOn->isDiscrete());
        EXPECT_EQ (bloomOn->getNumSteps(), 2);
    }
    else
    {
        EXPECT_TRUE (bloomOn->isBoolean());
    }
}

TEST_P (HostedPresets, EachPresetGivesItsValuesAndASaveAfterItRestoresThem)
{
    auto plugin = loadRunning();
    ASSERT_NE (plugin, nullptr);

    for (const auto& preset : factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const int program = programNamed (*plugin, preset.name);
        ASSERT_GE (program, 0);
        plugin->setCurrentProgram (program);
        settle (*plugin);
        EXPECT_EQ (plugin->getCurrentProgram(), program);
        expectPresetValues (preset, *plugin);

        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        auto fresh = loadRunning();
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (state.getData(), (int)state.getSize());
        settle (*fresh);
        expectPresetValues (preset, *fresh);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPresets, ::testing::Values ("VST3", "LV2"));
} // namespace
