// SPDX-License-Identifier: GPL-3.0-or-later
// ondrel-render: its option and value parsing called directly, and the built program run
// on files made here.
#include "corvel/UpdateCheck.h"
#include "editor/OndrelChorusEditor.h"
#include "ondrel/BuildInfo.h"
#include "parameters/FactoryPresets.h"
#include "parameters/NumberText.h"
#include "render/CommandLine.h"
#include "render/EditorPicture.h"
#include "render/ParameterValues.h"
#include "render/Render.h"
#include "support/Locales.h"
#include "support/ProcessorHarness.h"
#include "support/RenderTool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

namespace
{
using namespace ondrel::test;
using ondrel::render::parseCommandLine;
using ondrel::render::parseParameterValue;

// Sample counts written as plain numbers in the tests below are worked out from this rate: 0.1 s
// is 4800 samples, 0.2 s is 9600 and the 20 ms bypass fade is 960. Changing it would leave those
// numbers compiling but wrong.
constexpr double rate48 = 48000.0;
// A second rate, so that the WAV tests also show the rate itself surviving the trip through the
// tool. At this rate 4410 samples are 0.1 s and 17640 are 0.4 s.
constexpr double rate44 = 44100.0;

// An empty message fails as well, so an error that says nothing is caught along with one that runs
// over several lines. A trailing newline counts as a line break, which is why callers holding a
// program's stderr trim its end first.
bool isOneLine (const juce::String& message) { return message.isNotEmpty() && !message.containsAnyOf ("\r\n"); }

// Dereferences what getParameter returns, and that is null for an ID the processor does not have,
// so the ID must be a real one. The reference belongs to the processor and is good for as long as
// `p` lives.
juce::RangedAudioParameter& parameter (OndrelChorusProcessor& p, const char* id) { return *p.apvts.getParameter (id); }

//==============================================================================
TEST (RenderValues, TextReadsAsTheParametersOwnTextToValue)
{
    // One reading to try: the text goes both to the tool's parser and to the parameter's own, and
    // the two must agree.
    struct Case
    {
        const char* id;
        const char* text;
        float ownUnits; // what the text means, to catch both sides being wrong alike
    };
    // The spellings vary in the space before the unit, in letter case, in the sign and in a
    // missing leading zero. For example "0.2k" on split1 must come out as 200 Hz, and ".5%" on
    // amtair as 0.005, not 0.5.
    const Case cases[] = {
        {"split2", "1.5 kHz", 1500.0f}, {"split2", "1.5k", 1500.0f},   {"split3", "2K", 2000.0f},
        {"split2", " 800 Hz ", 800.0f}, {"split1", "0.2k", 200.0f},    {"depth", "50 %", 0.5f},
        {"output", "-3 db", -3.0f},     {"split3", "4000Hz", 4000.0f}, {"depth", "70%", 0.7f},
        {"depth", "70 %", 0.7f},        {"amtair", ".5%", 0.005f},     {"output", "-3dB", -3.0f},
        {"output", "+3 dB", 3.0f},      {"rate", "2 Hz", 2.0f},        {"bloomon", "on", 1.0f},
        {"bloomon", "Off", 0.0f},       {"bloomon", "TRUE", 1.0f},     {"bloomon", "no", 0.0f},
    };

    OndrelChorusProcessor p;
    for (const auto& c : cases)
    {
        auto& param = parameter (p, c.id);
        // Starts outside the normalised range of 0 to 1, so a parser that reports success without
        // writing a result fails the comparisons that follow.
        float normalised = -1.0f;
        ASSERT_TRUE (parseParameterValue (param, c.text, normalised).wasOk()) << c.id << "=" << c.text;
        // Exact equality holds because both sides should end in the same conversion. The text is
        // trimmed for the parameter's own parser alone: the tool has to cope with the blanks in "
        // 800 Hz " by itself.
        EXPECT_EQ (normalised, param.getValueForText (juce::String (c.text).trim())) << c.id << "=" << c.text;
        // The tolerance grows with the value, as float rounding does: 4000 Hz may be off by 0.04,
        // while values of 1 and below get a flat 1e-5. For 0.005 that still tells a correct
        // reading from one wrong by a factor of a hundred.
        EXPECT_NEAR (param.convertFrom0to1 (normalised), c.ownUnits, 1e-5f * std::max (1.0f, std::abs (c.ownUnits)))
            << c.id << "=" << c.text;
    }
}

// A number without a unit is taken in the range the parameter itself uses, so "0.7" for depth is
// 70 percent and "1500" for split2 is 1500 Hz. The expected value therefore comes from
// convertTo0to1 on the bare number and leaves the parameter's text parser out of it.
TEST (RenderValues, PlainNumbersAreInTheParametersOwnUnits)
{
    // Exponents and a leading plus belong to a plain number too: "1.2e4" is 12000 and "+.5" is
    // 0.5. A switch takes 1 and 0.
    const std::pair<const char*, const char*> cases[] = {
        {"depth", "0.7"}, {"mix", "0"},     {"split2", "1500"}, {"split3", "1.2e4"}, {"output", "-3"},
        {"rate", "0.25"}, {"bloomon", "1"}, {"bloomon", "0"},   {"amtlow", "+.5"},
    };

    OndrelChorusProcessor p;
    for (const auto& [id, text] : cases)
    {
        auto& param = parameter (p, id);
        float normalised = -1.0f;
        ASSERT_TRUE (parseParameterValue (param, text, normalised).wasOk()) << id << "=" << text;
        EXPECT_EQ (normalised, param.convertTo0to1 (juce::String (text).getFloatValue())) << id << "=" << text;
    }
}

// Each text must be refused outright, neither clamped to the range nor read up to the first odd
// character. A typing mistake would otherwise give a render with a setting nobody asked for.
TEST (RenderValues, RejectsTextWithoutANumberAndNumbersOutsideTheRange)
{
    // Note that "70" fails for depth although "70%" is accepted elsewhere: without the percent
    // sign it means 70 on a range that ends at 1. "1e999" is a well-formed number too large for a
    // float or a double, and the "7O%" further down holds the letter O, not a zero.
    const std::pair<const char*, const char*> cases[] = {
        {"depth", "deep"},
        {"depth", ""},
        {"split1", "kHz"},
        {"bloomon", "maybe"},
        {"bloomon", "0.5"},
        {"bloomon", "2"},
        {"depth", "70"},
        {"output", "-30"},
        {"split1", "20000"},
        {"rate", "nan"},
        {"rate", "inf"},
        {"depth", "1e999"},
        {"mix", "%"},
        {"output", "dB"},
        // What the framework's text parsers would read as something else: a decimal
        // comma, a number with more after it, a unit of another parameter, a value past
        // the end of the range.
        {"depth", "0,5"},
        {"split3", "4k5"},
        {"depth", "7O%"},
        {"rate", "1/4"},
        {"rate", "120bpm"},
        {"depth", "150%"},
        {"output", "+40dB"},
        {"split1", "20k"},
        {"depth", "50 dB"},
        {"split2", "1.5 kHz2"},
        {"output", "-3%"},
        {"bloomon", "onn"},
        {"amtlow", "-1%"},
        {"mix", "50%%"},
    };

    OndrelChorusProcessor p;
    for (const auto& [id, text] : cases)
    {
        float normalised = -1.0f;
        const auto result = parseParameterValue (parameter (p, id), text, normalised);
        // When a text is wrongly accepted, the value it was read as is printed, which usually
        // shows which part of the text the parser stopped at.
        EXPECT_TRUE (result.failed()) << id << "=" << text << " gave " << normalised;
        EXPECT_TRUE (isOneLine (result.getErrorMessage())) << result.getErrorMessage();
    }
}

// The message says what went wrong in the user's own text.
TEST (RenderValues, ErrorsSayWhatWasReadAndWhatWasLeftOver)
{
    // Pairs a refused text with a piece of the message it must produce. `says` is matched with
    // contains, so the wording around it may change without touching the table.
    struct Case
    {
        const char* id;
        const char* text;
        const char* says;
    };
    // The leftover messages split the text at the point where reading stopped: "4k5" is read as
    // "4k", a complete number with its unit, and "5" remains. The range messages give the limits
    // twice, first as plain numbers and then as the parameter's own text, because both ways of
    // writing a value are accepted.
    const Case cases[] = {
        {"depth", "0,5", "write decimals with a point, as in '0.5'"},
        {"split2", "1,5 kHz", "as in '1.5 kHz'"},
        {"split3", "4k5", "read '4k', then '5' is left over"},
        {"depth", "7O%", "read '7', then 'O%' is left over"},
        {"rate", "1/4", "read '1', then '/4' is left over"},
        {"rate", "120bpm", "read '120', then 'bpm' is left over"},
        {"depth", "150%", "'150%' is outside the range of Depth, 0 .. 1 (0% .. 100%)"},
        {"output", "+40dB", "'+40dB' is outside the range of Output, -24 .. 12 (-24.0 dB .. +12.0 dB)"},
        {"depth", "50", "'50' is outside the range of Depth"},
        {"bloomon", "maybe", "a switch takes on or off"},
    };

    OndrelChorusProcessor p;
    for (const auto& c : cases)
    {
        float normalised = -1.0f;
        const auto result = parseParameterValue (parameter (p, c.id), c.text, normalised);
        ASSERT_TRUE (result.failed()) << c.id << "=" << c.text;
        EXPECT_TRUE (result.getErrorMessage().contains (c.says))
            << c.id << "=" << c.text << ": " << result.getErrorMessage();
    }
}

// A parameter added later takes its reading from its own kind and value text: a list of
// choices by its names, a switch by on/off, a new unit as its text shows it.
TEST (RenderValues, ChoicesSwitchesAndUnknownUnitsReadFromTheParameterItself)
{
    // The names are picked to trip a careless match: "1/8" is the beginning of "1/8 dotted", so a
    // search by prefix would settle for index 1 instead of 2. They also look like fractions, which
    // a number parser would read as 1 with something left over.
    juce::AudioParameterChoice note ({"note", 1}, "Note", {"1/4", "1/8", "1/8 dotted", "1/16"}, 1);
    juce::AudioParameterBool sync ({"sync", 1}, "Sync", false);
    // This parameter is given a function from value to text but none for the way back. The unit
    // "ms" can therefore be learned solely from the text the parameter shows for a value, which is
    // what the "250 ms" and "250 s" cases below depend on.
    juce::AudioParameterFloat time ({"time", 1}, "Time", {1.0f, 500.0f}, 20.0f,
                                    juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                        [] (float v, int) { return juce::String (v, 1) + " ms"; }));

    // Turns a refusal into nullopt, so accepted and refused texts can stand in one list of
    // equal-looking checks. Accepted values come back in the parameter's own units, which for a
    // choice is its index: "1/8 dotted" becomes 2 of 0 to 3, is normalised to 2/3 and converted
    // back to 2.
    const auto reads = [] (const juce::RangedAudioParameter& param, const char* text) -> std::optional<float>
    {
        float normalised = -1.0f;
        if (parseParameterValue (param, text, normalised).failed())
            return std::nullopt;
        return param.convertFrom0to1 (normalised);
    };
    EXPECT_EQ (reads (note, "1/8 dotted"), 2.0f);
    EXPECT_EQ (reads (note, "1/16"), 3.0f);
    EXPECT_EQ (reads (note, "1/4"), 0.0f);
    // A choice can be given by its index as well as by name. Four names make 0 to 3 valid, so "4"
    // is refused below, and so is "1.5", which lies between two entries.
    EXPECT_EQ (reads (note, "0"), 0.0f);
    EXPECT_EQ (reads (note, "3"), 3.0f);
    EXPECT_EQ (reads (note, "4"), std::nullopt);
    EXPECT_EQ (reads (note, "1/2"), std::nullopt);
    EXPECT_EQ (reads (note, "1.5"), std::nullopt);
    EXPECT_EQ (reads (sync, "on"), 1.0f);
    EXPECT_EQ (reads (sync, "0"), 0.0f);
    EXPECT_EQ (reads (sync, "half"), std::nullopt);
    EXPECT_EQ (reads (time, "250 ms"), 250.0f);
    EXPECT_EQ (reads (time, "250ms"), 250.0f);
    EXPECT_EQ (reads (time, "250"), 250.0f);
    // A number in the right range with some other unit is refused, not converted: 250 s is not
    // read as 250 ms.
    EXPECT_EQ (reads (time, "250 s"), std::nullopt);
    EXPECT_EQ (reads (time, "600 ms"), std::nullopt);

    float normalised = -1.0f;
    // The message for an unknown choice has to list the names that would have worked, since the
    // user cannot guess them from the refused text.
    const auto unknownChoice = parseParameterValue (note, "1/2", normalised);
    EXPECT_TRUE (unknownChoice.getErrorMessage().contains ("1/4, 1/8, 1/8 dotted, 1/16"))
        << unknownChoice.getErrorMessage();
}

TEST (RenderValues, SettingsApplyInOrderAndNameUnknownIds)
{
    // Settings are applied from left to right, so when an ID is repeated the last one counts:
    // depth is first 0.2 and ends at 0.9. The tolerance on split2 allows for rounding on the way
    // into the store and back.
    ondrel::params::ParameterStore store;
    EXPECT_TRUE (
        ondrel::render::applySettings (store, {{"depth", "0.2"}, {"split2", "1.5 kHz"}, {"depth", "90%"}}).wasOk());
    EXPECT_FLOAT_EQ (store.get (ondrel::params::Param::depth), 0.9f);
    EXPECT_NEAR (store.get (ondrel::params::Param::split2), 1500.0f, 1e-2f);

    // IDs are case-sensitive: "Depth" is the name people see, while the ID is "depth". A valid
    // setting stands before it, so the failure must come from the second entry and name that one.
    const auto unknown = ondrel::render::applySettings (store, {{"mix", "0"}, {"Depth", "0.5"}});
    ASSERT_TRUE (unknown.failed());
    EXPECT_TRUE (unknown.getErrorMessage().contains ("'Depth'")) << unknown.getErrorMessage();
}

//==============================================================================
// Whatever locale the process running the tool's code has installed, its tables, messages
// and readings of numbers stay the same.
TEST (RenderValues, IgnoreTheProcessLocale)
{
    // Gathers into one string what a locale with a decimal comma could alter: the parameter table,
    // error messages that quote numbers, and the values read from text. A successful applySettings
    // has an empty message and adds just a line break here, so its effect shows in the normalised
    // values written out at the end.
    const auto observe = []
    {
        ondrel::params::ParameterStore store;
        juce::String seen = ondrel::render::parameterTable (ondrel::render::parametersOf (store));
        ondrel::render::Options options;
        seen << parseCommandLine ({"--tail", "-1", "in.wav", "out.wav"}, options).getErrorMessage() << "\n";
        seen << ondrel::render::applySettings (store, {{"split2", "1500.5"}, {"rate", "1.25 Hz"}, {"output", "-7.5"}})
                    .getErrorMessage()
             << "\n";
        seen << ondrel::render::applySettings (store, {{"depth", "2"}}).getErrorMessage() << "\n";
        for (int i = 0; i < ondrel::params::numParameters; ++i)
            seen << ondrel::text::exact (store.normalised (i)) << " ";
        return seen;
    };
    // Taken before a comma locale is installed, as the yardstick for the later runs. The check on
    // the next line compares it with fixed text, because two runs that were wrong in the same way
    // would still equal each other.
    const auto classic = observe();
    EXPECT_TRUE (classic.contains ("0.05 .. 4 (0.05 Hz .. 4.0 Hz)")) << classic;
    // Runs the same observation again under each locale the helper installs, and names that locale
    // when the text differs from the first run.
    ondrel::test::underCommaLocales (false,
                                     [&] (const std::string& where) { EXPECT_EQ (observe(), classic) << where; });
}

