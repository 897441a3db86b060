// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameters/ParameterStore.h"
#include "parameters/ParameterTable.h"
#include "parameters/Parameters.h"
#include "support/Locales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Sync is a switch that starts off; the note a choice from eight bars down to a
// sixteenth triplet, longest first, starting at one bar. Each note's length is its
// name: n bars are 4 n quarter notes, 1/d is 4 / d, dotted 3/2 of that, triplet 2/3.
TEST (Parameters, SyncIsASwitchAndTheNoteAChoiceOfLengthsLongestFirst)
{
    using namespace ondrel::params;
    const auto& sync = info (Param::sync);
    ASSERT_EQ (sync.kind, Kind::toggle);
    EXPECT_STREQ (sync.name, "Sync");
    EXPECT_EQ (valueText (sync, sync.defaultValue), "Off");

    const auto& note = info (Param::syncNote);
    ASSERT_EQ (note.kind, Kind::choice);
    EXPECT_STREQ (note.name, "Sync Note");
    EXPECT_EQ (valueText (note, note.defaultValue), "1 bar");
    juce::StringArray names;
    for (int i = 0; i <= (int)note.max; ++i)
        names.add (valueText (note, (float)i));
    EXPECT_EQ (names.joinIntoString (" "),
               "8 bars 4 bars 2 bars 1 bar 1/2. 1/2 1/4. 1/2T 1/4 1/8. 1/4T 1/8 1/16. 1/8T 1/16 1/16T");

    double longer = 1e9;
    for (const auto& n : ondrel::params::syncNotes)
    {
        const auto name = juce::String (n.name);
        double quarters = 0.0;
        if (name.endsWith ("bars") || name.endsWith ("bar"))
            quarters = 4.0 * name.getDoubleValue();
        else
        {
            quarters = 4.0 / name.fromFirstOccurrenceOf ("/", false, false).getDoubleValue();
            quarters *= name.endsWith (".") ? 1.5 : name.endsWith ("T") ? 2.0 / 3.0 : 1.0;
        }
        EXPECT_DOUBLE_EQ (n.beats, quarters) << n.name;
        EXPECT_LT (n.beats, longer) << n.name;
        longer = n.beats;
        // The host's text field finds each by its name.
        EXPECT_EQ (valueText (note, plainForText (note, n.name)), name);
    }
}
} // namespace

