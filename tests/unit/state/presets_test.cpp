// SPDX-License-Identifier: GPL-3.0-or-later
// The factory presets: the table itself, and the processor's programs that present it to hosts.
#include "parameters/FactoryPresets.h"
#include "processor/OndrelChorusProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using ondrel::presets::FactoryPreset;
using ondrel::presets::factoryPresets;

juce::MemoryBlock save (OndrelChorusProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

std::map<juce::String, juce::RangedAudioParameter*> parametersById (OndrelChorusProcessor& p)
{
    std::map<juce::String, juce::RangedAudioParameter*> result;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            result[ranged->paramID] = ranged;
    return result;
}

/** What is wrong with one preset against the plug-in's parameters, or nothing. */
std::vector<std::string> problemsOf (const FactoryPreset& preset, OndrelChorusProcessor& p)
{
    std::vector<std::string> problems;
    const auto params = parametersById (p);
    std::set<juce::String> seen;
    for (const auto& [id, value] : preset.settings)
    {
        if (id == nullptr)
        {
            problems.push_back ("an empty setting");
            continue;
        }
        const auto found = params.find (id);
        if (found == params.end())
        {
            problems.push_back (std::string ("no parameter '") + id + "'");
            continue;
        }
        if (!seen.insert (id).second)
            problems.push_back (std::string ("'") + id + "' twice");

        const auto& range = found->second->getNormalisableRange();
        const bool isSwitch = found->second->isBoolean();
        if (isSwitch ? (value != 0.0f && value != 1.0f) : !(value >= range.start && value <= range.end))
            problems.push_back (std::string (id) + " = " + std::to_string (value) + " is outside its range");
    }
    for (const auto& [id, param] : params)
        if (seen.count (id) == 0)
            problems.push_back (std::string ("misses '") + id.toStdString() + "'");
    return problems;
}

bool isOneLine (const char* text)
{
    const juce::String s (text);
    return s.trim().isNotEmpty() && s == s.trim() && !s.containsAnyOf ("\r\n\t\"\\");
}

//==============================================================================
TEST (FactoryPresets, EveryPresetSetsEachParameterOnceInsideItsRange)
{
    OndrelChorusProcessor p;
    EXPECT_GE (factoryPresets.size(), 10u);

    std::set<juce::String> names;
    for (const auto& preset : factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        for (const auto& problem : problemsOf (preset, p))
            ADD_FAILURE() << problem;
        // Names and descriptions go into host menus and the LV2 bundle's metadata as they are.
        EXPECT_TRUE (isOneLine (preset.name));
        EXPECT_TRUE (isOneLine (preset.description));
        // The render tool finds presets by name in any letter case.
        EXPECT_TRUE (names.insert (juce::String (preset.name).toLowerCase()).second) << "name repeated";
    }
}

TEST (FactoryPresets, TheTableCheckCatchesAMissingParameterARangeAndARepeat)
{
    OndrelChorusProcessor p;
    auto broken = factoryPresets[1];
    broken.settings[3] = {}; // "swirl" left out
    EXPECT_EQ (problemsOf (broken, p), (std::vector<std::string>{"an empty setting", "misses 'swirl'"}));

    broken = factoryPresets[1];
    broken.settings[10].value = 700.0f; // split1 reaches 500 Hz at most
    broken.settings[9].value = 0.5f;    // bloomon is a switch
    EXPECT_EQ (problemsOf (broken, p).size(), 2u);

    broken = factoryPresets[1];
    broken.settings[4].id = ParamIDs::depth; // "lush" replaced by a second "depth"
    EXPECT_EQ (problemsOf (broken, p), (std::vector<std::string>{"'depth' twice", "misses 'lush'"}));
}

TEST (FactoryPresets, TheFirstIsTheDefaults)
{
    OndrelChorusProcessor p;
    const auto params = parametersById (p);
    for (const auto& [id, value] : factoryPresets.front().settings)
        EXPECT_EQ (params.at (id)->convertTo0to1 (value), params.at (id)->getDefaultValue()) << id;
}

//==============================================================================
TEST (Programs, AreTheFactoryPresets)
{
    OndrelChorusProcessor p;
    ASSERT_EQ (p.getNumPrograms(), (int)factoryPresets.size());
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_EQ (p.getProgramName (i), factoryPresets[(size_t)i].name);
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName (p.getNumPrograms()), "");
    EXPECT_EQ (p.getCurrentProgram(), 0);

    // Read-only: renaming changes nothing.
    p.changeProgramName (2, "Mine");
    EXPECT_EQ (p.getProgramName (2), factoryPresets[2].name);
}

/** Counts what a host and an editor hear about parameter changes. */
struct ChangeCounter : juce::AudioProcessorListener, juce::AudioProcessorValueTreeState::Listener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++host[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void parameterChanged (const juce::String& id, float) override { ++tree[id]; }

    std::map<int, int> host;
    std::map<juce::String, int> tree;
};