TEST (RenderCommandLine, ReadsOptionsInBothFormsAndDefaults)
{
    // File names on the command line are taken relative to the current folder, so the expected
    // paths are built from it instead of being written out.
    const auto here = juce::File::getCurrentWorkingDirectory();

    // With two file names and nothing else, the other fields must keep their defaults. A bit depth
    // of 0 stands for "not given": the choice is then left to the output format, and the tests of
    // the built program further down show float for WAV and 24 bits for FLAC.
    ondrel::render::Options plain;
    ASSERT_TRUE (parseCommandLine ({"in.wav", "out.wav"}, plain).wasOk());
    EXPECT_EQ (plain.action, ondrel::render::Action::render);
    EXPECT_EQ (plain.input, here.getChildFile ("in.wav"));
    EXPECT_EQ (plain.output, here.getChildFile ("out.wav"));
    EXPECT_EQ (plain.blockSize, 512);
    EXPECT_EQ (plain.tailSeconds, 0.0);
    EXPECT_FALSE (plain.bypassAtSeconds.has_value());
    EXPECT_EQ (plain.bitDepth, 0);
    EXPECT_FALSE (plain.monoOutput);
    EXPECT_EQ (plain.editorPng, juce::File());

    ondrel::render::Options o;
    // Options, settings and file names are mixed on purpose. An option takes its value after "="
    // or from the next argument, a word with "=" in it is a setting, and the two words left over
    // are input and output in that order. An absolute path such as /tmp/out.flac is kept as it is.
    ASSERT_TRUE (parseCommandLine ({"--block=64", "--tail", "1.5", "in.wav", "depth=0.7", "--bypass-at=0.25", "--bits",
                                    "16", "--mono", "/tmp/out.flac", "split2=1.5 kHz", "--state", "a.bin",
                                    "--save-state=b.bin", "--editor-png", "w.png"},
                                   o)
                     .wasOk());
    EXPECT_EQ (o.action, ondrel::render::Action::render);
    EXPECT_EQ (o.blockSize, 64);
    EXPECT_EQ (o.tailSeconds, 1.5);
    EXPECT_EQ (o.bypassAtSeconds, 0.25);
    EXPECT_EQ (o.bitDepth, 16);
    EXPECT_TRUE (o.monoOutput);
    EXPECT_EQ (o.output, juce::File ("/tmp/out.flac"));
    EXPECT_EQ (o.stateIn, here.getChildFile ("a.bin"));
    EXPECT_EQ (o.stateOut, here.getChildFile ("b.bin"));
    EXPECT_EQ (o.editorPng, here.getChildFile ("w.png"));
    // Settings keep their order and their raw text. They are parsed later against the parameter
    // itself, so "1.5 kHz" arrives here with its blank and its unit intact.
    ASSERT_EQ (o.settings.size(), 2u);
    EXPECT_EQ (o.settings[1].id, "split2");
    EXPECT_EQ (o.settings[1].text, "1.5 kHz");

    ondrel::render::Options files;
    // After a lone "--" the remaining words are file names, whatever they look like. Without it
    // "a=b.wav" would be read as a setting and "--c.wav" as an unknown option. The "mix=0" in
    // front of the separator is still a setting.
    ASSERT_TRUE (parseCommandLine ({"mix=0", "--", "a=b.wav", "--c.wav"}, files).wasOk());
    EXPECT_EQ (files.input.getFileName(), "a=b.wav");
    EXPECT_EQ (files.output.getFileName(), "--c.wav");

    ondrel::render::Options stateOnly, pictureOnly, generate;
    // With no file names but something to save, nothing is rendered: the settings are resolved and
    // written out. Asking for a picture of the window counts as something to save just as
    // --save-state does.
    ASSERT_TRUE (parseCommandLine ({"--state", "a.bin", "depth=1", "--save-state", "b.bin"}, stateOnly).wasOk());
    EXPECT_EQ (stateOnly.action, ondrel::render::Action::settingsOnly);
    ASSERT_TRUE (parseCommandLine ({"depth=1", "--editor-png=w.png"}, pictureOnly).wasOk());
    EXPECT_EQ (pictureOnly.action, ondrel::render::Action::settingsOnly);
    EXPECT_EQ (pictureOnly.editorPng, here.getChildFile ("w.png"));
    // The scale is optional, so that "no --scale given" can be told from a scale of 1. The command
    // line needs that difference to refuse --scale without a picture.
    EXPECT_FALSE (pictureOnly.editorScale.has_value());
    ondrel::render::Options scaled;
    ASSERT_TRUE (parseCommandLine ({"--editor-png", "w.png", "--scale", "1.5"}, scaled).wasOk());
    EXPECT_EQ (scaled.editorScale, 1.5);
    ondrel::render::Options changes;
    ASSERT_TRUE (
        parseCommandLine ({"in.wav", "--change-at", "2.5", "depth=0.8", "out.wav", "--change-at=1", "mix=0"}, changes)
            .wasOk());
    // Each --change-at claims the ID=VALUE right after its time, so neither ends up among the
    // ordinary settings. The changes stay in the order they were written, 2.5 s before 1 s;
    // putting them in order of time is not the parser's job.
    ASSERT_EQ (changes.changes.size(), 2u);
    EXPECT_EQ (changes.changes[0].seconds, 2.5);
    EXPECT_EQ (changes.changes[0].setting.id, "depth");
    EXPECT_EQ (changes.changes[0].setting.text, "0.8");
    EXPECT_EQ (changes.changes[1].seconds, 1.0);
    EXPECT_EQ (changes.changes[1].setting.id, "mix");
    EXPECT_TRUE (changes.settings.empty());
    EXPECT_EQ (changes.output, here.getChildFile ("out.wav"));

    EXPECT_FALSE (plain.bpm.has_value());
    ondrel::render::Options song;
    ASSERT_TRUE (parseCommandLine ({"in.wav", "--bpm=96", "out.wav", "--start-beat", "12.5"}, song).wasOk());
    // The song's tempo and its first beat are two separate options, and the start beat may fall
    // between beats, as 12.5 does here.
    EXPECT_EQ (song.bpm, 96.0);
    EXPECT_EQ (song.startBeat, 12.5);
    EXPECT_TRUE (song.tempoChanges.empty());
    ondrel::render::Options map;
    ASSERT_TRUE (
        parseCommandLine ({"in.wav", "out.wav", "--bpm", "120", "--bpm-at", "16:96", "--bpm-at=8.5:140"}, map).wasOk());
    // Tempo changes are split at the colon into a beat and a tempo, and like parameter changes
    // they are listed as written: beat 16 comes before beat 8.5.
    ASSERT_EQ (map.tempoChanges.size(), 2u);
    EXPECT_EQ (map.tempoChanges[0].beat, 16.0);
    EXPECT_EQ (map.tempoChanges[0].bpm, 96.0);
    EXPECT_EQ (map.tempoChanges[1].beat, 8.5);
    EXPECT_EQ (map.tempoChanges[1].bpm, 140.0);

    // When generating a signal there is no input, so the single file name is the output.
    ASSERT_TRUE (parseCommandLine ({"--generate", "3", "g.wav"}, generate).wasOk());
    EXPECT_EQ (generate.action, ondrel::render::Action::generate);
    EXPECT_EQ (generate.generateSeconds, 3.0);
}

TEST (RenderCommandLine, RejectsUsageMistakesInOneLine)
{
    // Each line holds one mistake in an otherwise sound command. Some values are plainly wrong;
    // others are fine by themselves but lack the option they belong to, such as --scale without
    // --editor-png, --start-beat without --bpm, or --bpm where nothing is rendered. Presets are
    // numbered from 1 to 12, so 0 and 13 are the nearest numbers that must fail.
    const std::vector<juce::StringArray> cases = {
        {},
        {"in.wav"},
        {"in.wav", "out.wav", "extra.wav"},
        {"--block", "0", "in.wav", "out.wav"},
        {"--block", "1.5", "in.wav", "out.wav"},
        {"--block", "70000", "in.wav", "out.wav"},
        {"in.wav", "out.wav", "--block"},
        {"--bits", "12", "in.wav", "out.wav"},
        {"--tail", "-1", "in.wav", "out.wav"},
        {"--tail", "1s", "in.wav", "out.wav"},
        {"--bypass-at", "soon", "in.wav", "out.wav"},
        {"--frobnicate", "in.wav", "out.wav"},
        {"-x", "in.wav", "out.wav"},
        {"--mono=yes", "in.wav", "out.wav"},
        {"--generate", "0", "g.wav"},
        {"--generate", "2", "g.wav", "depth=1"},
        {"--generate", "2"},
        {"--generate", "2", "g.wav", "--editor-png", "w.png"},
        {"depth=1", "--editor-png"},
        {"--editor-png=", "depth=1"},
        {"--change-at", "1", "in.wav", "out.wav"},
        {"in.wav", "out.wav", "--change-at", "1"},
        {"--change-at", "-1", "depth=1", "in.wav", "out.wav"},
        {"--change-at", "1", "depth=1", "--save-state", "b.bin"},
        {"--generate", "2", "g.wav", "--change-at", "1", "depth=1"},
        {"--preset", "No Such Preset", "in.wav", "out.wav"},
        {"--preset", "0", "in.wav", "out.wav"},
        {"--preset", "13", "in.wav", "out.wav"},
        {"--preset", "1.5", "in.wav", "out.wav"},
        {"in.wav", "out.wav", "--preset"},
        {"--list-presets=all"},
        {"--generate", "2", "g.wav", "--preset", "1"},
        {"--scale", "2", "in.wav", "out.wav"},
        {"--editor-png", "w.png", "--scale", "0"},
        {"--editor-png", "w.png", "--scale", "5"},
        {"--editor-png", "w.png", "--scale", "large"},
        {"--editor-png", "w.png", "--scale"},
        {"--start-beat", "4", "in.wav", "out.wav"},
        {"--bpm", "0", "in.wav", "out.wav"},
        {"--bpm", "1000", "in.wav", "out.wav"},
        {"--bpm", "fast", "in.wav", "out.wav"},
        {"--bpm", "120", "--start-beat", "-1", "in.wav", "out.wav"},
        {"--bpm", "120", "depth=1", "--save-state", "b.bin"},
        {"in.wav", "out.wav", "--bpm"},
        {"--bpm-at", "8:96", "in.wav", "out.wav"},
        {"--bpm", "120", "--bpm-at", "8", "in.wav", "out.wav"},
        {"--bpm", "120", "--bpm-at", "eight:96", "in.wav", "out.wav"},
        {"--bpm", "120", "--bpm-at", "8:0", "in.wav", "out.wav"},
        {"--bpm", "120", "--bpm-at", "-1:96", "in.wav", "out.wav"},
        {"--bpm", "120", "--bpm-at", "8:96:100", "in.wav", "out.wav"},
    };
    for (const auto& args : cases)
    {
        ondrel::render::Options o;
        const auto result = parseCommandLine (args, o);
        EXPECT_TRUE (result.failed()) << args.joinIntoString (" ");
        // One line per mistake is what lets the tool print the message after its own name on
        // stderr, as the tests of the built program expect.
        EXPECT_TRUE (isOneLine (result.getErrorMessage())) << result.getErrorMessage();
    }
}

// Every option --help lists reads in the form it shows: a flag refuses a value, an option
// with an argument asks for it when none follows; a name it does not list is unknown.
TEST (RenderCommandLine, EveryOptionTheHelpListsReadsInTheFormItShows)
{
    // The options are taken from the help text itself, so a new one is tested as soon as it is
    // listed. The help's layout matters here: two blanks and two dashes put the first letter of
    // the name at index 4, and lines without a letter there are skipped.
    juce::StringArray listed;
    for (const auto& line : juce::StringArray::fromLines (ondrel::render::helpText()))
        if (line.startsWith ("  --") && juce::CharacterFunctions::isLetter (line[4]))
        {
            // An entry runs up to the first double blank, which separates it from its description.
            // "--block N" would give the name "--block", and the single blank inside the entry
            // marks an option that takes a value.
            const auto entry = line.trim().upToFirstOccurrenceOf ("  ", false, false);
            listed.add (entry);
            const auto name = entry.upToFirstOccurrenceOf (" ", false, false);
            const bool takesValue = entry.containsChar (' ');
            ondrel::render::Options o;
            // An option that needs a value is put last, so that no word follows which could be
            // mistaken for it. A flag is given "=1" instead, which it must refuse.
            const auto misused = takesValue ? parseCommandLine ({"in.wav", "out.wav", name}, o)
                                            : parseCommandLine ({name + "=1", "in.wav", "out.wav"}, o);
            EXPECT_EQ (misused.getErrorMessage(),
                       name + (takesValue ? " needs a value (see --help)" : " takes no value"))
                << entry;
        }
    // Guards the loop above: if the help's layout changed and no line matched any more, the test
    // would otherwise pass without having checked a single option.
    EXPECT_GE (listed.size(), 20) << listed.joinIntoString (" | ");
    ondrel::render::Options o;
    EXPECT_EQ (parseCommandLine ({"--preset-file", "a.xml"}, o).getErrorMessage(),
               "unknown option '--preset-file' (see --help)");
}

// What a mistake says, word for word: scripts and users read these messages.
TEST (RenderCommandLine, UsageMistakesSayWhatEachOptionNeeds)
{
    // Here the whole message is compared, not a part of it, so a change of wording has to be made
    // in this table too. A null message marks the one case whose ending comes from the preset
    // store; for that one the loop checks the beginning alone.
    const struct
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        {{"--bpm", "1000", "in.wav", "out.wav"}, "--bpm needs a number of beats a minute from 1 to 999, not '1000'"},
        {{"--bpm", "120", "--start-beat", "-1", "in.wav", "out.wav"},
         "--start-beat needs a number of quarter notes from 0 to 1e+06, not '-1'"},
        {{"--bpm", "120", "--bpm-at", "8:0", "in.wav", "out.wav"},
         "--bpm-at needs BEAT:BPM, a quarter note from 0 to 1e+06 and beats a minute from 1 to 999, not '8:0'"},
        {{"--bpm-at", "8:96", "in.wav", "out.wav"},
         "--bpm-at changes the tempo of a song playing at --bpm: give --bpm too"},
        {{"--tail", "1s", "in.wav", "out.wav"}, "--tail needs a number of seconds from 0 to 3600, not '1s'"},
        {{"--block", "1.5", "in.wav", "out.wav"}, "--block needs a whole number from 1 to 65536, not '1.5'"},
        {{"--bits", "12", "in.wav", "out.wav"}, "--bits needs 16, 24 or 32, not '12'"},
        {{"in.wav", "out.wav", "--change-at", "1"}, "--change-at needs SECONDS and then ID=VALUE"},
        {{"--editor-png", "w.png", "--editor-size", "50%"},
         "--editor-size needs a whole percentage from 75 to 200, not '50%'"},
        {{"--editor-png", "w.png", "--scale=5"}, "--scale needs a display scale from 0.5 to 4, not '5'"},
        {{"--editor-png=", "depth=1"}, "--editor-png needs a file name"},
        {{"--save-preset", "a/b"}, nullptr}, // the preset store's own reason, after the name
        {{"--generate", "0", "g.wav"}, "--generate needs a length above 0 seconds"},
        {{"-x", "in.wav", "out.wav"}, "unknown option '-x' (see --help)"},
    };
    for (const auto& c : cases)
    {
        ondrel::render::Options o;
        const auto message = parseCommandLine (c.args, o).getErrorMessage();
        // The comparison includes punctuation and the quoted argument, which must be repeated as
        // typed: "1s" stays "1s" and is not shortened to the number that could be read from it.
        if (c.message != nullptr)
            EXPECT_EQ (message, c.message) << c.args.joinIntoString (" ");
        else
            EXPECT_TRUE (message.startsWith ("--save-preset 'a/b': ")) << message;
    }
}