namespace
{
using namespace ondrel::params;

struct TextCase
{
    float value;
    const char* text;
};

using TextFunction = juce::String (*) (float);

struct TextTable
{
    const char* name;
    TextFunction function;
    std::vector<TextCase> cases;
};

// Each value text as the parameters show it, always with a point and no digit grouping.
const TextTable valueTexts[] = {
    {"frequency",
     formatHz,
     {{200.0f, "200 Hz"},
      {173.2f, "173 Hz"},
      {999.6f, "1000 Hz"},
      {1000.0f, "1 kHz"},
      {1234.0f, "1.23 kHz"},
      {1500.0f, "1.5 kHz"},
      {1050.0f, "1.05 kHz"},
      {1100.0f, "1.1 kHz"},
      {4000.0f, "4 kHz"},
      {9999.0f, "10 kHz"},
      {10000.0f, "10 kHz"},
      {10300.0f, "10.3 kHz"},
      {12000.0f, "12 kHz"},
      {172.5f, "172 Hz"},
      {173.5f, "174 Hz"}}},
    {"percent", percentText, {{0.5f, "50%"}, {0.0f, "0%"}, {1.0f, "100%"}, {0.125f, "12%"}, {0.135f, "14%"}}},
    {"rate",
     rateText,
     {{0.05f, "0.05 Hz"}, {0.5f, "0.50 Hz"}, {0.999f, "1.00 Hz"}, {1.0f, "1.0 Hz"}, {4.0f, "4.0 Hz"}}},
    {"decibel", decibelText, {{0.0f, "0.0 dB"}, {6.0f, "+6.0 dB"}, {-24.0f, "-24.0 dB"}, {0.04f, "+0.0 dB"}}},
};

void expectValueTexts (const std::string& where)
{
    for (const auto& table : valueTexts)
        for (const auto& c : table.cases)
            EXPECT_EQ (table.function (c.value), c.text) << table.name << " " << c.value << ", " << where;
}

// Text typed into a host's field, read back in the parameter's units after the
// framework's clamping; a point is always the decimal separator.
void expectTextToValue (const std::string& where)
{
    ondrel::params::ParameterStore store;
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };
    const Case cases[] = {
        {"depth", "50%", 0.5f},       {"depth", "50 %", 0.5f},        {"depth", "50", 0.5f},
        {"depth", "12.5%", 0.125f},   {"split2", "1.5 kHz", 1500.0f}, {"split2", "1.5k", 1500.0f},
        {"split2", "1.5K", 1500.0f},  {"split2", "800 Hz", 800.0f},   {"split2", "800", 800.0f},
        {"split2", "2k", 2000.0f},    {"split3", "20k", 12000.0f},    {"split1", "none", 60.0f},
        {"rate", "2 Hz", 2.0f},       {"rate", "0.25 Hz", 0.25f},     {"output", "+3 dB", 3.0f},
        {"output", "-7.5 dB", -7.5f}, {"bloomon", "yes", 1.0f},       {"bloomon", "off", 0.0f},
    };
    for (const auto& c : cases)
    {
        // A text that names nothing leaves the parameter where it is (fresh here).
        const int i = indexOf (c.id);
        const float plain = plainForText (table[(size_t)i], c.text);
        if (std::isfinite (plain))
            store.setPlain (i, plain);
        else
            store.reset();
        EXPECT_NEAR (store.get (i), c.expected, 1e-3f) << c.id << " " << c.text << ", " << where;
    }
}

TEST (Parameters, ValueTexts) { expectValueTexts ("classic locale"); }

TEST (Parameters, TextToValueThroughTheHostInterface) { expectTextToValue ("classic locale"); }

