// SPDX-License-Identifier: GPL-3.0-or-later
// The framework adapter and the engine's own parameter store and saved state agree to the
// bit: whatever a host does through one, the other holds the same values and saves the
// same bytes. The engine-only tests and the LV2 rely on it.
#include "parameters/ParameterStore.h"
#include "processor/OndrelChorusProcessor.h"
#include "state/SavedState.h"
#include "state/UserPresets.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
using ondrel::params::ParameterStore;
using ondrel::params::table;

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

juce::RangedAudioParameter& parameterAt (OndrelChorusProcessor& p, size_t i)
{
    return dynamic_cast<juce::RangedAudioParameter&> (*p.getParameters()[(int)i]);
}

/** Normalised values a host may send: the ends, just inside them, steps of a choice and
    either side, and a spread of others. */
std::vector<float> normalisedProbes()
{
    std::vector<float> probes{0.0f,   1.0f, std::nextafter (0.0f, 1.0f), std::nextafter (1.0f, 0.0f), 0.5f, 0.131f,
                              -0.25f, 1.5f};
    for (int step = 0; step <= 15; ++step)
        for (const float beside : {-1.0e-4f, 0.0f, 1.0e-4f})
            probes.push_back ((float)step / 15.0f + beside);
    juce::Random random (20270104);
    for (int i = 0; i < 200; ++i)
        probes.push_back (random.nextFloat());
    return probes;
}

void expectSameValues (OndrelChorusProcessor& adapter, const ParameterStore& store, const std::string& where)
{
    for (size_t i = 0; i < table.size(); ++i)
    {
        const float framework = adapter.apvts.getRawParameterValue (table[i].id)->load();
        EXPECT_TRUE (sameBits (framework, store.get ((int)i)))
            << table[i].id << ": " << framework << " against " << store.get ((int)i) << ", " << where;
        EXPECT_TRUE (sameBits (parameterAt (adapter, i).getValue(), store.normalised ((int)i)))
            << table[i].id << " normalised, " << where;
    }
}

TEST (AdapterAgreement, FreshParametersHoldTheSameBits)
{
    OndrelChorusProcessor adapter;
    ParameterStore store;
    expectSameValues (adapter, store, "fresh");
    for (size_t i = 0; i < table.size(); ++i)
    {
        auto& p = parameterAt (adapter, i);
        EXPECT_TRUE (sameBits (store.freshNormalised ((int)i), p.getDefaultValue())) << table[i].id;
        EXPECT_EQ (p.getName (100), table[i].name);
        EXPECT_EQ (p.getLabel(), table[i].label);
        EXPECT_EQ (p.isBoolean(), table[i].kind == ondrel::params::Kind::toggle) << table[i].id;
    }
}

TEST (AdapterAgreement, EveryValueSetRoundsAlikeAndReadsAlike)
{
    const auto probes = normalisedProbes();
    OndrelChorusProcessor adapter;
    ParameterStore store;
    for (size_t i = 0; i < table.size(); ++i)
    {
        auto& p = parameterAt (adapter, i);
        for (const float n : probes)
        {
            p.setValueNotifyingHost (n);
            store.setNormalised ((int)i, n);
            const auto where = std::string (table[i].id) + " at normalised " + std::to_string (n);
            ASSERT_TRUE (sameBits (adapter.apvts.getRawParameterValue (table[i].id)->load(), store.get ((int)i)))
                << where;
            ASSERT_TRUE (sameBits (p.getValue(), store.normalised ((int)i))) << where;
            EXPECT_EQ (p.getText (n, 100), ondrel::params::valueText (table[i], store.toPlain ((int)i, n))) << where;

            // The same setting in plain units, as the render tool and presets give it.
            const float plain = store.get ((int)i);
            p.setValueNotifyingHost (p.convertTo0to1 (plain));
            store.setPlain ((int)i, plain);
            ASSERT_TRUE (sameBits (adapter.apvts.getRawParameterValue (table[i].id)->load(), store.get ((int)i)))
                << where << ", set plain";
        }
    }
}