//==============================================================================
// The built program.

/** Noise with a few samples beyond full scale, which a float file must carry unclipped. */
juce::AudioBuffer<float> testInput (int channels, int samples, juce::int64 seed = 7)
{
    // Needs more than 101 samples, as the two peaks go to fixed positions. They sit at 100 and
    // 101, not at one index, because with a single channel both land in that channel and the
    // second would overwrite the first.
    auto b = noise (channels, samples, 0.5f, seed);
    b.setSample (0, 100, 1.75f);
    b.setSample (channels - 1, 101, -3.0f);
    return b;
}

// Compares the bytes, which is stricter than comparing floats: 0.0 and -0.0 differ here. The
// lengths are checked first, since memcmp would otherwise read past the end of the shorter buffer.
bool sameChannel (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    return a.getNumSamples() == b.getNumSamples() &&
           std::memcmp (a.getReadPointer (channelA), b.getReadPointer (channelB),
                        sizeof (float) * (size_t)a.getNumSamples()) == 0;
}

// At mix 0 and 0 dB the processor passes the dry signal through, so whatever differs between the
// files was changed by the tool's reading, channel handling, block splitting or writing.
TEST (RenderTool, MixZeroAtZeroDecibelsIsBitExactThroughFloatWav)
{
    struct Case
    {
        int inChannels;
        juce::StringArray extraArgs;
        int outChannels;
    };
    // The last case uses blocks of 37 samples, which do not divide the length: 17640 is 476 blocks
    // of 37 and 28 samples more. A short final block that was dropped or padded would show.
    const Case cases[] = {
        {2, {}, 2},
        {1, {}, 2}, // mono in, both output channels carry it
        {1, {"--mono"}, 1},
        {2, {"--block", "37"}, 2},
    };

    TempFolder folder;
    for (const auto& c : cases)
    {
        const auto input = testInput (c.inChannels, 17640);
        ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), input, rate44));

        // The output gain is written out as 0 dB, and the extra arguments follow the file names,
        // where the command line accepts them too.
        juce::StringArray args{"in.wav", "out.wav", "mix=0", "output=0 dB"};
        args.addArray (c.extraArgs);
        const auto run = runTool (folder.path(), args);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        // The input's few samples beyond full scale pass into the float file, and the
        // tool says so.
        EXPECT_TRUE (run.err.startsWith ("ondrel-render: warning: the output peaks at +") &&
                     isOneLine (run.err.trimEnd()))
            << run.err;

        const auto out = readAudio (folder.file ("out.wav"));
        EXPECT_TRUE (out.floatingPoint);
        EXPECT_EQ (out.bitsPerSample, 32);
        EXPECT_EQ (out.sampleRate, rate44);
        // An assertion, because the loop below reads as many channels as the case expects and
        // would go past the end of a file with fewer.
        ASSERT_EQ (out.samples.getNumChannels(), c.outChannels);
        // For a mono input the index stops at 0, so the left and right outputs are both compared
        // with the single input channel.
        for (int ch = 0; ch < c.outChannels; ++ch)
            EXPECT_TRUE (sameChannel (out.samples, ch, input, std::min (ch, c.inChannels - 1)))
                << args.joinIntoString (" ") << ", channel " << ch;
    }

    // Mono out from a stereo file runs the mono layout on the mix of both channels.
    const auto stereo = testInput (2, 4410);
    ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), stereo, rate44));
    ASSERT_EQ (runTool (folder.path(), {"in.wav", "out.wav", "mix=0", "--mono"}).exitCode, 0);
    // Each channel counts half in the downmix, so a left sample of 0.2 and a right one of 0.6 give
    // 0.4. The result must be equal bit for bit, so this sum has to keep the same float arithmetic
    // as the tool's.
    juce::AudioBuffer<float> downmix (1, stereo.getNumSamples());
    for (int i = 0; i < stereo.getNumSamples(); ++i)
        downmix.setSample (0, i, 0.5f * stereo.getSample (0, i) + 0.5f * stereo.getSample (1, i));
    EXPECT_TRUE (identical (readAudio (folder.file ("out.wav")).samples, downmix));
}

/** A shell command's exit status, its standard error and the bytes of its standard output. */
struct CommandRun
{
    // Stays at -1 unless the command ended by itself, so a command killed by a signal cannot be
    // taken for one that returned 0.
    int exitCode = -1;
    juce::String err;
    juce::MemoryBlock out;
};

// The command goes to the shell as it is, so callers have to quote file names in it themselves.
// Output and errors are captured in temporary files that vanish when this function returns, and
// they are outside the working folder. Reading from /dev/null keeps a program that asks a question
// from waiting for an answer.
CommandRun runCommand (const juce::File& workingFolder, const juce::String& command)
{
    juce::TemporaryFile outFile, errFile;
    const auto line = "cd " + shellQuoted (workingFolder.getFullPathName()) + " && " + command + " > " +
                      shellQuoted (outFile.getFile().getFullPathName()) + " 2> " +
                      shellQuoted (errFile.getFile().getFullPathName()) + " < /dev/null";
    CommandRun run;
    // The redirections belong to the command after "&&". If the folder cannot be entered, the
    // command does not run and the status is that of the failed cd.
    const int status = std::system (line.toRawUTF8());
    // std::system returns a packed wait status, not the exit code itself. A program that is not
    // installed shows as the shell's own code 127, so a missing sox or ffmpeg fails the test and
    // is not passed over.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.err = errFile.getFile().loadFileAsString();
    outFile.getFile().loadFileAsData (run.out);
    return run;
}

/** The chunks of a RIFF WAVE file in their order: "RIFF", the size, "WAVE", then chunks
    of a four-letter id, a little-endian 32-bit size and that many bytes (plus one to
    make it even). Empty when the file is no such thing. */
std::vector<std::pair<std::string, juce::MemoryBlock>> wavChunks (const juce::File& file)
{
    juce::MemoryBlock bytes;
    std::vector<std::pair<std::string, juce::MemoryBlock>> chunks;
    // The length is checked before the two comparisons, which read the first 12 bytes. The four
    // bytes between "RIFF" and "WAVE" are the total size and are not looked at.
    if (!file.loadFileAsData (bytes) || bytes.getSize() < 12 || std::memcmp (bytes.getData(), "RIFF", 4) != 0 ||
        std::memcmp (static_cast<const char*> (bytes.getData()) + 8, "WAVE", 4) != 0)
        return chunks;
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // A chunk header takes 8 bytes, so the loop ends when fewer are left, and a stray byte or two
    // at the end of the file is ignored.
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        // Put together byte by byte, which gives the same number on a machine of either byte
        // order: 12 00 00 00 in hexadecimal is 18. Each byte is widened before its shift, so the
        // top one cannot run into a sign bit.
        const size_t size =
            (size_t)b[at + 4] | (size_t)b[at + 5] << 8 | (size_t)b[at + 6] << 16 | (size_t)b[at + 7] << 24;
        // A chunk that claims more than the file holds makes the whole result empty, instead of
        // returning the chunks found so far. The caller's search for "data" then fails at once.
        if (at + 8 + size > bytes.getSize())
            return {};
        chunks.emplace_back (std::string (reinterpret_cast<const char*> (b + at), 4),
                             juce::MemoryBlock (b + at + 8, size));
        // The padding byte is skipped but not counted in the chunk's own size: a chunk of 5 bytes
        // takes 8 + 5 + 1 = 14 in the file, one of 4 bytes takes 12.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// Starts at the highest byte and shifts each one up as the next is added, so the bytes 03 00 give
// 3. It does not check the block's length: callers first assert that the chunk has the size they
// are about to read, and `bytes` may be 4 at most.
unsigned littleEndian (const juce::MemoryBlock& block, size_t at, int bytes)
{
    unsigned value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | (unsigned)static_cast<const juce::uint8*> (block.getData())[at + (size_t)i];
    return value;
}

/** The samples interleaved, as a float file's data chunk holds them (on a little-endian machine). */
juce::MemoryBlock interleaved (const juce::AudioBuffer<float>& samples)
{
    // The block has exactly the size of the samples, so comparing it with a data chunk also
    // compares the lengths. The order is frame by frame: left 0, right 0, left 1, right 1 and so
    // on.
    juce::MemoryBlock block (sizeof (float) * (size_t)samples.getNumChannels() * (size_t)samples.getNumSamples());
    auto* out = static_cast<float*> (block.getData());
    for (int i = 0; i < samples.getNumSamples(); ++i)
        for (int ch = 0; ch < samples.getNumChannels(); ++ch)
            *out++ = samples.getSample (ch, i);
    return block;
}

// The WAV format wants every format but integer PCM to give the size of its format's
// extension (0 for float) and a `fact` chunk with the number of frames; sox warns about
// a 32-bit float file without them. Every float WAV the tool writes is read by sox and by
// FFmpeg without a word, and FFmpeg, the framework and the tool itself read the same
// samples from it, bit for bit.
TEST (RenderTool, FloatWavIsReadByStandardReadersWithoutAWarning)
{
    TempFolder folder;
    const auto input = testInput (2, 4410);
    ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), input, rate44));
    // The three ways the tool comes to write a float WAV: by default, on request with --bits 32,
    // and as a generated signal. Two of them are mono files, so the header fields that depend on
    // the channel count are tested with both counts.
    const std::pair<juce::StringArray, const char*> runs[] = {
        {{"in.wav", "out.wav", "depth=0.8"}, "out.wav"},
        {{"in.wav", "mono.wav", "--mono", "--bits", "32"}, "mono.wav"},
        {{"--generate", "0.25", "signal.wav"}, "signal.wav"},
    };
    for (const auto& [args, name] : runs)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto run = runTool (folder.path(), args);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto file = folder.file (name);
        const auto audio = readAudio (file);
        ASSERT_TRUE (audio.floatingPoint);
        ASSERT_EQ (audio.bitsPerSample, 32);
        const int channels = audio.samples.getNumChannels();
        const auto frames = (unsigned)audio.samples.getNumSamples();
        ASSERT_GT (frames, 0u);

        // The header: format 3 (IEEE float) with an empty extension, then fact, then data.
        const auto chunks = wavChunks (file);
        std::vector<std::string> ids;
        for (const auto& chunk : chunks)
            ids.push_back (chunk.first);
        // Gives the position of the first chunk with this ID, or the number of chunks when there
        // is none. Once "data" is known to be present, a missing "fmt " or "fact" yields a
        // position behind it and fails the order check as well.
        const auto position = [&ids] (const char* id) { return std::find (ids.begin(), ids.end(), id) - ids.begin(); };
        ASSERT_LT (position ("data"), (long)ids.size());
        ASSERT_LT (position ("fmt "), position ("data"));
        ASSERT_LT (position ("fact"), position ("data"));
        const auto& fmt = chunks[(size_t)position ("fmt ")].second;
        // 16 bytes for the basic format fields and 2 for the size of the extension. The size is
        // asserted because the reads below go up to byte 17.
        ASSERT_EQ (fmt.getSize(), 18u);
        EXPECT_EQ (littleEndian (fmt, 0, 2), 3u);
        EXPECT_EQ (littleEndian (fmt, 2, 2), (unsigned)channels);
        // Bytes per frame, at 4 bytes for each 32-bit sample: 8 for a stereo file and 4 for a mono
        // one.
        EXPECT_EQ (littleEndian (fmt, 12, 2), (unsigned)channels * 4);
        EXPECT_EQ (littleEndian (fmt, 14, 2), 32u);
        EXPECT_EQ (littleEndian (fmt, 16, 2), 0u);
        const auto& fact = chunks[(size_t)position ("fact")].second;
        ASSERT_EQ (fact.getSize(), 4u);
        // The fact chunk counts frames, not single samples, so a stereo file gives half the number
        // of floats in its data chunk.
        EXPECT_EQ (littleEndian (fact, 0, 4), frames);

        // The data chunk holds exactly the samples the framework reads.
        const auto samples = interleaved (audio.samples);
        EXPECT_EQ (chunks[(size_t)position ("data")].second, samples);

        const auto quotedName = shellQuoted (name);
        const auto soxi = runCommand (folder.path(), "soxi " + quotedName);
        EXPECT_EQ (soxi.exitCode, 0);
        EXPECT_EQ (soxi.err, "");
        // sox reads through 32-bit integers (and says when samples beyond full scale clip
        // there), so only what it says of the file's header counts.
        const auto sox = runCommand (folder.path(), "sox " + quotedName + " -n");
        EXPECT_EQ (sox.exitCode, 0);
        EXPECT_FALSE (sox.err.contains ("wav:")) << sox.err;
        // (FFmpeg's own guess of a channel layout for a file without one is not about the file.)
        const auto ffmpeg =
            runCommand (folder.path(),
                        "ffmpeg -nostdin -hide_banner -v warning -guess_layout_max 0 -i " + quotedName + " -f f32le -");
        EXPECT_EQ (ffmpeg.exitCode, 0);
        EXPECT_EQ (ffmpeg.err, "");
        // FFmpeg was asked for raw little-endian floats on its standard output, which is the same
        // layout as the interleaved block, so the two can be compared byte for byte.
        EXPECT_EQ (ffmpeg.out, samples);

        // The tool reads its own file as it wrote it: through at mix 0 and 0 dB, bit for bit.
        const auto again = runTool (folder.path(), {name, "again.wav", "mix=0", "output=0"});
        ASSERT_EQ (again.exitCode, 0) << again.err;
        const auto readBack = readAudio (folder.file ("again.wav"));
        ASSERT_EQ (readBack.samples.getNumSamples(), audio.samples.getNumSamples());
        // Without --mono the second run writes two channels even when its input has one, so both
        // are compared with the last channel the input really has.
        for (int ch = 0; ch < readBack.samples.getNumChannels(); ++ch)
            EXPECT_TRUE (sameChannel (readBack.samples, ch, audio.samples, std::min (ch, channels - 1))) << ch;
    }
}