/** A saved-state block listing `preset`'s values, as a host would hand it back. */
juce::MemoryBlock stateOf (const FactoryPreset& preset)
{
    juce::XmlElement root ("OndrelChorus");
    for (const auto& [id, value] : preset.settings)
    {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", (double)value);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

TEST (Programs, SelectingOneSetsEveryValueAsARestoreDoesAndTellsHostAndListeners)
{
    for (int i = 0; i < (int)factoryPresets.size(); ++i)
    {
        const auto& preset = factoryPresets[(size_t)i];
        SCOPED_TRACE (preset.name);
        OndrelChorusProcessor p, restored;
        const auto params = parametersById (p);
        const auto restoredParams = parametersById (restored);
        // Start every parameter away from the preset, so each one has to move.
        for (auto* processor : {&p, &restored})
            for (const auto& [id, value] : preset.settings)
            {
                auto* param = processor->apvts.getParameter (id);
                param->setValueNotifyingHost (param->convertTo0to1 (value) < 0.5f ? 1.0f : 0.0f);
            }

        ChangeCounter counter;
        p.addListener (&counter);
        for (const auto& [id, param] : params)
            p.apvts.addParameterListener (id, &counter);

        p.setCurrentProgram (i);
        const auto block = stateOf (preset);
        restored.setStateInformation (block.getData(), (int)block.getSize());

        EXPECT_EQ (p.getCurrentProgram(), i);
        for (const auto& [id, value] : preset.settings)
        {
            // The preset's value, as far as a float survives the framework's trip through
            // the normalised value (the skewed ranges move it by a unit in the last place).
            const float held = p.apvts.getRawParameterValue (id)->load();
            EXPECT_NEAR (held, value, 1e-6f * std::max (1.0f, std::abs (value))) << id;
            // Bit for bit what a restore of the same values gives.
            EXPECT_EQ (held, restored.apvts.getRawParameterValue (id)->load()) << id;
            EXPECT_EQ (params.at (id)->getValue(), restoredParams.at (id)->getValue()) << id;
            // The host hears of each parameter once, and so does every tree listener (the editor).
            EXPECT_EQ (counter.host[params.at (id)->getParameterIndex()], 1) << id;
            EXPECT_EQ (counter.tree[id], 1) << id;
        }

        for (const auto& [id, param] : params)
            p.apvts.removeParameterListener (id, &counter);
        p.removeListener (&counter);
    }
}

TEST (Programs, AnIndexOutsideTheListChangesNothing)
{
    OndrelChorusProcessor p;
    p.setCurrentProgram (4);
    p.apvts.getParameter (ParamIDs::depth)->setValueNotifyingHost (0.9f);
    const auto before = save (p);

    for (int index : {-1, (int)factoryPresets.size(), 1000})
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 4) << index;
        EXPECT_EQ (save (p), before) << index;
    }
}

TEST (Programs, TheSavedStateHoldsTheValuesAndNothingElse)
{
    // Selecting the defaults after another preset brings back what a fresh instance shows.
    OndrelChorusProcessor fresh;
    OndrelChorusProcessor p;
    p.setCurrentProgram (7);
    p.setCurrentProgram (0);
    for (auto* param : p.getParameters())
    {
        auto* freshParam = fresh.getParameters()[param->getParameterIndex()];
        EXPECT_EQ (param->getCurrentValueAsText(), freshParam->getCurrentValueAsText()) << param->getName (20);
        EXPECT_NEAR (param->getValue(), freshParam->getValue(), 1e-6f) << param->getName (20);
    }

    // The program number is no part of the state: a restore brings the values back and
    // leaves the restored instance's program where it was.
    for (int i = 1; i < (int)factoryPresets.size(); ++i)
    {
        SCOPED_TRACE (factoryPresets[(size_t)i].name);
        OndrelChorusProcessor withPreset;
        withPreset.setCurrentProgram (i);
        const auto block = save (withPreset);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getNumAttributes(), 0);
        EXPECT_EQ (xml->getNumChildElements(), ondrel::params::numParameters);
        for (auto* child : xml->getChildIterator())
        {
            EXPECT_EQ (child->getTagName(), "PARAM");
            EXPECT_EQ (child->getNumAttributes(), 2);
        }

        OndrelChorusProcessor restored;
        restored.setCurrentProgram (3);
        restored.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_EQ (restored.getCurrentProgram(), 3);
        for (const auto& [id, value] : factoryPresets[(size_t)i].settings)
            EXPECT_NEAR (restored.apvts.getRawParameterValue (id)->load(), value,
                         1e-6f * std::max (1.0f, std::abs (value)))
                << id;
    }
}
} // namespace

// A preset's words and its sound agree. At mix 100 % the dry stays in at 0.7 (the mix
// law: 1 - 0.6 x (mix - 0.5)), so no preset can be a vibrato of the moving signal alone;
// "Fast Warble" says the dry stays under it. An impulse after silence comes out
// undelayed at 0.7 of its height, the chorus only later.
TEST (FactoryPresets, FastWarbleKeepsTheDryUnderItsChorus)
{
    const auto& preset = factoryPresets[11];
    ASSERT_STREQ (preset.name, "Fast Warble");
    EXPECT_NE (juce::String (preset.description).indexOfIgnoreCase ("dry still under it"), -1);

    OndrelChorusProcessor p;
    p.setCurrentProgram (11);
    ASSERT_EQ (p.apvts.getRawParameterValue ("mix")->load(), 1.0f);
    ASSERT_EQ (p.apvts.getRawParameterValue ("output")->load(), 0.0f);
    p.prepareToPlay (48000, 512);

    constexpr int at = 4800, length = 9600;
    juce::AudioBuffer<float> io (2, length);
    io.clear();
    io.setSample (0, at, 0.5f);
    io.setSample (1, at, 0.5f);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += 512)
    {
        juce::AudioBuffer<float> view (io.getArrayOfWritePointers(), 2, start, std::min (512, length - start));
        p.processBlock (view, midi);
    }
    const float dryAtFullMix = 1.0f - 0.6f * (1.0f - 0.5f);
    float chorus = 0.0f;
    for (int i = at + 1; i < length; ++i)
        chorus = std::max (chorus, std::abs (io.getSample (0, i)));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (io.getSample (ch, at), 0.5f * dryAtFullMix, 1e-6f) << "channel " << ch;
    EXPECT_GT (chorus, 0.01f) << "the chorus follows the dry";
}