// Text typed into a host's field: the framework's parameter and the table's reader take
// it to the same value, and text that names none changes neither.
TEST (AdapterAgreement, TextNamesTheSameValue)
{
    const char* texts[] = {"50%",     "12.5 %", "0.3",     "1.5 kHz", "800", "20k",  "none", "nan",
                           "-inf dB", "+3 dB",  "2 Hz",    "on",      "off", "yes",  "2",    "0",
                           "1/8t",    "1 BAR",  "triplet", "",        "1e9", "-1e9", "inf k"};
    OndrelChorusProcessor adapter;
    for (size_t i = 0; i < table.size(); ++i)
    {
        auto& p = parameterAt (adapter, i);
        p.setValueNotifyingHost (0.3f);
        for (const auto* text : texts)
        {
            const float plain = ondrel::params::plainForText (table[i], text);
            const float expected = std::isfinite (plain) ? p.convertTo0to1 (plain) : p.getValue();
            EXPECT_TRUE (sameBits (p.getValueForText (text), expected)) << table[i].id << " \"" << text << "\"";
        }
    }
}

juce::MemoryBlock saved (OndrelChorusProcessor& adapter)
{
    juce::MemoryBlock block;
    adapter.getStateInformation (block);
    return block;
}

juce::MemoryBlock saved (ParameterStore& store, ondrel::state::StoreState& state)
{
    juce::MemoryBlock block;
    state.save (store, block);
    return block;
}

juce::MemoryBlock blockAround (const juce::String& xml)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int)xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (juce::File (ONDREL_TEST_FIXTURES).getChildFile (name).loadFileAsData (block)) << name;
    return block;
}

/** One thing a host does: to the adapter, and the same to the store. */
struct Step
{
    std::function<void (OndrelChorusProcessor&)> toAdapter;
    std::function<void (ParameterStore&, ondrel::state::StoreState&)> toStore;
};

Step setNormalised (const char* id, float n)
{
    const int i = ondrel::params::indexOf (id);
    return {[i, n] (OndrelChorusProcessor& a) { parameterAt (a, (size_t)i).setValueNotifyingHost (n); },
            [i, n] (ParameterStore& s, ondrel::state::StoreState&) { s.setNormalised (i, n); }};
}

Step setPlain (const char* id, float plain)
{
    const int i = ondrel::params::indexOf (id);
    return {[i, plain] (OndrelChorusProcessor& a)
            {
                auto& p = parameterAt (a, (size_t)i);
                p.setValueNotifyingHost (p.convertTo0to1 (plain));
            },
            [i, plain] (ParameterStore& s, ondrel::state::StoreState&) { s.setPlain (i, plain); }};
}

Step program (int index)
{
    return {[index] (OndrelChorusProcessor& a) { a.setCurrentProgram (index); },
            [index] (ParameterStore& s, ondrel::state::StoreState&) { s.applyFactoryPreset (index); }};
}

Step restore (const juce::MemoryBlock& block, bool expectTaken = true)
{
    return {[block, expectTaken] (OndrelChorusProcessor& a)
            { EXPECT_EQ (a.restoreState (block.getData(), (int)block.getSize()), expectTaken); },
            [block, expectTaken] (ParameterStore& s, ondrel::state::StoreState& st)
            { EXPECT_EQ (st.restore (s, block.getData(), (int)block.getSize()), expectTaken); }};
}

Step userPreset (const ondrel::presets::Values& values)
{
    return {[values] (OndrelChorusProcessor& a) { ondrel::presets::applyValues (a.apvts, values); },
            [values] (ParameterStore& s, ondrel::state::StoreState&) { ondrel::presets::applyValues (s, values); }};
}

Step save()
{
    // A save in between takes the changes into the tree, which later saves build on.
    return {[] (OndrelChorusProcessor& a) { saved (a); },
            [] (ParameterStore& s, ondrel::state::StoreState& st) { saved (s, st); }};
}