TEST (RenderTool, SavedStateReproducesTheRenderBothWays)
{
    TempFolder folder;
    ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), testInput (2, 24000), rate48));

    // The saved state has to hold the outcome of the four settings, not the text they were given
    // as. The later runs get the state without them and must still sound the same.
    const auto set = runTool (folder.path(), {"in.wav", "set.wav", "depth=0.9", "split2=1.5 kHz", "bloomon=on",
                                              "lush=100%", "--save-state", "s.bin"});
    ASSERT_EQ (set.exitCode, 0) << set.err;
    const auto restored = runTool (folder.path(), {"--state", "s.bin", "in.wav", "restored.wav"});
    ASSERT_EQ (restored.exitCode, 0) << restored.err;
    const auto defaults = runTool (folder.path(), {"in.wav", "defaults.wav"});
    ASSERT_EQ (defaults.exitCode, 0) << defaults.err;

    const auto a = readAudio (folder.file ("set.wav")).samples;
    EXPECT_TRUE (identical (a, readAudio (folder.file ("restored.wav")).samples));
    // The settings must make an audible difference from the defaults. If they did not, the
    // equality above would hold even for a tool that ignored --state altogether.
    EXPECT_GT (maxAbsDiff (a, readAudio (folder.file ("defaults.wav")).samples), 1e-3f);

    // The file is the plug-in's own block: a processor restores it, and the tool writes it
    // back byte for byte.
    juce::MemoryBlock block;
    ASSERT_TRUE (folder.file ("s.bin").loadFileAsData (block));
    OndrelChorusProcessor p;
    p.setStateInformation (block.getData(), (int)block.getSize());
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("depth")->load(), 0.9f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("bloomon")->load(), 1.0f);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    // Restoring a state and saving it again must give the same bytes. Anything lost or rewritten
    // on the way in would show as a difference here.
    EXPECT_EQ (saved, block);

    const auto again = runTool (folder.path(), {"--state", "s.bin", "--save-state", "again.bin"});
    ASSERT_EQ (again.exitCode, 0) << again.err;
    juce::MemoryBlock againBlock;
    ASSERT_TRUE (folder.file ("again.bin").loadFileAsData (againBlock));
    EXPECT_EQ (againBlock, block);

    // Settings on the command line apply on top of the state.
    const auto dry = runTool (folder.path(), {"--state", "s.bin", "in.wav", "dry.wav", "mix=0"});
    ASSERT_EQ (dry.exitCode, 0) << dry.err;
    // Mix 0 lets the input through untouched, so this equality holds as long as the setting wins
    // over the fully wet-and-dry mixture the state asks for. If the state were applied last, its
    // own mix would come back and the chorus would be heard.
    EXPECT_TRUE (identical (readAudio (folder.file ("dry.wav")).samples, readAudio (folder.file ("in.wav")).samples));
}

TEST (RenderTool, ReadsEveryInputFormatAndWritesEveryOutputFormat)
{
    TempFolder folder;
    const auto source = noise (2, 12000, 0.5f, 11);

    // Inputs: with mix 0 the output is the input as the decoder reads it.
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    juce::WavAudioFormat wav;
    constexpr int oggQuality = 4;
    // Fixtures are written through the framework's own encoders. Ogg Vorbis is lossy, so the
    // tool's output is compared below with what the decoder gives for the file and not with
    // `source`.
    ASSERT_TRUE (writeAudio (aiff, folder.file ("in.aiff"), source, rate48, 24));
    ASSERT_TRUE (writeAudio (flac, folder.file ("in.flac"), source, rate48, 24));
    ASSERT_TRUE (writeAudio (ogg, folder.file ("in.ogg"), source, rate48, 32, oggQuality));
    ASSERT_TRUE (writeAudio (wav, folder.file ("in16.wav"), source, rate48, 16));
    for (const auto* name : {"in.aiff", "in.flac", "in.ogg", "in16.wav"})
    {
        const auto run = runTool (folder.path(), {name, "out.wav", "mix=0"});
        ASSERT_EQ (run.exitCode, 0) << name << ": " << run.err;
        const auto decoded = readAudio (folder.file (name)).samples;
        // An empty decode on both sides would count as identical, so the fixture must first prove
        // to hold some samples.
        ASSERT_GT (decoded.getNumSamples(), 0) << name;
        EXPECT_TRUE (identical (readAudio (folder.file ("out.wav")).samples, decoded)) << name;
    }

    // Outputs: the float render, quantised to the requested depth.
    ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), source, rate48));
    ASSERT_EQ (runTool (folder.path(), {"in.wav", "float.wav"}).exitCode, 0);
    const auto reference = readAudio (folder.file ("float.wav")).samples;

    // The names carry the expected bit depth, which the loop reads back from them. FLAC without
    // --bits is expected at 24 bits, while a WAV without it would be float.
    const std::pair<const char*, juce::StringArray> outputs[] = {
        {"out16.wav", {"--bits", "16"}},
        {"out24.wav", {"--bits", "24"}},
        {"out24.flac", {}},
        {"out16.flac", {"--bits", "16"}},
    };
    for (const auto& [name, extra] : outputs)
    {
        juce::StringArray args{"in.wav", name};
        args.addArray (extra);
        const auto run = runTool (folder.path(), args);
        ASSERT_EQ (run.exitCode, 0) << name << ": " << run.err;

        const auto out = readAudio (folder.file (name));
        const int bits = juce::String (name).containsIgnoreCase ("16") ? 16 : 24;
        EXPECT_EQ (out.bitsPerSample, bits) << name;
        EXPECT_FALSE (out.floatingPoint) << name;
        EXPECT_EQ (out.sampleRate, rate48) << name;
        ASSERT_EQ (out.samples.getNumChannels(), 2) << name;
        ASSERT_EQ (out.samples.getNumSamples(), reference.getNumSamples()) << name;
        // Allows one quantisation step at full scale 1: 1/32768 for 16 bits and 1/8388608 for 24.
        // A file written at a lower depth than its header says would be off by more than that.
        EXPECT_LE (maxAbsDiff (out.samples, reference), 1.0f / (float)(1 << (bits - 1))) << name;
    }
}

TEST (RenderTool, TailRingsOutAndBypassEngagesOnItsSample)
{
    TempFolder folder;
    constexpr int length = 14400; // 0.3 s
    const auto input = noise (2, length, 0.5f, 5);
    ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), input, rate48));

    ASSERT_EQ (runTool (folder.path(), {"in.wav", "tail.wav", "--tail", "0.2"}).exitCode, 0);
    const auto tail = readAudio (folder.file ("tail.wav")).samples;
    // A tail of 0.2 s is 9600 samples at this rate, added to the 14400 of the input, so the file
    // must hold exactly 24000.
    ASSERT_EQ (tail.getNumSamples(), length + 9600);
    EXPECT_GT (tail.getMagnitude (length, 480), 1e-3f); // the chorus still sounds after the input

    // All chorus, so the bypass is plain to see; 4800 is not on a block boundary.
    constexpr int bypassAt = 4800;
    constexpr int fadeSamples = 960; // 20 ms
    ASSERT_EQ (runTool (folder.path(), {"in.wav", "wet.wav", "mix=1"}).exitCode, 0);
    const auto run = runTool (folder.path(), {"in.wav", "bypass.wav", "mix=1", "--bypass-at", "0.1"});
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto wet = readAudio (folder.file ("wet.wav")).samples;
    const auto bypass = readAudio (folder.file ("bypass.wav")).samples;
    ASSERT_EQ (bypass.getNumSamples(), length);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The two renders must agree up to the last sample before the switch and differ from the
        // first one after it, so an engagement one sample early or late fails one of these two
        // checks.
        EXPECT_EQ (std::memcmp (bypass.getReadPointer (ch), wet.getReadPointer (ch), sizeof (float) * bypassAt), 0);
        EXPECT_NE (bypass.getSample (ch, bypassAt), wet.getSample (ch, bypassAt));
        // The fade covers samples 4800 to 5759, and from 5760 on the output is the input bit for
        // bit.
        const int dryFrom = bypassAt + fadeSamples;
        EXPECT_EQ (std::memcmp (bypass.getReadPointer (ch, dryFrom), input.getReadPointer (ch, dryFrom),
                                sizeof (float) * (size_t)(length - dryFrom)),
                   0);
        // Halfway through the fade, at sample 5280, the chorus must still be heard. A bypass that
        // jumped straight to the dry signal would pass the other checks but not this one.
        EXPECT_NE (bypass.getSample (ch, dryFrom - fadeSamples / 2), input.getSample (ch, dryFrom - fadeSamples / 2));
    }
}

// An automation step: the processor fed the same input in blocks cut at the change, the
// parameter set just before the block that starts on it.
TEST (RenderTool, ChangeAtSetsTheParameterOnItsSample)
{
    TempFolder folder;
    constexpr int length = 24000;
    const auto input = noise (2, length, 0.5f, 11);
    ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), input, rate48));

    // The changes are given out of order, and two of them fall on 0.3 s. They must take effect in
    // order of time, and of the two at 0.3 s the one written later, depth=0.4, must win.
    const auto run = runTool (folder.path(), {"in.wav", "out.wav", "mix=1", "--change-at", "0.3", "depth=0.1",
                                              "--change-at", "0.1", "depth=0.9", "--change-at", "0.3", "depth=0.4"});
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto out = readAudio (folder.file ("out.wav")).samples;

    OndrelChorusProcessor p;
    setParam (p, "mix", 1.0f);
    p.prepareToPlay (rate48, 512);
    auto expected = input;
    // The view points into the memory of `expected`, so the samples rendered through it are meant
    // to land there and the returned buffer can be dropped. The same processor is used for each
    // part, so its delay lines and movement carry on across the cuts.
    const auto part = [&] (int from, int to)
    {
        juce::AudioBuffer<float> view (expected.getArrayOfWritePointers(), 2, from, to - from);
        render (p, view, 512);
    };
    // The cuts are at 0.1 x 48000 = 4800 and 0.3 x 48000 = 14400. The part before 4800 ends in a
    // short block of 192 samples, just as the tool has to split its own blocks there.
    part (0, 4800);
    setParam (p, "depth", 0.9f);
    part (4800, 14400);
    setParam (p, "depth", 0.4f); // the later of the two changes at 0.3 s
    part (14400, length);
    EXPECT_TRUE (identical (out, expected));

    const auto bad = runTool (folder.path(), {"in.wav", "bad.wav", "--change-at", "0.1", "nosuch=1"});
    // An unknown ID in a later change must be found before rendering begins, as a usage mistake,
    // and not when its time comes halfway through the file.
    EXPECT_EQ (bad.exitCode, ondrel::render::exitUsage);
    EXPECT_TRUE (isOneLine (bad.err.trim())) << bad.err;
    EXPECT_FALSE (folder.file ("bad.wav").exists());
}

//==============================================================================
std::map<juce::String, juce::MemoryBlock> contents (const juce::File& folder)
{
    // A picture of the folder for comparison before and after a run: relative path to content.
    // Folders, pipes and devices are entered with empty data, so one that appears or disappears is
    // noticed too.
    std::map<juce::String, juce::MemoryBlock> files;
    // Hidden files too: that is where unfinished outputs would be.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        juce::MemoryBlock data;
        // Pipes and devices are listed by name only: reading them would never end.
        std::error_code error;
        // The test follows symbolic links, so a link to /dev/zero counts as a device and is not
        // read, while a link to an ordinary file is listed with that file's content. With the
        // error code an unreadable entry counts as not regular instead of throwing.
        if (std::filesystem::is_regular_file (entry.getFile().getFullPathName().toStdString(), error))
            entry.getFile().loadFileAsData (data);
        files[entry.getFile().getRelativePathFrom (folder)] = data;
    }
    return files;
}

/** A 16-bit PCM WAV file written byte by byte, whose header may say what it likes: the
    sample rate, the bits per sample and how many bytes of data follow. */
juce::MemoryBlock rawWav (juce::uint32 rate, int bits, juce::uint32 claimedBytes, int dataBytes)
{
    juce::MemoryOutputStream out;
    // Bits are rounded up to whole bytes, so 12-bit samples take (12 + 7) / 8 = 2 bytes, the same
    // as 16-bit ones.
    const int channels = 1, blockAlign = channels * ((bits + 7) / 8);
    out.write ("RIFF", 4);
    // The outer size is that of the file as it really is: 36 bytes of headers after this field,
    // plus the data. What may be untrue is the data chunk's own size, written further down from
    // `claimedBytes`.
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort ((short)channels);
    out.writeInt ((int)rate);
    // Bytes per second, multiplied as unsigned numbers: for the 2 GHz file it is 4000000000, which
    // fits 32 bits without a sign but not with one. The cast keeps the bits as they are.
    out.writeInt ((int)(rate * (juce::uint32)blockAlign));
    out.writeShort ((short)blockAlign);
    out.writeShort ((short)bits);
    out.write ("data", 4);
    out.writeInt ((int)claimedBytes);
    for (int i = 0; i < dataBytes; ++i)
        out.writeByte ((char)(i * 7));
    return out.getMemoryBlock();
}