TEST (Parameters, TextThatNamesNoValueLeavesTheParameterAsItIs)
{
    // The framework's readers take "nan" and "inf" for numbers (a parameter holding NaN
    // silences the whole output) and text that names no choice for the first choice. The
    // table's reader names no value for them; the adapter then keeps the parameter as it
    // is (adapter_test holds its parameters to this reader).
    struct Case
    {
        const char* id;
        const char* text;
    };
    const Case cases[] = {
        {"depth", "nan"},      {"depth", "-nan %"}, {"depth", "inf"},    {"rate", "nan Hz"},
        {"output", "-inf dB"}, {"split2", "inf k"}, {"syncnote", "1/7"}, {"syncnote", "triplet"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE (std::isnan (plainForText (table[(size_t)indexOf (c.id)], c.text))) << c.id << " " << c.text;
    // A choice's name in another letter case is that choice.
    const auto& note = info (Param::syncNote);
    EXPECT_EQ (valueText (note, plainForText (note, "1/8t")), "1/8T");
}

// A host may install a locale of its own at any time; the texts must not follow it.
TEST (Parameters, TextsIgnoreACommaDecimalLocale)
{
    ondrel::test::underCommaLocales (false,
                                     [] (const std::string& where)
                                     {
                                         expectValueTexts (where);
                                         expectTextToValue (where);
                                     });
}

TEST (Parameters, TextsIgnoreAnInstalledCommaLocale)
{
    if (ondrel::test::systemCommaLocaleName().empty())
        GTEST_SKIP() << "no comma-decimal system locale is installed (scripts/setup.sh generates de_DE.UTF-8)";
    ondrel::test::underCommaLocales (true,
                                     [] (const std::string& where)
                                     {
                                         expectValueTexts (where);
                                         expectTextToValue (where);
                                     });
}

TEST (Parameters, RangesDefaultsAndMidTravel)
{
    ondrel::params::ParameterStore store;
    struct Case
    {
        const char* id;
        const char* name;
        float min, max, defaultValue;
        const char* label;
        const char* defaultText;
        const char* midText;
    };
    const Case cases[] = {
        {"rate", "Rate", 0.05f, 4.0f, 0.5f, "Hz", "0.50 Hz", "0.70 Hz"},
        {"depth", "Depth", 0, 1, 0.5f, "", "50%", "50%"},
        {"spread", "Spread", 0, 1, 0.4f, "", "40%", "50%"},
        {"swirl", "Swirl", 0, 1, 0.5f, "", "50%", "50%"},
        {"lush", "Lush", 0, 1, 0.6f, "", "60%", "50%"},
        {"width", "Width", 0, 1, 0.8f, "", "80%", "50%"},
        {"mix", "Mix", 0, 1, 0.5f, "", "50%", "50%"},
        {"output", "Output", -24, 12, 0.0f, "dB", "0.0 dB", "-6.0 dB"},
        {"bloom", "Bloom", 0, 1, 0.5f, "", "50%", "50%"},
        {"bloomon", "Bloom On", 0, 1, 0.0f, "", "Off", "On"},
        {"split1", "Split Low/Body", 60, 500, 200, "", "200 Hz", "173 Hz"},
        {"split2", "Split Body/Mids", 300, 3000, 1000, "", "1 kHz", "949 Hz"},
        {"split3", "Split Mids/Air", 1500, 12000, 4000, "", "4 kHz", "4.24 kHz"},
        {"amtlow", "Low Amount", 0, 1, 0.0f, "", "0%", "50%"},
        {"amtbody", "Body Amount", 0, 1, 0.75f, "", "75%", "50%"},
        {"amtmids", "Mids Amount", 0, 1, 1.0f, "", "100%", "50%"},
        {"amtair", "Air Amount", 0, 1, 0.8f, "", "80%", "50%"},
    };
    for (const auto& c : cases)
    {
        const int i = indexOf (c.id);
        ASSERT_GE (i, 0) << c.id;
        const auto& p = table[(size_t)i];
        EXPECT_STREQ (p.name, c.name);
        EXPECT_STREQ (p.label, c.label) << c.id;
        const auto& range = store.range (i);
        EXPECT_FLOAT_EQ (range.start, c.min) << c.id;
        EXPECT_FLOAT_EQ (range.end, c.max) << c.id;
        if (std::string (c.id) != "bloomon")
        {
            EXPECT_EQ (range.interval, 0.0f) << c.id;
            EXPECT_FALSE (range.symmetricSkew) << c.id;
        }
        EXPECT_FLOAT_EQ (store.toPlain (i, store.freshNormalised (i)), c.defaultValue) << c.id;
        EXPECT_EQ (valueText (p, store.get (i)), c.defaultText) << c.id;
        EXPECT_EQ (valueText (p, store.toPlain (i, 0.5f)), c.midText) << c.id;
    }

    EXPECT_FLOAT_EQ (store.range (indexOf ("rate")).skew, 0.38412177f);
    const float splitSkews[] = {0.5106f, 0.4861f, 0.5163f};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR (store.range (indexOf (ParamIDs::split[(size_t)k])).skew, splitSkews[k], 1e-4f);
}

TEST (Parameters, TableSplitSkewsPutTheGeometricMeanAtMidTravel)
{
    for (const auto which : {Param::split1, Param::split2, Param::split3})
    {
        const auto& p = info (which);
        EXPECT_EQ (p.skew, skewForCentre (p.min, p.max, std::sqrt (p.min * p.max))) << p.id;
    }
}

TEST (Parameters, OutputGainFloor)
{
    EXPECT_EQ (outputGain (-100.0f), 0.0f);
    EXPECT_EQ (outputGain (-120.0f), 0.0f);
    EXPECT_FLOAT_EQ (outputGain (0.0f), 1.0f);
    EXPECT_NEAR (outputGain (-24.0f), std::pow (10.0f, -1.2f), 1e-7f);
}
} // namespace