// A save through the store gives the adapter's bytes, whatever came before: fresh, moved
// values, programs, user presets, restored states of 0.5.2 and of others (extra elements
// kept, a parameter named twice, by an element of another type, with text that reads as
// the value held, or not a number), refused blocks, and saves in between.
TEST (AdapterAgreement, SavesThroughTheStoreGiveTheAdaptersBytes)
{
    const auto withExtras = blockAround (
        "<OndrelChorus a=\"1\"><PARAM id=\"depth\" value=\"0.25\"/><PARAM id=\"depth\" value=\"0.75\"/>"
        "<EXTRA id=\"mix\" value=\"0.3\"><DEEPER x=\"y\"/></EXTRA><PARAM id=\"rate\" value=\"0.5000\"/>"
        "<PARAM id=\"width\" value=\"nan\"/><PARAM id=\"split2\" value=\"1000.000061035156\"/>"
        "<PARAM id=\"bloomon\" value=\"0.4\"/><PARAM id=\"syncnote\" value=\"7.6\"/><OTHER/></OndrelChorus>");
    const auto lowerCase = blockAround ("<ondrelchorus><PARAM id=\"output\" value=\"-3\"/></ondrelchorus>");
    const auto damaged = blockAround ("<OndrelChorus><PARAM id=\"depth\" value=\"0.1\">");
    const auto state052 = fixture ("state-0.5.2.bin");

    const std::pair<const char*, std::vector<Step>> cases[] = {
        {"fresh", {}},
        {"values moved",
         {setNormalised ("rate", 0.77f), setNormalised ("bloomon", 0.131f), setNormalised ("syncnote", 0.52f)}},
        {"the state of 0.5.2 over a synced instance",
         {setNormalised ("sync", 1.0f), setNormalised ("split1", 0.9f), restore (state052)}},
        {"a state with extras", {setNormalised ("depth", 0.1f), restore (withExtras)}},
        {"a root in other letters", {restore (lowerCase)}},
        {"a damaged block changes nothing", {setNormalised ("mix", 0.2f), restore (damaged, false)}},
        {"saves in between",
         {save(), setNormalised ("lush", 0.9f), save(), restore (withExtras), save(), setNormalised ("depth", 0.75f),
          setNormalised ("rate", 0.5f)}},
        // Rate 0.5 holds 0.49999997 and the state names "0.5000": the change not yet saved
        // writes the held value over the state's text.
        {"a change not yet saved, then a state naming it", {setPlain ("rate", 0.5f), restore (withExtras)}},
        {"programs", {program (7), save(), setNormalised ("sync", 1.0f), program (11), program (99)}},
        {"restored twice", {restore (state052), setNormalised ("width", 0.05f), restore (state052)}},
        // A preset names some values (one already held, one between a range's steps, a note
        // off its step); the others go back to their defaults, the ones held untouched.
        {"user presets",
         {setNormalised ("depth", 0.3f), save(),
          userPreset ({{"depth", 0.3f}, {"split2", 1234.5678f}, {"syncnote", 4.4f}, {"bloomon", 1.0f}}), save(),
          setNormalised ("rate", 0.9f), userPreset ({{"unknown", 1.0f}, {"mix", 0.7f}})}},
    };
    for (const auto& [name, steps] : cases)
    {
        SCOPED_TRACE (name);
        OndrelChorusProcessor adapter;
        ParameterStore store;
        ondrel::state::StoreState state;
        for (const auto& step : steps)
        {
            step.toAdapter (adapter);
            step.toStore (store, state);
        }
        expectSameValues (adapter, store, name);
        EXPECT_EQ (ondrel::presets::currentValues (adapter.apvts), ondrel::presets::currentValues (store));
        const auto fromAdapter = saved (adapter);
        const auto fromStore = saved (store, state);
        EXPECT_EQ (fromAdapter.toString(), fromStore.toString());
        EXPECT_EQ (fromAdapter, fromStore);
    }
}
} // namespace

namespace
{
// What the host sees of the framework's parameters, which the adapter builds from the
// table.
TEST (Parameters, HostSeesTheSeventeenOf052ThenTheSyncPairInTableOrder)
{
    OndrelChorusProcessor p;
    const auto& params = p.getParameters();
    const char* ids[] = {"rate",    "depth",   "spread",  "swirl",  "lush",    "width",  "mix",
                         "output",  "bloom",   "bloomon", "split1", "split2",  "split3", "amtlow",
                         "amtbody", "amtmids", "amtair",  "sync",   "syncnote"};
    ASSERT_EQ (params.size(), (int)std::size (ids));
    for (int i = 0; i < params.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), ids[i]);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_TRUE (params[i]->isAutomatable());
        EXPECT_FALSE (params[i]->isMetaParameter());
    }
}
} // namespace