TEST (RenderTool, EveryErrorIsOneLineAndLeavesTheFolderAsItWas)
{
    TempFolder folder;
    ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), noise (2, 4800), rate48));
    ASSERT_TRUE (writeFloatWav (folder.file ("three.wav"), noise (3, 4800), rate48));
    ASSERT_TRUE (folder.file ("notaudio.wav").replaceWithText ("RIFF? no, just text\n"));
    ASSERT_TRUE (folder.file ("garbage.bin").replaceWithText ("VC2! and then nothing sensible"));
    juce::MemoryBlock otherRoot;
    // A well-formed state block in the framework's own container, but with another root element.
    // Reading it succeeds, so the tool has to look at the element's name to refuse it.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomeOtherPlugin"), otherRoot);
    ASSERT_TRUE (folder.file ("other.bin").replaceWithData (otherRoot.getData(), otherRoot.getSize()));
    {
        // Nesting the plug-in refuses, deep enough to overflow any recursive reader's stack.
        const auto text = "<OndrelChorus>" + juce::String::repeatedString ("<a>", 100000) + "</OndrelChorus>";
        juce::MemoryOutputStream deep;
        deep.writeInt (0x21324356);
        // The block is put together by hand: a header word, the length of the text in bytes, the
        // text and a closing zero that the length does not count. The length is true, so the
        // refusal has to come from the nesting and not from a block cut short.
        deep.writeInt ((int)text.getNumBytesAsUTF8());
        deep << text;
        deep.writeByte (0);
        ASSERT_TRUE (folder.file ("deep.bin").replaceWithData (deep.getData(), deep.getDataSize()));
    }
    // Files whose headers claim what they do not hold, and files that never end.
    for (const auto& [name, wav] : std::vector<std::pair<const char*, juce::MemoryBlock>>{
             {"cut-short.wav", rawWav (48000, 16, 96000, 2000)},
             {"claims-4-gigabytes.wav", rawWav (48000, 16, 0xfffffff0u, 2000)},
             {"12-bit.wav", rawWav (48000, 12, 2000, 2000)},
             {"2-gigahertz.wav", rawWav (2000000000u, 16, 2000, 2000)}})
        ASSERT_TRUE (folder.file (name).replaceWithData (wav.getData(), wav.getSize()));
    {
        // A FLAC whose stream header claims 2^36 - 1 samples (most of the 36 bits it has).
        const auto flac = folder.file ("claims-a-day.flac");
        juce::FlacAudioFormat format;
        ASSERT_TRUE (writeAudio (format, flac, noise (2, 4800), rate48, 16));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (flac.loadFileAsData (bytes));
        ASSERT_GT (bytes.getSize(), 26u);
        auto* b = static_cast<juce::uint8*> (bytes.getData());
        // The upper half of this byte belongs to the bits per sample and has to survive, so just
        // the lower four bits are set. They are the top of the 36-bit sample count, and the four
        // bytes after it are the remaining 32.
        b[21] |= 0x0f;
        for (int i = 22; i < 26; ++i)
            b[i] = 0xff;
        ASSERT_TRUE (flac.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    // Nobody writes to this pipe, so a plain open for reading would wait for ever. The tool has to
    // look at what kind of file it is first, or this test would hang instead of failing. The link
    // to /dev/zero tests the opposite: a file that opens at once but has no end.
    ASSERT_EQ (mkfifo (folder.file ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.file ("zeros.state"), false));
    ASSERT_TRUE (folder.file ("p.xml").replaceWithText (
        "<OndrelChorusPreset name=\"P\"><PARAM id=\"mix\" value=\"0.9\"/></OndrelChorusPreset>"));
    ASSERT_TRUE (folder.file ("existing.wav").replaceWithText ("an earlier render"));
    ASSERT_TRUE (folder.file ("existing.png").replaceWithText ("an earlier picture"));
    ASSERT_TRUE (folder.file ("folder.wav").createDirectory());
    // Taken once, after the last fixture is in place. Since each case is held against this same
    // picture, a file left behind by one case would make the later ones fail too, and the first
    // failure is the one to look at.
    const auto before = contents (folder.path());

    // Some of these fail before the tool starts work and some after it has rendered, such as a
    // state file that cannot be written beside an output that can. In that case out.wav must not
    // appear either, so outputs have to be put in place together or not at all.
    const std::pair<const char*, juce::StringArray> cases[] = {
        {"missing input", {"missing.wav", "out.wav"}},
        {"input not audio", {"notaudio.wav", "out.wav"}},
        {"input a folder", {"folder.wav", "out.wav"}},
        {"three channels", {"three.wav", "out.wav"}},
        {"input cut short", {"cut-short.wav", "out.wav"}},
        {"input claiming gigabytes", {"claims-4-gigabytes.wav", "out.wav"}},
        {"FLAC claiming a day", {"claims-a-day.flac", "out.wav"}},
        {"12-bit samples", {"12-bit.wav", "out.wav"}},
        {"2 GHz", {"2-gigahertz.wav", "out.wav"}},
        {"input a pipe", {"pipe.wav", "out.wav"}},
        {"state a pipe", {"--state", "pipe.wav", "--save-state", "s.bin"}},
        {"state a device", {"--state", "zeros.state", "--save-state", "s.bin"}},
        {"preset file as the state written", {"--preset", "./p.xml", "--save-state", "p.xml"}},
        {"unknown parameter", {"in.wav", "out.wav", "wobble=1"}},
        {"unparsable value", {"in.wav", "out.wav", "depth=deep"}},
        {"number out of range", {"in.wav", "out.wav", "split1=20000"}},
        {"missing state", {"--state", "missing.bin", "in.wav", "out.wav"}},
        {"damaged state", {"--state", "garbage.bin", "in.wav", "out.wav"}},
        {"another plug-in's state", {"--state", "other.bin", "in.wav", "out.wav"}},
        {"audio as state", {"--state", "in.wav", "in.wav", "out.wav"}},
        {"deeply nested state", {"--state", "deep.bin", "--save-state", "s.bin"}},
        {"no such output folder", {"in.wav", "nowhere/out.wav"}},
        {"output under a file", {"in.wav", "in.wav/out.wav"}},
        {"output is a folder", {"in.wav", "folder.wav"}},
        {"output format", {"in.wav", "out.mp3"}},
        {"float FLAC", {"in.wav", "out.flac", "--bits", "32"}},
        {"existing output kept", {"in.wav", "existing.wav", "depth=deep"}},
        {"state unwritable after render", {"in.wav", "out.wav", "--save-state", "nowhere/s.bin"}},
        {"generate unwritable", {"--generate", "1", "nowhere/g.wav"}},
        {"picture unwritable", {"--editor-png", "nowhere/w.png", "depth=0.8"}},
        {"picture unwritable beside a render", {"in.wav", "out.wav", "--editor-png", "nowhere/w.png"}},
        {"picture is a folder", {"--editor-png", "folder.wav"}},
        {"picture not a .png", {"--editor-png", "w.jpg"}},
        {"picture of an unparsable value", {"--editor-png", "w.png", "depth=deep"}},
        {"picture of a damaged state", {"--state", "garbage.bin", "--editor-png", "w.png"}},
        {"existing picture kept", {"--editor-png", "existing.png", "wobble=1"}},
        {"usage", {"in.wav"}},
        {"usage value", {"--block", "0", "in.wav", "out.wav"}},
    };
    for (const auto& [name, args] : cases)
    {
        const auto run = runTool (folder.path(), args);
        // The exact status is left open here, because the table mixes usage mistakes with files
        // that cannot be read or written, and the tool gives these different codes.
        EXPECT_NE (run.exitCode, 0) << name;
        EXPECT_TRUE (run.err.startsWith ("ondrel-render: ")) << name << ": " << run.err;
        // Exactly one newline may end the output: one character is dropped, so a second newline or
        // a second message would remain and fail the check.
        EXPECT_TRUE (run.err.endsWith ("\n") && isOneLine (run.err.dropLastCharacters (1))) << name << ": " << run.err;
        EXPECT_EQ (run.out, "") << name;
        EXPECT_TRUE (contents (folder.path()) == before) << name << " left files behind or changed them";
    }
}

TEST (RenderTool, NamesInAnyScriptNameTheirFiles)
{
    // Arguments are UTF-8, as the terminal and the file system have them.
    TempFolder folder;
    // User presets are kept under this folder, so pointing it into the temporary folder keeps the
    // test away from the presets of whoever runs it.
    const juce::StringArray environment{"XDG_DATA_HOME=" + folder.file ("data").getFullPathName()};
    // The literal is split because a hexadecimal escape takes as many hex digits as follow, and
    // the "b" of the rest of the name is one. The other two names need no split: a blank or the
    // letter "u" ends their escapes.
    const juce::String input (juce::CharPointer_UTF8 ("\xc3\x9c"
                                                      "bung.wav"));
    const juce::String output (juce::CharPointer_UTF8 ("Caf\xc3\xa9 1.wav"));
    const juce::String preset (juce::CharPointer_UTF8 ("Ch\xc5\x93ur \xe6\x97\xa5\xe6\x9c\xac"));
    ASSERT_TRUE (writeFloatWav (folder.file (input), noise (2, 4800), rate48));
    const auto run = runTool (folder.path(), {input, output, "--save-preset", preset}, false, environment);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (folder.file (output).existsAsFile());
    const auto listed = runTool (folder.path(), {"--list-presets"}, false, environment);
    EXPECT_TRUE (listed.out.contains (preset)) << listed.out;
}

/** A 1 kHz sine at -0.1 dBFS in both channels: the walkthrough's full-scale test. */
juce::AudioBuffer<float> loudSine (int samples, double sampleRate)
{
    juce::AudioBuffer<float> b (2, samples);
    // -0.1 dB is a factor of about 0.9886, so the input itself stays just below full scale and
    // going past it takes the added chorus.
    const double amplitude = std::pow (10.0, -0.1 / 20.0);
    for (int i = 0; i < samples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i,
                         (float)(amplitude * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate)));
    return b;
}

// Cases from a walkthrough of the tool as a new user would try it: each case's exit status
// and what it says on stderr. A refused run leaves every file as it was (the input above
// all); a run that warns still writes its output.
TEST (RenderTool, RefusesToOverwriteItsInputsReadsValuesWhollyAndWarnsWhatItDidNotDo)
{
    // The fixture dry.wav is 4800 samples, 0.1 s, and the times in the table are measured against
    // that. Cases that expect silence on stderr also depend on its renders staying below full
    // scale, as the tool warns when a peak goes past it.
    TempFolder folder;
    ASSERT_TRUE (writeFloatWav (folder.file ("dry.wav"), noise (2, 4800, 0.25f), rate48));
    ASSERT_TRUE (writeFloatWav (folder.file ("empty.wav"), juce::AudioBuffer<float> (2, 0), rate48));
    ASSERT_EQ (runTool (folder.path(), {"--save-state", "a.state", "depth=0.3"}).exitCode, 0);
    // A hard link is a second name for the same file, and nothing in either path tells so. To
    // refuse it, the tool has to compare the files themselves and not their names.
    ASSERT_EQ (::link (folder.file ("dry.wav").getFullPathName().toRawUTF8(),
                       folder.file ("hard.wav").getFullPathName().toRawUTF8()),
               0);
    ASSERT_TRUE (folder.file ("dry.wav").createSymbolicLink (folder.file ("soft.wav"), false));
    ASSERT_TRUE (folder.file ("a.state").createSymbolicLink (folder.file ("soft.state"), false));
    ASSERT_TRUE (folder.file ("sub").createDirectory());
    // A state file under an audio name. It can then be given both to --state and as OUTPUT, where
    // the tool would otherwise refuse the name for its ending before it compared the files.
    ASSERT_TRUE (folder.file ("a.state").copyFileTo (folder.file ("state.wav")));

    struct Case
    {
        const char* name;
        juce::StringArray args;
        int exitCode;
        const char* says; // on stderr; "" for nothing at all
    };
    // Status 2 marks a command that was refused, 0 one that was carried out, with or without a
    // warning. The times show the limits: 0.2 s lies past the end of a 0.1 s file and earns a
    // warning, but with a tail of 0.2 s the render lasts 0.3 s and the same change is in time.
    const Case cases[] = {
        {"output is the input", {"dry.wav", "dry.wav"}, 2, "OUTPUT '"},
        {"output is the input by another path", {"dry.wav", "./sub/../dry.wav"}, 2, "is the file INPUT reads"},
        {"output is a hard link to the input", {"dry.wav", "hard.wav"}, 2, "is the file INPUT reads"},
        {"output is a symbolic link to the input", {"dry.wav", "soft.wav"}, 2, "is the file INPUT reads"},
        {"input is a symbolic link to the output", {"soft.wav", "dry.wav"}, 2, "is the file INPUT reads"},
        {"--save-state onto --state", {"--state", "a.state", "--save-state", "a.state"}, 2, "--save-state '"},
        {"--save-state onto --state by a link",
         {"--state", "soft.state", "--save-state", "a.state", "mix=0.2"},
         2,
         "is the file --state reads"},
        {"OUTPUT onto --state", {"--state", "state.wav", "dry.wav", "state.wav"}, 2, "is the file --state reads"},
        {"two outputs, one file", {"dry.wav", "o.wav", "--save-state", "o.wav"}, 2, "name the same file"},
        {"decimal comma", {"dry.wav", "out.wav", "depth=0,5"}, 2, "write decimals with a point, as in '0.5'"},
        {"letter in a number", {"dry.wav", "out.wav", "split3=4k5"}, 2, "read '4k', then '5' is left over"},
        {"letter O for a zero", {"dry.wav", "out.wav", "depth=7O%"}, 2, "read '7', then 'O%' is left over"},
        {"a fraction", {"dry.wav", "out.wav", "rate=1/4"}, 2, "then '/4' is left over"},
        {"a tempo", {"dry.wav", "out.wav", "rate=120bpm"}, 2, "then 'bpm' is left over"},
        {"percent past the end", {"dry.wav", "out.wav", "depth=150%"}, 2, "outside the range of Depth, 0 .. 1"},
        {"decibels past the end", {"dry.wav", "out.wav", "output=+40dB"}, 2, "outside the range of Output"},
        {"plain number past the end", {"dry.wav", "out.wav", "depth=50"}, 2, "outside the range of Depth"},
        {"unknown parameter", {"dry.wav", "out.wav", "wobble=1"}, 2, "unknown parameter 'wobble'"},
        {"bad value in --change-at",
         {"dry.wav", "out.wav", "--change-at", "0.01", "depth=0,5"},
         2,
         "--change-at: depth=0,5"},
        {"bad value beside --editor-png", {"--editor-png", "w.png", "depth=deep"}, 2, "not a value for Depth"},
        {"output format", {"dry.wav", "out.mp3"}, 2, "must be a .wav or .flac file"},
        {"every unit form at once",
         {"dry.wav", "units.wav", "depth=50%", "mix=50 %", "split2=1.5k", "split3=4.5 kHz", "output=-3dB", "rate=2 Hz",
          "bloomon=on"},
         0,
         ""},
        {"--change-at after the end",
         {"dry.wav", "late.wav", "--change-at", "0.2", "depth=0.9"},
         0,
         "warning: --change-at 0.2 depth=0.9 is at or after the end of the render (0.1 s): it changes nothing"},
        {"--change-at inside the tail",
         {"dry.wav", "tail.wav", "--tail", "0.2", "--change-at", "0.2", "depth=0.9"},
         0,
         ""},
        {"--bypass-at after the end",
         {"dry.wav", "late2.wav", "--tail", "0.1", "--bypass-at", "0.5"},
         0,
         "warning: --bypass-at 0.5 is at or after the end of the render (0.2 s with its tail): nothing is "
         "bypassed"},
        {"an input without samples", {"empty.wav", "empty-out.wav"}, 0, "holds no samples: '"},
        // A note length moves nothing while sync stays off: said, and rendered as without it.
        {"a note and a tempo without sync",
         {"dry.wav", "nosync.wav", "syncnote=1/8", "--bpm", "96"},
         0,
         "warning: syncnote=1/8 --bpm 96 changes nothing while sync is off: add sync=on"},
        {"a note without sync", {"dry.wav", "nosync2.wav", "syncnote=1/4"}, 0, "warning: syncnote=1/4 changes nothing"},
        {"a note with sync off by name",
         {"dry.wav", "nosync3.wav", "sync=off", "--change-at", "0.01", "syncnote=1/2", "--bpm", "120"},
         0,
         "warning: syncnote=1/2 --bpm 120 changes nothing while sync is off"},
        {"a note with sync on", {"dry.wav", "sync.wav", "sync=on", "syncnote=1/8", "--bpm", "96"}, 0, ""},
        {"a note with sync turned on later",
         {"dry.wav", "sync2.wav", "syncnote=1/8", "--bpm", "96", "--change-at", "0.05", "sync=on"},
         0,
         ""},
    };

    for (const auto& c : cases)
    {
        // Taken anew for each case, unlike in the test above, because the cases that succeed add
        // their outputs to the folder.
        const auto before = contents (folder.path());
        const auto run = runTool (folder.path(), c.args);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.name << ": " << run.err;
        // An empty `says` demands an empty stderr. It needs its own branch, since a search for an
        // empty piece of text could not tell silence from a message.
        if (juce::String (c.says).isEmpty())
            EXPECT_EQ (run.err, "") << c.name;
        else
        {
            EXPECT_TRUE (run.err.contains (c.says)) << c.name << ": " << run.err;
            EXPECT_TRUE (run.err.startsWith ("ondrel-render: ")) << c.name << ": " << run.err;
            EXPECT_TRUE (isOneLine (run.err.trimEnd())) << c.name << ": " << run.err;
        }
        if (c.exitCode != 0)
        {
            EXPECT_TRUE (contents (folder.path()) == before) << c.name << " changed or left files";
        }
    }

    // A change that comes too late does not lengthen the render, and the warned run still writes
    // its 4800 samples. With a tail of 0.2 s, 9600 samples are added, whatever the change does.
    EXPECT_EQ (readAudio (folder.file ("late.wav")).samples.getNumSamples(), 4800);
    EXPECT_EQ (readAudio (folder.file ("tail.wav")).samples.getNumSamples(), 4800 + 9600);
    // An input without samples is not an error: the output is a readable file with the right
    // number of channels and nothing in them.
    const auto empty = readAudio (folder.file ("empty-out.wav"));
    EXPECT_EQ (empty.samples.getNumSamples(), 0);
    EXPECT_EQ (empty.samples.getNumChannels(), 2);
}

// A -0.1 dBFS sine at the defaults peaks above full scale (the dry at unity plus the
// chorus). 16- and 24-bit files cut every such sample; the tool counts them as they were
// before the cut (the float render holds them) and names the peak. A float file keeps
// them and says so; a render that stays below full scale says nothing.
TEST (RenderTool, SaysHowManySamplesClippedAndThePeak)
{
    TempFolder folder;
    const int length = 3 * (int)rate48; // 288000 samples over both channels
    ASSERT_TRUE (writeFloatWav (folder.file ("sine.wav"), loudSine (length, rate48), rate48));

    const auto floatRun = runTool (folder.path(), {"sine.wav", "float.wav"});
    ASSERT_EQ (floatRun.exitCode, 0) << floatRun.err;
    const auto rendered = readAudio (folder.file ("float.wav")).samples;
    // Counted the way the tool must count: single samples over both channels, strictly above 1, so
    // one that just touches full scale is not clipped.
    int beyond = 0;
    float peak = 0.0f;
    for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
        {
            beyond += std::abs (rendered.getSample (ch, i)) > 1.0f ? 1 : 0;
            peak = std::max (peak, std::abs (rendered.getSample (ch, i)));
        }
    ASSERT_GT (beyond, 0) << "the fixture no longer goes past full scale";
    // The peak to one decimal as the message shows it. A peak of 1.25, for example, is 1.938 dB
    // and is shown as 1.9.
    const auto peakText = juce::String (20.0 * std::log10 ((double)peak), 1);
    // The advice is rounded up to the next tenth of a decibel, not to the nearest. For a peak of
    // 1.25, 200 x log10 gives 19.38, which becomes 20 and then 2.0 dB. Lowering by the 1.9 that
    // the message shows as the peak would still clip.
    const auto lowerBy = juce::String (std::ceil (200.0 * std::log10 ((double)peak)) / 10.0, 1);
    EXPECT_TRUE (floatRun.err.startsWith ("ondrel-render: warning: the output peaks at +" + peakText + " dBFS"))
        << floatRun.err;
    EXPECT_TRUE (floatRun.err.contains ("(" + juce::String (beyond) + " of 288000 samples)")) << floatRun.err;

    for (const char* bits : {"16", "24"})
    {
        // The integer files can no longer tell what was cut, so the expected count and peak come
        // from the float render of the same input. Both depths must report the same figures, as
        // the counting happens before quantising.
        const auto run = runTool (folder.path(), {"sine.wav", juce::String ("pcm") + bits + ".wav", "--bits", bits});
        EXPECT_EQ (run.exitCode, 0) << bits;
        EXPECT_EQ (run.err, "ondrel-render: warning: " + juce::String (beyond) +
                                " of 288000 samples clipped at full scale (the peak was +" + peakText +
                                " dBFS): lower output by " + lowerBy +
                                " dB, or write 32-bit float (a .wav without --bits, or --bits 32)\n")
            << bits;
    }

    // Following the advice: the output lowered so, nothing clips and nothing is said.
    const auto lowered =
        runTool (folder.path(), {"sine.wav", "lowered.wav", "--bits", "16", "output=-" + lowerBy + "dB"});
    EXPECT_EQ (lowered.exitCode, 0);
    EXPECT_EQ (lowered.err, "");
}

//==============================================================================
// The plug-in window as a picture.

juce::Image readPng (const juce::File& file)
{
    // Returns a null image when the file is missing, which has a width and height of 0. Callers
    // therefore check the size before they compare pixels.
    juce::FileInputStream in (file);
    juce::PNGImageFormat png;
    return in.openedOk() ? png.decodeImage (in) : juce::Image();
}

/** How many pixels of two equally sized pictures differ, compared as straight ARGB. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    // Pictures of different sizes count as different in the largest possible number of pixels, so
    // neither an expected 0 nor a small limit can be met by accident.
    if (a.getBounds() != b.getBounds())
        return std::numeric_limits<int>::max();

    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB() ? 1 : 0;
    return count;
}

TEST (RenderTool, EditorPictureIsThePluginWindowWithTheSettings)
{
    // The user account lives in a folder of its own, apart from the working folder, so its
    // settings cannot be mixed up with the tool's inputs and outputs.
    TempFolder folder, user;

    // The tool runs without a display, in a user account whose update check remembers a
    // release list announcing a newer version, fetched a moment ago (so no fetch would be
    // due either). A window whose check had started would show that notice in place of
    // the version and no longer match the window drawn here.
    const auto configHome = user.file ("config");
    {
        // The file is written in the XML form that the framework's PropertiesFile reads: a
        // PROPERTIES root with one VALUE element for each key, holding `name` and `val`. Keys and
        // file name come from the update check's own constants, so they follow when those change.
        juce::XmlElement settings ("PROPERTIES");
        auto* lastAttempt = settings.createNewChildElement ("VALUE");
        lastAttempt->setAttribute ("name", corvel::UpdateCheck::lastAttemptKey);
        lastAttempt->setAttribute ("val", juce::String (juce::Time::currentTimeMillis()));
        auto* list = settings.createNewChildElement ("VALUE");
        list->setAttribute ("name", corvel::UpdateCheck::listKey);
        list->setAttribute ("val", juce::String ("{\"") + ondrel::build::productName +
                                       "\": \"99.0\", \"download\": \"https://example.com/\"}");
        const auto file =
            configHome.getChildFile (ondrel::build::companyName)
                .getChildFile (juce::String (corvel::UpdateCheck::settingsName) + corvel::UpdateCheck::settingsSuffix);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.writeTo (file));
    }
    // The list has the form the env command takes: "-u NAME" removes a variable and NAME=VALUE
    // sets one. Removing the update check's own variable matters as well, since a value inherited
    // from the machine running the tests could decide the outcome.
    const juce::StringArray environment{"-u",
                                        "DISPLAY",
                                        "-u",
                                        "WAYLAND_DISPLAY",
                                        "-u",
                                        corvel::UpdateCheck::environmentVariable,
                                        "HOME=" + user.file ("home").getFullPathName(),
                                        "XDG_CONFIG_HOME=" + configHome.getFullPathName()};

    juce::MemoryBlock state;
    {
        OndrelChorusProcessor p;
        setParam (p, "split2", 2000.0f);
        setParam (p, "amtlow", 0.6f);
        p.getStateInformation (state);
    }
    ASSERT_TRUE (folder.file ("s.bin").replaceWithData (state.getData(), state.getSize()));

    // The settings are given twice: as arguments for the tool and as plain numbers for the
    // processor in this test. The two must be kept in step, or the pictures differ for no fault of
    // the tool.
    struct Case
    {
        const char* name;
        juce::StringArray args;
        bool fromState;
        std::vector<std::pair<const char*, float>> values; // the args in the parameters' own units
    };
    const Case cases[] = {
        {"defaults", {}, false, {}},
        {"deep, all wet, Bloom on",
         {"depth=80%", "mix=1", "bloomon=on"},
         false,
         {{"depth", 0.8f}, {"mix", 1.0f}, {"bloomon", 1.0f}}},
        {"a state, then narrow", {"--state", "s.bin", "width=0"}, true, {{"width", 0.0f}}},
    };

    std::vector<juce::Image> pictures;
    for (const auto& c : cases)
    {
        juce::StringArray args{"--editor-png", "window.png"};
        args.addArray (c.args);
        const auto run = runTool (folder.path(), args, false, environment);
        ASSERT_EQ (run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ (run.err, "") << c.name;
        EXPECT_EQ (run.out, "") << c.name;

        const auto picture = readPng (folder.file ("window.png"));
        ASSERT_EQ (picture.getWidth(), OndrelChorusEditor::windowWidth) << c.name;
        ASSERT_EQ (picture.getHeight(), OndrelChorusEditor::windowHeight) << c.name;

        // The same window drawn in this process. The state goes in first and the values after it,
        // the order in which the tool applies them, so width ends at 0 and the other settings stay
        // those of the state.
        OndrelChorusProcessor p;
        if (c.fromState)
            p.setStateInformation (state.getData(), (int)state.getSize());
        for (const auto& [id, value] : c.values)
            setParam (p, id, value);
        // No pixel may differ. That can be asked for because both pictures come from the same
        // drawing code without a display, so screen and desktop settings have no part in them.
        EXPECT_EQ (differingPixels (picture, ondrel::render::drawEditor (p)), 0) << c.name;

        // Different settings, a different window: more than a stray pixel or two.
        for (size_t i = 0; i < pictures.size(); ++i)
            EXPECT_GT (differingPixels (picture, pictures[i]), 100) << c.name << " vs " << cases[i].name;
        // Added after the comparison loop, so a picture is held against those of earlier cases and
        // not against itself.
        pictures.push_back (picture);
    }

    // Beside a render it is the same picture, and the audio and state are what they are
    // without it.
    ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), noise (2, 9600), rate48));
    // The second case is used again here, and its picture is the one at the same index in
    // `pictures`. Putting another case in front would need both indices changed.
    const auto& setting = cases[1];
    auto with = setting.args, without = setting.args;
    with.addArray ({"in.wav", "with.wav", "--save-state", "with.bin", "--editor-png", "beside.png"});
    without.addArray ({"in.wav", "without.wav", "--save-state", "without.bin"});
    const auto withRun = runTool (folder.path(), with, false, environment);
    ASSERT_EQ (withRun.exitCode, 0) << withRun.err;
    ASSERT_EQ (runTool (folder.path(), without, false, environment).exitCode, 0);

    // Drawing the window uses the same settings as the render. If opening the editor changed a
    // parameter or moved the processor on, the audio or the saved state would differ between these
    // two runs.
    EXPECT_TRUE (
        identical (readAudio (folder.file ("with.wav")).samples, readAudio (folder.file ("without.wav")).samples));
    juce::MemoryBlock withState, withoutState;
    ASSERT_TRUE (folder.file ("with.bin").loadFileAsData (withState));
    ASSERT_TRUE (folder.file ("without.bin").loadFileAsData (withoutState));
    EXPECT_EQ (withState, withoutState);
    EXPECT_EQ (differingPixels (readPng (folder.file ("beside.png")), pictures[1]), 0);
}

TEST (RenderTool, EditorPictureAtADisplayScaleIsScaledAndSharp)
{
    TempFolder folder;
    struct Case
    {
        const char* scale;
        int width, height;
    };
    // The sizes are those of the window, 996 by 570, times the scale: 1.5 gives 1494 by 855. The
    // order matters, because both runs write w.png and the checks after the loop need the one at
    // scale 2.
    for (const auto& c : {Case{"1.5", 1494, 855}, Case{"2", 1992, 1140}})
    {
        const auto run = runTool (folder.path(), {"--editor-png", "w.png", "--scale", c.scale});
        ASSERT_EQ (run.exitCode, 0) << c.scale << ": " << run.err;
        const auto picture = readPng (folder.file ("w.png"));
        EXPECT_EQ (picture.getWidth(), c.width) << c.scale;
        EXPECT_EQ (picture.getHeight(), c.height) << c.scale;
    }

    // At 2 the header's one-pixel rule (y 84) covers exactly device rows 168 and 169: drawn
    // at the device's resolution, not a picture at 1 blown up, which spreads it over four.
    const auto picture = readPng (folder.file ("w.png"));
    // The brightness of one pixel as the sum of its three colours, 0 to 765, in column 1000 of the
    // 1992. Comparing rows of one column leaves out what changes from left to right.
    const auto level = [&picture] (int y)
    {
        const auto c = picture.getPixelAt (1000, y);
        return c.getRed() + c.getGreen() + c.getBlue();
    };
    EXPECT_NEAR (level (168), level (169), 3);
    // The rule must stand out clearly from the rows above it. Without this a picture with no rule
    // at all would pass the three checks that compare neighbouring rows.
    EXPECT_GT (level (168), level (166) + 60);
    EXPECT_NEAR (level (167), level (166), 3) << "the rule bleeds upwards";
    EXPECT_NEAR (level (170), level (171), 3) << "the rule bleeds downwards";
}

TEST (RenderTool, ListsEveryParameterWithItsDefaultText)
{
    TempFolder folder;
    const auto run = runTool (folder.path(), {"--list-params"});
    ASSERT_EQ (run.exitCode, 0) << run.err;

    juce::StringArray lines;
    lines.addLines (run.out.trimEnd());
    OndrelChorusProcessor p;
    const auto& params = p.getParameters();
    // Asserted, because the loop reads line i + 1 for parameter i and the checks after it use
    // fixed line numbers.
    ASSERT_EQ (lines.size(), params.size() + 1) << run.out; // a header, then host order
    for (int i = 0; i < params.size(); ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        const auto& line = lines[i + 1];
        // The blank after the ID is part of the check. Without it a line for "syncnote" would also
        // do for "sync".
        EXPECT_TRUE (line.startsWith (param->paramID + " ")) << line;
        EXPECT_TRUE (line.contains (param->getName (100))) << line;
        EXPECT_TRUE (line.endsWith (param->getText (param->getDefaultValue(), 100))) << line;
    }
    EXPECT_TRUE (lines[12].contains ("300 .. 3000")) << lines[12];
    EXPECT_TRUE (lines[18].startsWith ("sync ") && lines[18].contains ("(Off .. On)")) << lines[18];
    EXPECT_TRUE (lines[19].startsWith ("syncnote ") && lines[19].contains ("0 .. 15 (8 bars .. 1/16T)")) << lines[19];

    const auto help = runTool (folder.path(), {"--help"});
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.out.contains ("Usage:"));

    // The manual page is made from these two texts: the first line of --version names
    // the program and its version, and a licence line follows.
    const auto version = runTool (folder.path(), {"--version"});
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_TRUE (version.out.startsWith (juce::String ("ondrel-render ") + ondrel::build::version + "\n"))
        << version.out;
    EXPECT_TRUE (version.out.contains ("GPL-3.0-or-later")) << version.out;
    EXPECT_EQ (runTool (folder.path(), {"--version=1"}).exitCode, ondrel::render::exitUsage);
}

// --bpm plays the render in a song: an unsynced render does not notice, a synced one
// follows the song's position, the same on every run.
TEST (RenderTool, BpmAndStartBeatPlayTheRenderInASong)
{
    TempFolder folder;
    // One beat lasts 60 / 120 = 0.5 s, which is 24000 samples. The input covers 12 beats, and the
    // second file starts at beat 4, sample 96000, and holds the remaining 8.
    const int beat = 24000; // at 120 BPM and 48 kHz
    const auto input = testInput (2, 12 * beat);
    ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), input, rate48));
    juce::AudioBuffer<float> fromBeat4 (2, 8 * beat);
    for (int ch = 0; ch < 2; ++ch)
        fromBeat4.copyFrom (ch, 0, input, ch, 4 * beat, 8 * beat);
    ASSERT_TRUE (writeFloatWav (folder.file ("late.wav"), fromBeat4, rate48));

    // The second argument must be the output's name, as it is the file read back. The status is
    // checked with EXPECT because the ASSERT macros return without a value and cannot be used in a
    // lambda that returns a buffer.
    const auto render = [&folder] (juce::StringArray args)
    {
        const auto run = runTool (folder.path(), args);
        EXPECT_EQ (run.exitCode, 0) << args.joinIntoString (" ") << ": " << run.err;
        return readAudio (folder.file (args[1])).samples;
    };
    // With sync off the movement runs freely, so telling the processor a tempo must not change a
    // single sample.
    EXPECT_TRUE (identical (render ({"in.wav", "free.wav"}), render ({"in.wav", "free-song.wav", "--bpm", "120"})));

    const auto synced = render ({"in.wav", "synced.wav", "sync=on", "syncnote=1/4.", "--bpm", "120"});
    EXPECT_TRUE (identical (synced, render ({"in.wav", "again.wav", "sync=on", "syncnote=1/4.", "--bpm", "120"})));
    // A start one beat later must be heard. This shows that the movement hangs on the position in
    // the song and is not just started afresh with each render.
    EXPECT_GT (maxAbsDiff (synced, render ({"in.wav", "other.wav", "sync=on", "syncnote=1/4.", "--bpm", "120",
                                            "--start-beat", "1"})),
               1e-2f);

    // From beat 4 the song moves as it did at beat 4 of the whole render, and sounds so
    // once the earlier input has left the delay lines.
    const auto late =
        render ({"late.wav", "late-out.wav", "sync=on", "syncnote=1/4.", "--bpm", "120", "--start-beat", "4"});
    // Sample i of the late render belongs to sample 96000 + i of the whole one. The comparison
    // skips the first 2400 samples, 50 ms, which is also the tail length the processor reports. A
    // small difference is allowed, since the two runs heard different input before that point.
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = beat / 10; i < late.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (late.getSample (ch, i) - synced.getSample (ch, 4 * beat + i)));
    EXPECT_LT (worst, 0.02f);
}

// --bpm-at changes the song's tempo from a beat on: the render is the steady song's up to
// there and moves on differently after; played from that beat (--start-beat), the song
// moves as it did there. A change at beat 0 is the song's tempo, one after the render's
// end changes nothing.
TEST (RenderTool, BpmAtChangesTheSongsTempoFromItsBeat)
{
    TempFolder folder;
    const int beat = 24000; // at 120 BPM and 48 kHz
    // The same two inputs as in the test before: the whole song of 12 beats and the part from beat
    // 4 on. Beat 4 stays at sample 96000 in the changed songs too, because they play at 120 up to
    // there.
    const auto input = testInput (2, 12 * beat);
    ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), input, rate48));
    juce::AudioBuffer<float> fromBeat4 (2, 8 * beat);
    for (int ch = 0; ch < 2; ++ch)
        fromBeat4.copyFrom (ch, 0, input, ch, 4 * beat, 8 * beat);
    ASSERT_TRUE (writeFloatWav (folder.file ("late.wav"), fromBeat4, rate48));

    const auto render = [&folder] (const juce::StringArray& args)
    {
        const auto run = runTool (folder.path(), args);
        EXPECT_EQ (run.exitCode, 0) << args.joinIntoString (" ") << ": " << run.err;
        return readAudio (folder.file (args[1])).samples;
    };
    const juce::StringArray synced{"sync=on", "syncnote=1/4."};
    // Puts the shared sync settings between the file names and the tempo options, so the songs
    // compared below differ in their tempo options and output names alone.
    const auto song = [&] (const char* out, juce::StringArray more)
    {
        juce::StringArray args{"in.wav", out};
        args.addArray (synced);
        args.addArray (more);
        return render (args);
    };
    const auto steady = song ("steady.wav", {"--bpm", "120"});
    EXPECT_TRUE (
        identical (song ("at0.wav", {"--bpm", "120", "--bpm-at", "0:90"}), song ("at90.wav", {"--bpm", "90"})));
    // The input ends at beat 12, so a change at beat 100 is not reached and the render must equal
    // the steady one exactly.
    EXPECT_TRUE (identical (song ("after.wav", {"--bpm", "120", "--bpm-at", "100:90"}), steady));

    const auto changed = song ("changed.wav", {"--bpm", "120", "--bpm-at", "4:90"});
    // The changes are written out of order, and beat 7 is given twice. The last entry sets 90
    // there, which is already the tempo since beat 4, so the song must equal the one with a single
    // change. Had 140 been kept, the two would part at beat 7.
    EXPECT_TRUE (identical (changed, song ("changed-late.wav", {"--bpm", "120", "--bpm-at", "7:140", "--bpm-at", "4:90",
                                                                "--bpm-at", "7:90"})))
        << "a later change at a beat replaces an earlier one";
    // Starting at beat 4 lands right on the change, so the tempo from the first sample on must be
    // 90 and not the 120 given with --bpm.
    juce::StringArray lateArgs{"late.wav", "late-out.wav"};
    lateArgs.addArray (synced);
    lateArgs.addArray ({"--bpm", "120", "--bpm-at", "4:90", "--start-beat", "4"});
    const auto late = render (lateArgs);
    // Two distances from the changed render over the same stretch: `worst` is that of the render
    // started at beat 4 and must be small, `fromSteady` is that of the song without a change and
    // must be large. The second shows that the limit on the first means something.
    float worst = 0.0f, fromSteady = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = beat / 10; i < late.getNumSamples(); ++i)
        {
            worst = std::max (worst, std::abs (late.getSample (ch, i) - changed.getSample (ch, 4 * beat + i)));
            fromSteady = std::max (
                fromSteady, std::abs (steady.getSample (ch, 4 * beat + i) - changed.getSample (ch, 4 * beat + i)));
        }
    EXPECT_LT (worst, 0.02f);
    EXPECT_GT (fromSteady, 0.1f);
    // Before the change nothing differs.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4 * beat - 512; ++i)
            ASSERT_EQ (changed.getSample (ch, i), steady.getSample (ch, i)) << "sample " << i;
}

TEST (RenderCommandLine, FindsPresetsByNumberOrNameAndListsTheNamesWhenItCannot)
{
    using ondrel::presets::factoryPresets;
    // Numbers count from 1 on the command line but the stored index from 0, so "12" gives 11.
    // Names are matched without regard to letter case or to blanks around them.
    for (const auto& [text, expected] : std::vector<std::pair<juce::String, int>>{
             {"1", 0}, {"12", 11}, {"Vocal Doubler", 9}, {"vocal doubler", 9}, {" Fast Warble ", 11}})
    {
        ondrel::render::Options o;
        ASSERT_TRUE (parseCommandLine ({"--preset", text, "in.wav", "out.wav"}, o).wasOk()) << text;
        EXPECT_EQ (o.preset, expected) << text;
    }

    ondrel::render::Options o;
    // A near miss is refused and not replaced by the closest name. The message quotes what was
    // typed and lists the names to choose from, still on a single line.
    const auto unknown = parseCommandLine ({"--preset=Vocal Dubler", "in.wav", "out.wav"}, o);
    ASSERT_TRUE (unknown.failed());
    EXPECT_TRUE (isOneLine (unknown.getErrorMessage()));
    EXPECT_TRUE (unknown.getErrorMessage().contains ("'Vocal Dubler'")) << unknown.getErrorMessage();
    for (const auto& preset : factoryPresets)
        EXPECT_TRUE (unknown.getErrorMessage().contains (preset.name)) << unknown.getErrorMessage();

    TempFolder folder;
    const auto run = runTool (folder.path(), {"--preset", "Vocal Dubler", "--save-state", "s.bin"});
    // The same mistake through the built program: an unknown preset counts as a usage error, and
    // the state file asked for is not written.
    EXPECT_EQ (run.exitCode, ondrel::render::exitUsage);
    EXPECT_TRUE (isOneLine (run.err.trimEnd())) << run.err;
    EXPECT_TRUE (run.err.contains ("Vocal Doubler")) << run.err;
    EXPECT_FALSE (folder.file ("s.bin").exists());
}

/** The settings a saved-state file holds, by parameter ID. */
std::map<juce::String, float> stateValues (const juce::File& file)
{
    // Reads the state by restoring it into a processor, so the values are what the plug-in would
    // really use, in the parameters' own units. The load is not checked here: callers first assert
    // that the run which wrote the file succeeded.
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    OndrelChorusProcessor p;
    p.setStateInformation (block.getData(), (int)block.getSize());
    std::map<juce::String, float> values;
    // The processor's list gives the framework's general parameter type, which has no ID, so each
    // entry is cast to the ranged type that does.
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->paramID] = p.apvts.getRawParameterValue (ranged->paramID)->load();
    return values;
}

TEST (RenderTool, APresetRendersAsItsSeventeenValuesGivenOneByOne)
{
    TempFolder folder;
    ASSERT_TRUE (writeFloatWav (folder.file ("in.wav"), testInput (2, 24000), rate48));
    ASSERT_EQ (runTool (folder.path(), {"in.wav", "defaults.wav"}).exitCode, 0);
    const auto defaults = readAudio (folder.file ("defaults.wav")).samples;

    // Counts along with the presets as the command line numbers them. It is needed for the one
    // exception below: the first preset holds the defaults and so may sound like them.
    int number = 1;
    for (const auto& preset : ondrel::presets::factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto byName = runTool (folder.path(), {"--preset", preset.name, "in.wav", "preset.wav"});
        ASSERT_EQ (byName.exitCode, 0) << byName.err;

        // The same preset spelled out as settings. Both runs must give the same bits, so a preset
        // must take the same way into the parameters as typed values do.
        juce::StringArray values{"in.wav", "values.wav"};
        for (const auto& [id, value] : preset.settings)
            values.add (juce::String (id) + "=" + juce::String ((double)value, 9)); // enough digits for a float
        const auto byValues = runTool (folder.path(), values);
        ASSERT_EQ (byValues.exitCode, 0) << byValues.err;

        const auto audio = readAudio (folder.file ("preset.wav")).samples;
        EXPECT_TRUE (identical (audio, readAudio (folder.file ("values.wav")).samples));
        // Every preset but the first changes the sound.
        if (number > 1)
        {
            // Keeps the equality above from being empty: were --preset and the settings both
            // ignored, the two files would match and sound like the defaults.
            EXPECT_GT (maxAbsDiff (audio, defaults), 1e-3f);
        }
        ++number;
    }

    // A number picks the same preset as its name.
    ASSERT_EQ (runTool (folder.path(), {"--preset", "10", "in.wav", "number.wav"}).exitCode, 0);
    ASSERT_EQ (runTool (folder.path(), {"--preset", "Vocal Doubler", "in.wav", "name.wav"}).exitCode, 0);
    EXPECT_TRUE (
        identical (readAudio (folder.file ("number.wav")).samples, readAudio (folder.file ("name.wav")).samples));
}

/** Equal but for the last bit or so a float loses when the framework takes a skewed
    parameter's value through its normalised form and back. */
bool sameSetting (float a, float b) { return std::abs (a - b) <= 1e-6f * std::max (1.0f, std::abs (b)); }

TEST (RenderTool, PresetThenStateThenSettingsWhereverTheyStand)
{
    TempFolder folder;
    // The last preset in the table, number 12 on the command line and index 11 here. The second
    // half of this test asks for it by that number.
    const auto& vibrato = ondrel::presets::factoryPresets[11];
    // A state holding a value for each parameter: depth at 0.9 and the rest at their defaults.
    // That completeness is why nothing of a preset may show through once it has been applied.
    ASSERT_EQ (runTool (folder.path(), {"depth=0.9", "--save-state", "full.bin"}).exitCode, 0);

    // A complete state replaces the whole preset, before or after it on the line.
    for (const auto& args : std::vector<juce::StringArray>{{"--state", "full.bin", "--preset", vibrato.name},
                                                           {"--preset", vibrato.name, "--state", "full.bin"}})
    {
        auto withSave = args;
        withSave.addArray ({"--save-state", "out.bin"});
        ASSERT_EQ (runTool (folder.path(), withSave).exitCode, 0) << args.joinIntoString (" ");
        // Not const, because looking up an entry with [] may insert one. An ID missing from
        // full.bin would thus be compared with 0.
        auto full = stateValues (folder.file ("full.bin"));
        for (const auto& [id, value] : stateValues (folder.file ("out.bin")))
            EXPECT_TRUE (sameSetting (value, full[id])) << args.joinIntoString (" ") << ": " << id;
    }

    // A state from a build that knew fewer parameters leaves the preset's values for the rest,
    // and ID=VALUE comes last even when written first.
    juce::MemoryBlock partial;
    // A state that names depth alone. Applied after the preset it may replace that one value and
    // has to leave the others as the preset set them.
    juce::AudioProcessor::copyXmlToBinary (
        *juce::parseXML (R"(<OndrelChorus><PARAM id="depth" value="0.25"/></OndrelChorus>)"), partial);
    ASSERT_TRUE (folder.file ("partial.bin").replaceWithData (partial.getData(), partial.getSize()));
    const auto run = runTool (folder.path(), {"lush=0.7", "--state", "partial.bin", "--preset", "12", "depth=0.5",
                                              "--save-state", "out.bin"});
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // Built up in the order the tool must follow: the preset's values first, then the two
    // settings. Depth passes through all three sources, from the preset to 0.25 in the state to
    // 0.5 on the command line, and the last must win. Lush is written before the options and must
    // still come after them.
    auto expected = stateValues (folder.file ("full.bin")); // only to get every ID
    for (const auto& [id, value] : vibrato.settings)
        expected[id] = value;
    expected["depth"] = 0.5f;
    expected["lush"] = 0.7f;
    for (const auto& [id, value] : stateValues (folder.file ("out.bin")))
        EXPECT_TRUE (sameSetting (value, expected[id])) << id << ": " << value << " for " << expected[id];
}

TEST (RenderTool, ListsThePresetsWithNumbersAndDescriptions)
{
    TempFolder folder;
    // No user presets: the factory table alone.
    const auto run =
        runTool (folder.path(), {"--list-presets"}, false, {"XDG_DATA_HOME=" + folder.file ("data").getFullPathName()});
    ASSERT_EQ (run.exitCode, 0) << run.err;
    juce::StringArray lines;
    lines.addLines (run.out.trimEnd());
    const auto& presets = ondrel::presets::factoryPresets;
    // Exactly one line more than there are presets, so a heading for user presets, which this
    // empty data folder has none of, would also be noticed.
    ASSERT_EQ (lines.size(), (int)presets.size() + 1) << run.out; // a header, then one line each
    for (int i = 0; i < (int)presets.size(); ++i)
    {
        const auto& line = lines[i + 1];
        EXPECT_TRUE (line.startsWith (juce::String (i + 1) + " ")) << line;
        // The two blanks on either side show that the name stands in a column of its own, between
        // the number and the description.
        EXPECT_TRUE (line.contains ("  " + juce::String (presets[(size_t)i].name) + "  ")) << line;
        EXPECT_TRUE (line.endsWith (presets[(size_t)i].description)) << line;
    }

    const auto help = runTool (folder.path(), {"--help"});
    EXPECT_TRUE (help.out.contains ("--preset NAME|NUMBER|FILE")) << help.out;
    EXPECT_TRUE (help.out.contains ("first --preset, then --state")) << help.out;
}

TEST (RenderTool, SavesUserPresetsAndStartsFromThemByNameOrPath)
{
    TempFolder folder;
    // The place where the tool is expected to keep user presets below the data folder. It is
    // written out here, so a change of the path in the program shows up as a failure.
    const auto presetFolder = folder.file ("data/quorrel/ondrel-chorus/presets");
    const juce::StringArray environment{"XDG_DATA_HOME=" + folder.file ("data").getFullPathName()};
    const auto run = [&] (const juce::StringArray& args) { return runTool (folder.path(), args, false, environment); };

    // The resulting setting of preset, state and values, as a preset of the user's.
    auto saved = run ({"--preset", "Vocal Doubler", "depth=0.3", "split2=1500", "--save-preset", "My Doubler"});
    ASSERT_EQ (saved.exitCode, 0) << saved.err;
    // The same preset and settings saved as a state, without going through a preset file. It is
    // the yardstick for what the saved preset must bring back.
    ASSERT_EQ (run ({"--preset", "Vocal Doubler", "depth=0.3", "split2=1500", "--save-state", "direct.bin"}).exitCode,
               0);
    const auto file = presetFolder.getChildFile ("My Doubler.xml");
    ASSERT_TRUE (file.existsAsFile());
    // The file holds the short decimal "0.3" and not the digits of the nearest float, so it can be
    // read and edited by hand.
    EXPECT_TRUE (file.loadFileAsString().contains ("<PARAM id=\"depth\" value=\"0.3\"/>"));

    // Back by its name in any letter case, or by the file's path; both are that setting.
    ASSERT_TRUE (presetFolder.getChildFile ("Sub").createDirectory());
    // The copy has the same content as the original, so "copied" can be found by its file name
    // alone. It also lies in a subfolder, which the lookup by a bare name has to search.
    ASSERT_TRUE (file.copyFileTo (presetFolder.getChildFile ("Sub/Copied.xml")));
    for (const juce::StringArray& args :
         {juce::StringArray{"--preset", "my doubler", "--save-state", "a.bin"},
          juce::StringArray{"--preset", "copied", "--save-state", "a.bin"},
          juce::StringArray{"--preset", file.getFullPathName(), "--save-state", "a.bin"}})
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto r = run (args);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        auto expected = stateValues (folder.file ("direct.bin"));
        for (const auto& [id, value] : stateValues (folder.file ("a.bin")))
            EXPECT_TRUE (sameSetting (value, expected[id])) << id << ": " << value << " for " << expected[id];
    }

    // A preset file from elsewhere that names only some parameters: the rest start at their defaults.
    ASSERT_TRUE (folder.file ("Partial.xml")
                     .replaceWithText ("<OndrelChorusPreset name=\"P\"><PARAM id=\"mix\" value=\"0.9\"/>"
                                       "</OndrelChorusPreset>"));
    // The "./" makes this a path and not a name to be looked up. Depth is written first but must
    // still override the preset, and rate, which neither of them gives, is at its default of 0.5.
    ASSERT_EQ (run ({"depth=0.8", "--preset", "./Partial.xml", "--save-state", "p.bin"}).exitCode, 0);
    const auto partial = stateValues (folder.file ("p.bin"));
    EXPECT_FLOAT_EQ (partial.at ("mix"), 0.9f);
    EXPECT_FLOAT_EQ (partial.at ("depth"), 0.8f); // ID=VALUE still comes last
    EXPECT_FLOAT_EQ (partial.at ("rate"), 0.5f);

    // Listed after the factory presets, subfolders as FOLDER/NAME, a damaged file with its reason.
    ASSERT_TRUE (presetFolder.getChildFile ("Broken.xml").replaceWithText ("<OndrelChorusPreset"));
    const auto list = run ({"--list-presets"});
    ASSERT_EQ (list.exitCode, 0) << list.err;
    juce::StringArray lines;
    lines.addLines (list.out.trimEnd());
    // The index of the blank line after the factory table, which takes one header line and one
    // line for each preset. Two more heading lines follow it, so the user presets begin at first +
    // 3.
    const auto first = (int)ondrel::presets::factoryPresets.size() + 1;
    ASSERT_GE (lines.size(), first + 6) << list.out;
    EXPECT_EQ (lines[first], "");
    EXPECT_EQ (lines[first + 1], "User presets in " + presetFolder.getFullPathName() + ":");
    // The order is by name: Broken, My Doubler, then the one in the subfolder. The damaged file
    // stays in the list with its reason, so the user learns why it cannot be used.
    EXPECT_TRUE (lines[first + 3].startsWith ("Broken ")) << lines[first + 3];
    EXPECT_TRUE (lines[first + 3].endsWith ("unreadable: Not well-formed XML.")) << lines[first + 3];
    EXPECT_EQ (lines[first + 4], "My Doubler");
    EXPECT_EQ (lines[first + 5], "Sub/Copied");

    // Mistakes: one line, status 2, and nothing written.
    struct Case
    {
        juce::StringArray args;
        const char* says;
    };
    // "./Broken.xml" is looked for in the working folder, where there is no such file; the full
    // path reaches the damaged file and gets the XML reader's reason. By its bare name it is
    // unknown, since a file that cannot be read offers no preset. Names of factory presets are
    // refused whatever their letter case.
    const Case mistakes[] = {
        {{"--preset", "./Broken.xml", "--save-state", "x.bin"}, "No such file."},
        {{"--preset", presetFolder.getChildFile ("Broken.xml").getFullPathName(), "--save-state", "x.bin"},
         "Not well-formed XML."},
        {{"--preset", "Broken", "--save-state", "x.bin"}, "or a user preset in"},
        {{"--preset", "Nobody's", "--save-state", "x.bin"}, "unknown preset 'Nobody's'"},
        {{"--save-preset", "../Escape"}, "cannot contain"},
        {{"--save-preset", ""}, "needs a name"},
        {{"--save-preset", ".."}, "cannot start with a dot"},
        {{"--save-preset", "vocal doubler"}, "\"Vocal Doubler\" is the name of a factory preset"},
        {{"--save-preset", "FAST WARBLE", "--save-state", "x.bin"}, "is the name of a factory preset"},
        {{"--generate", "1", "g.wav", "--save-preset", "G"}, "--generate"},
    };
    // Counts folders as well as files, so a subfolder made for a preset that is then refused would
    // be noticed too.
    const auto before = folder.file ("data").findChildFiles (juce::File::findFilesAndDirectories, true).size();
    for (const auto& m : mistakes)
    {
        SCOPED_TRACE (m.args.joinIntoString (" "));
        const auto r = run (m.args);
        EXPECT_EQ (r.exitCode, ondrel::render::exitUsage);
        EXPECT_TRUE (isOneLine (r.err.trimEnd())) << r.err;
        EXPECT_TRUE (r.err.contains (m.says)) << r.err;
        EXPECT_FALSE (folder.file ("x.bin").exists());
    }
    EXPECT_EQ (folder.file ("data").findChildFiles (juce::File::findFilesAndDirectories, true).size(), before);
    // "../Escape" would land one level above the preset folder. That place is checked by name, and
    // so is the top of the temporary folder.
    EXPECT_FALSE (folder.file ("Escape.xml").exists());
    EXPECT_FALSE (folder.file ("data/quorrel/ondrel-chorus/Escape.xml").exists());

    // A preset that cannot be written fails the whole run: no other output appears either.
    ASSERT_TRUE (presetFolder.getChildFile ("Taken.xml").createDirectory());
    TempFolder blocked;
    ASSERT_TRUE (blocked.file ("quorrel/ondrel-chorus").createDirectory());
    ASSERT_TRUE (blocked.file ("quorrel/ondrel-chorus/presets").replaceWithText ("a file where the folder goes"));
    for (const auto& [data, name, says] : std::vector<std::tuple<juce::File, const char*, const char*>>{
             {folder.file ("data"), "Taken", "is in the way"},
             {blocked.path(), "Mine", "Cannot make the preset folder"}})
    {
        SCOPED_TRACE (name);
        const auto r = runTool (folder.path(), {"mix=0.3", "--save-state", "s.bin", "--save-preset", name}, false,
                                {"XDG_DATA_HOME=" + data.getFullPathName()});
        // Status 1 and not the usage status: the command was in order, but the file could not be
        // written. The state file named beside it must not appear, so the outputs succeed or fail
        // together.
        EXPECT_EQ (r.exitCode, 1);
        EXPECT_TRUE (isOneLine (r.err.trimEnd())) << r.err;
        EXPECT_TRUE (r.err.contains (says)) << r.err;
        EXPECT_FALSE (folder.file ("s.bin").exists());
    }
}

TEST (RenderTool, EditorPictureAtASizeAndWithThePresetMenuOpen)
{
    TempFolder folder;
    const juce::StringArray environment{"XDG_DATA_HOME=" + folder.file ("data").getFullPathName(),
                                        "XDG_CONFIG_HOME=" + folder.file ("config").getFullPathName()};
    const auto run = [&] (const juce::StringArray& args) { return runTool (folder.path(), args, false, environment); };

    // Percentages of the window's 996 by 570. At 75 the height would be 427.5 and is rounded up to
    // 428. The percent sign may be written or left out.
    for (const auto& [size, width, height] :
         std::vector<std::tuple<const char*, int, int>>{{"75", 747, 428}, {"150", 1494, 855}, {"200%", 1992, 1140}})
    {
        const auto r = run ({"--editor-png", "w.png", "--editor-size", size});
        ASSERT_EQ (r.exitCode, 0) << r.err;
        const auto picture = readPng (folder.file ("w.png"));
        EXPECT_EQ (picture.getWidth(), width) << size;
        EXPECT_EQ (picture.getHeight(), height) << size;
    }
    // With the display scale on top.
    ASSERT_EQ (run ({"--editor-png", "w.png", "--editor-size", "150", "--scale", "2"}).exitCode, 0);
    // Size and display scale multiply: 996 x 1.5 x 2 = 2988.
    EXPECT_EQ (readPng (folder.file ("w.png")).getWidth(), 2988);
    // The user's remembered size plays no part, and is not written.
    EXPECT_FALSE (folder.file ("config").exists());

    // The menu open: the window is the same but below the preset name, where the menu lies.
    ASSERT_EQ (run ({"--save-preset", "Mine"}).exitCode, 0);
    // The preset is saved before both pictures, so the two differ by the open menu and not by the
    // presets there are.
    ASSERT_EQ (run ({"--editor-png", "closed.png"}).exitCode, 0);
    ASSERT_EQ (run ({"--editor-png", "open.png", "--editor-menu"}).exitCode, 0);
    const auto closed = readPng (folder.file ("closed.png"));
    const auto open = readPng (folder.file ("open.png"));
    ASSERT_EQ (open.getBounds(), closed.getBounds());
    // Counts the pixels that differ inside one rectangle. The area must lie within the picture,
    // whose two versions were just asserted to be the same size.
    const auto differ = [&] (juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += open.getPixelAt (x, y) != closed.getPixelAt (x, y) ? 1 : 0;
        return n;
    };
    // The area holds 120 x 400 = 48000 pixels, so more than two fifths of it must have changed,
    // far more than a highlighted button would account for. The other two areas must not change at
    // all.
    EXPECT_GT (differ ({560, 60, 120, 400}), 20000); // the menu below the name
    EXPECT_EQ (differ ({0, 100, 500, 470}), 0);      // the band knobs' side untouched
    EXPECT_EQ (differ ({0, 0, 500, 84}), 0);         // the title

    // 74 and 201 are the first whole numbers outside the accepted 75 to 200, and 12.5 is not
    // whole. The last two cases ask for a size or a menu without asking for a picture.
    for (const juce::StringArray& args : {juce::StringArray{"--editor-png", "x.png", "--editor-size", "74"},
                                          juce::StringArray{"--editor-png", "x.png", "--editor-size", "201"},
                                          juce::StringArray{"--editor-png", "x.png", "--editor-size", "12.5"},
                                          juce::StringArray{"--editor-size", "100", "--save-state", "x.bin"},
                                          juce::StringArray{"--editor-menu", "--save-state", "x.bin"}})
    {
        const auto r = run (args);
        EXPECT_EQ (r.exitCode, ondrel::render::exitUsage) << args.joinIntoString (" ");
        EXPECT_TRUE (isOneLine (r.err.trimEnd())) << r.err;
        EXPECT_FALSE (folder.file ("x.png").exists());
        EXPECT_FALSE (folder.file ("x.bin").exists());
    }
}

TEST (RenderTool, GeneratesTheSameTestSignalEveryTime)
{
    TempFolder folder;
    // Generated twice from scratch in separate processes, so a signal that depended on the clock
    // or on a random start would differ between the files.
    ASSERT_EQ (runTool (folder.path(), {"--generate", "1.6", "a.wav"}).exitCode, 0);
    ASSERT_EQ (runTool (folder.path(), {"--generate", "1.6", "b.wav"}).exitCode, 0);
    const auto a = readAudio (folder.file ("a.wav"));
    EXPECT_EQ (a.sampleRate, rate48);
    ASSERT_EQ (a.samples.getNumChannels(), 1);
    // 1.6 s at 48 kHz is 76800 samples, which is also 8 notes of 9600, the spacing the loop below
    // uses.
    ASSERT_EQ (a.samples.getNumSamples(), 76800);
    EXPECT_TRUE (identical (a.samples, readAudio (folder.file ("b.wav")).samples));
    EXPECT_NEAR (a.samples.getMagnitude (0, a.samples.getNumSamples()), 0.5f, 1e-6f);
    // Looks at the first 480 samples, 10 ms, of each 0.2 s step. A note that came late or was
    // missing would leave that window nearly silent.
    for (int note = 0; note < 8; ++note) // eighth notes, each with a pluck of its own
        EXPECT_GT (a.samples.getRMSLevel (0, note * 9600, 480), 0.02f) << note;
}

TEST (RenderTool, ProgressBarOnlyOnATerminalAndOnlyForLongInputs)
{
    // The test needs a program that runs the tool on a pseudo-terminal, since a test's own output
    // is usually no terminal. Without it the test is skipped and not counted as passed.
    if (!juce::File ("/usr/bin/script").existsAsFile())
        GTEST_SKIP() << "util-linux script is not installed";

    TempFolder folder;
    // At this low rate 48000 samples are 6 s and 24000 are 3 s. The length in seconds, not in
    // samples, decides whether the bar appears, and these two lie on either side of that limit.
    constexpr double lowRate = 8000.0; // six seconds that render in a moment
    ASSERT_TRUE (writeFloatWav (folder.file ("long.wav"), noise (1, 48000), lowRate));
    ASSERT_TRUE (writeFloatWav (folder.file ("short.wav"), noise (1, 24000), lowRate));

    // At -6 dB the noise stays below full scale, so nothing else is said on stderr.
    const auto piped = runTool (folder.path(), {"long.wav", "out.wav", "output=-6dB"});
    ASSERT_EQ (piped.exitCode, 0);
    // The same long input with stderr going elsewhere than to a terminal must stay silent, so logs
    // and scripts do not fill up with progress lines.
    EXPECT_EQ (piped.err, "");

    const auto terminal = runTool (folder.path(), {"long.wav", "out.wav", "output=-6dB"}, true);
    ASSERT_EQ (terminal.exitCode, 0) << terminal.out;
    // On a terminal, normal output and errors arrive together, so the bar is looked for in `out`.
    // It must reach its end and show the time done against the whole.
    EXPECT_TRUE (terminal.out.contains ("100%") && terminal.out.contains ("6.0 / 6.0 s")) << terminal.out;

    const auto shortOnTerminal = runTool (folder.path(), {"short.wav", "out.wav", "output=-6dB"}, true);
    ASSERT_EQ (shortOnTerminal.exitCode, 0) << shortOnTerminal.out;
    // A short render must leave no trace of the bar, and a percent sign is enough to give it away.
    EXPECT_FALSE (shortOnTerminal.out.contains ("%")) << shortOnTerminal.out;
}
} // namespace
