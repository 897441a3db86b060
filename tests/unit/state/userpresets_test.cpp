// SPDX-License-Identifier: GPL-3.0-or-later
// The user's preset folder: names that are only ever names, the file's shape and what a
// later or earlier version may put in it, damaged and foreign files, the listing of folders
// and many files, atomic writes, rename and delete, and a folder the user cannot write.
#include "state/UserPresets.h"

#include "processor/OndrelChorusProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>

#include <unistd.h>
#endif

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace
{
using namespace ondrel::presets;

/** A fresh folder in the temporary directory, removed afterwards; the store lives in its
    "presets" child, so anything written beside the store shows up in the root. */
struct UserPresetsTest : public ::testing::Test
{
    juce::File root = ondrel::test::makeFreshFolder ("userpresets");
    UserPresetStore store{root.getChildFile ("presets")};
    OndrelChorusProcessor processor;

    UserPresetsTest() { root.createDirectory(); }
    ~UserPresetsTest() override
    {
        // A test may leave a folder read-only.
        for (const auto& f : root.findChildFiles (juce::File::findDirectories, true))
            f.setReadOnly (false);
        root.setReadOnly (false);
        root.deleteRecursively();
    }

    /** Every file and folder under the root, relative to it with '/' between folders (as
        on Linux, on Windows too), sorted. */
    juce::StringArray everything() const
    {
        const auto relative = [this] (const juce::File& f)
        { return f.getRelativePathFrom (root).replaceCharacter (juce::File::getSeparatorChar(), '/'); };
        juce::StringArray all;
        for (const auto& f :
             root.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, true, "*"))
            all.add (relative (f));
        for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true, ".*"))
            all.addIfNotAlreadyThere (relative (f));
        all.sort (false);
        return all;
    }

    void write (const juce::String& relative, const juce::String& text)
    {
        const auto file = store.getFolder().getChildFile (relative);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
    }

    float valueOf (const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }
};

TEST (PresetNames, OnlyNamesAFileSystemCanHoldPass)
{
    const juce::String longest = juce::String::repeatedString ("n", maxNameLength);
    // Four bytes each in UTF-8: sixty of them fit the character limit but not the bytes.
    juce::String wide;
    for (int i = 0; i < 60; ++i)
        wide += juce::String::charToString ((juce::juce_wchar)0x1F3B8);

    struct Case
    {
        juce::String name;
        bool ok;
    };
    const Case cases[] = {
        {"Warm Pad", true},
        {"a.b", true},
        {"Über-Chorus (2)", true},
        {juce::CharPointer_UTF8 ("Fl\xc3\xbcgel \xe2\x9c\x93"), true},
        {longest, true},
        {"", false},
        {"   ", false},
        {" Pad", false},
        {"Pad ", false},
        {longest + "n", false},
        {wide, false},
        {"a/b", false},
        {"/abs", false},
        {"a\\b", false},
        {"..", false},
        {".", false},
        {"../escape", false},
        {".hidden", false},
        {"ends.", false},
        {"tab\there", false},
        {"line\nbreak", false},
        {juce::String::charToString (0x7f), false},
        {"a:b", false},
        {"what?", false},
        {"star*", false},
        {"<angle>", false},
        {"pi|pe", false},
        {"quo\"te", false},
        {"CON", false},
        {"nul.txt", false},
        {"Com7", false},
        {"lpt1", false},
        {"COMPUTER", true},
        {"Aux Send", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        const auto result = checkName (c.name);
        EXPECT_EQ (result.wasOk(), c.ok) << result.getErrorMessage();
        if (!c.ok)
        {
            EXPECT_FALSE (result.getErrorMessage().isEmpty());
            EXPECT_FALSE (result.getErrorMessage().containsAnyOf ("\r\n")); // one line
        }
    }
}

TEST_F (UserPresetsTest, UnsafeNamesWriteNothingAnywhere)
{
    const juce::String names[] = {"../outside", "..", "sub/inner", "/tmp/abs", "a\\b", "", "nul\x01", ".x", "x."};
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        EXPECT_TRUE (store.save (name, currentValues (processor.apvts)).failed());
    }
    EXPECT_TRUE (everything().isEmpty()) << everything().joinIntoString (", ");

    // Nor into a folder outside the store, however it is named.
    EXPECT_TRUE (store.save ("Fine", currentValues (processor.apvts), root.getChildFile ("elsewhere")).failed());
    EXPECT_TRUE (store.save ("Fine", currentValues (processor.apvts), root).failed());
    EXPECT_TRUE (everything().isEmpty()) << everything().joinIntoString (", ");
}

TEST_F (UserPresetsTest, SavedPresetReadsBackAsTheSameSettingInAReadableFile)
{
    ondrel::test::setParam (processor, "rate", 1.25f);
    ondrel::test::setParam (processor, "output", -7.5f);
    ondrel::test::setParam (processor, "split2", 1500.0f);
    ondrel::test::setParam (processor, "bloomon", 1.0f);
    ondrel::test::setParam (processor, "syncnote", 9.0f);

    juce::File file;
    ASSERT_TRUE (store.save ("My Pad", currentValues (processor.apvts), {}, false, &file).wasOk());
    EXPECT_EQ (file, store.getFolder().getChildFile ("My Pad.xml"));
    // Only the file: the temporary one it was written through is gone.
    EXPECT_EQ (everything(), juce::StringArray ({"presets", "presets/My Pad.xml"}));

    // Small and readable: the name, the version that wrote it, one line per parameter with
    // values as a person would write them.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("name=\"My Pad\""));
    EXPECT_TRUE (text.contains ("version=\"0.5.2\""));
    EXPECT_TRUE (text.contains ("<PARAM id=\"rate\" value=\"1.25\"/>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"output\" value=\"-7.5\"/>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"split2\" value=\"1500\"/>")) << text;
    EXPECT_EQ (text.length() - text.replace ("<PARAM ", "").length(), 7 * ondrel::params::numParameters);

    UserPreset preset;
    ASSERT_TRUE (readPresetFile (file, preset).wasOk());
    EXPECT_EQ (preset.name, "My Pad");
    EXPECT_EQ (preset.writtenBy, "0.5.2");
    EXPECT_EQ ((int)preset.values.size(), ondrel::params::numParameters);

    OndrelChorusProcessor other;
    EXPECT_FALSE (holdsValues (other.apvts, preset.values));
    applyValues (other.apvts, preset.values);
    EXPECT_TRUE (holdsValues (other.apvts, preset.values));
    // and saves as the same values again.
    EXPECT_EQ (currentValues (other.apvts), preset.values);

    // Saving under a name that is taken needs the caller's word; with it, the file is replaced.
    ondrel::test::setParam (processor, "rate", 2.0f);
    EXPECT_TRUE (store.save ("My Pad", currentValues (processor.apvts)).failed());
    ASSERT_TRUE (store.save ("My Pad", currentValues (processor.apvts), {}, true).wasOk());
    ASSERT_TRUE (readPresetFile (file, preset).wasOk());
    EXPECT_EQ (preset.values["rate"], 2.0f);
    EXPECT_EQ (everything(), juce::StringArray ({"presets", "presets/My Pad.xml"}));
}

TEST_F (UserPresetsTest, AFileFromAnotherVersionReadsWithDefaultsForWhatItLacks)
{
    // A later version's file: more attributes and elements, a parameter we do not have,
    // and (like a file of 0.5.2) none of the tempo sync parameters.
    write ("Later.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<OndrelChorusPreset format=\"3\" name=\"Later\" version=\"0.9.0\" colour=\"teal\">\n"
                        "  <NOTES>anything</NOTES>\n"
                        "  <PARAM id=\"rate\" value=\"2.5\" curve=\"log\"/>\n"
                        "  <PARAM id=\"mix\" value=\"0.25\"/>\n"
                        "  <PARAM id=\"futureknob\" value=\"42\"/>\n"
                        "</OndrelChorusPreset>\n");
    ondrel::test::setParam (processor, "depth", 0.9f);
    ondrel::test::setParam (processor, "sync", 1.0f);

    UserPreset preset;
    ASSERT_TRUE (readPresetFile (store.getFolder().getChildFile ("Later.xml"), preset).wasOk());
    EXPECT_EQ (preset.writtenBy, "0.9.0");
    applyValues (processor.apvts, preset.values);
    EXPECT_FLOAT_EQ (valueOf ("rate"), 2.5f);
    EXPECT_FLOAT_EQ (valueOf ("mix"), 0.25f);
    EXPECT_FLOAT_EQ (valueOf ("depth"), 0.5f); // its default
    EXPECT_EQ (valueOf ("sync"), 0.0f);
    EXPECT_TRUE (holdsValues (processor.apvts, preset.values));

    const auto listed = store.list();
    ASSERT_EQ (listed.presets.size(), 1u);
    EXPECT_TRUE (listed.presets[0].readable()) << listed.presets[0].problem;
}

TEST_F (UserPresetsTest, DamagedAndForeignFilesAreListedWithTheirReasonAndChangeNothing)
{
    struct Case
    {
        const char* file;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"Cut Short.xml", "<OndrelChorusPreset name=\"x\"><PARAM id=\"rate\" value=\"1\"/>", "Not well-formed XML."},
        {"Other Plugin.xml", "<PluginPreset name=\"x\"><PARAM id=\"rate\" value=\"1\"/></PluginPreset>",
         "Not an Ondrel Chorus preset."},
        {"Not A Number.xml", "<OndrelChorusPreset><PARAM id=\"rate\" value=\"nan\"/></OndrelChorusPreset>",
         "The value of \"rate\" is not a number."},
        {"Empty Value.xml", "<OndrelChorusPreset><PARAM id=\"mix\" value=\"\"/></OndrelChorusPreset>",
         "The value of \"mix\" is not a number."},
        {"No ID.xml", "<OndrelChorusPreset><PARAM value=\"1\"/></OndrelChorusPreset>",
         "A value without a parameter ID."},
        {"Twice.xml",
         "<OndrelChorusPreset><PARAM id=\"mix\" value=\"1\"/><PARAM id=\"mix\" value=\"0\"/></OndrelChorusPreset>",
         "\"mix\" is given twice."},
        {"Entity.xml",
         "<!DOCTYPE x [<!ENTITY e \"1\">]><OndrelChorusPreset><PARAM id=\"rate\" value=\"&e;\"/></OndrelChorusPreset>",
         "Not well-formed XML."},
        {"Binary.xml", std::string ("\x89PNG\r\n\x1a\n\0\0\0", 11), "Not well-formed XML."},
        {"Empty.xml", "", "Not well-formed XML."},
        {"Huge.xml", "<OndrelChorusPreset>" + std::string (70000, ' ') + "</OndrelChorusPreset>",
         "Too large to be a preset."},
    };
    for (const auto& c : cases)
    {
        const auto file = store.getFolder().getChildFile (c.file);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        // (The framework deletes a file it is asked to fill with nothing.)
        ASSERT_TRUE (c.text.empty() ? file.create().wasOk() : file.replaceWithData (c.text.data(), c.text.size()));
    }
    write ("Good.xml", presetXml ("Good", {{"mix", 0.75f}}));
    // Files that never end or never answer: a link to a device, and a pipe nobody writes to
    // (on Linux: a Windows folder holds neither).
#ifdef _WIN32
    const std::vector<Case> endless;
#else
    const std::vector<Case> endless{{"Zeros.xml", {}, "Not a plain file."}, {"Pipe.xml", {}, "Not a plain file."}};
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (store.getFolder().getChildFile ("Zeros.xml"), false));
    ASSERT_EQ (mkfifo (store.getFolder().getChildFile ("Pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);
#endif

    ondrel::test::setParam (processor, "mix", 0.3f);
    const auto before = currentValues (processor.apvts);
    const auto listed = store.list();
    ASSERT_EQ (listed.presets.size(), std::size (cases) + std::size (endless) + 1);
    std::vector<Case> all (std::begin (cases), std::end (cases));
    all.insert (all.end(), std::begin (endless), std::end (endless));
    for (const auto& c : all)
    {
        SCOPED_TRACE (c.file);
        const auto name = juce::String (c.file).upToLastOccurrenceOf (".", false, false);
        const auto entry =
            std::find_if (listed.presets.begin(), listed.presets.end(), [&] (const auto& e) { return e.name == name; });
        ASSERT_NE (entry, listed.presets.end());
        EXPECT_FALSE (entry->readable());
        EXPECT_EQ (entry->problem, juce::String (c.reason));

        UserPreset preset;
        preset.name = "untouched";
        EXPECT_TRUE (readPresetFile (entry->file, preset).failed());
        EXPECT_EQ (preset.name, "untouched");
        // Nor can one be renamed, or found by name.
        EXPECT_TRUE (store.rename (entry->file, "Renamed").failed());
        EXPECT_EQ (store.find (name), juce::File());
    }
    EXPECT_EQ (currentValues (processor.apvts), before);
    EXPECT_EQ (store.find ("good"), store.getFolder().getChildFile ("Good.xml"));
}

TEST_F (UserPresetsTest, ListingFollowsTheFolderAsItIsNow)
{
    // Missing: nothing, and nothing made.
    auto listed = store.list();
    EXPECT_TRUE (listed.presets.empty());
    EXPECT_TRUE (listed.folders.empty());
    EXPECT_FALSE (store.getFolder().exists());

    const auto xml = presetXml ("x", {});
    write ("Preset 10.xml", xml);
    write ("Preset 9.xml", xml);
    write ("alpha.XML", xml);
    write ("Pads/Slow/Deep.xml", xml);
    write ("Pads/Airy.xml", xml);
    write ("Leads/Bright.xml", xml);
    write (".hidden.xml", xml);
    write (".cache/Inside.xml", xml);
    write ("notes.txt", "not a preset");

    listed = store.list();
    const auto names = [] (const UserPresetStore::Folder& f)
    {
        juce::StringArray n;
        for (const auto& e : f.presets)
            n.add (e.name);
        for (const auto& s : f.folders)
            n.add (s.name + "/");
        return n;
    };
    EXPECT_EQ (names (listed), juce::StringArray ({"alpha", "Preset 9", "Preset 10", "Leads/", "Pads/"}));
    ASSERT_EQ (listed.folders.size(), 2u);
    EXPECT_EQ (names (listed.folders[1]), juce::StringArray ({"Airy", "Slow/"}));
    EXPECT_EQ (names (listed.folders[1].folders[0]), juce::StringArray ({"Deep"}));
    EXPECT_EQ (store.find ("deep"), store.getFolder().getChildFile ("Pads/Slow/Deep.xml"));

    // A file copied in by hand is there at the next listing; one deleted is gone.
    write ("Copied In.xml", xml);
    store.getFolder().getChildFile ("Preset 9.xml").deleteFile();
    EXPECT_EQ (names (store.list()), juce::StringArray ({"alpha", "Copied In", "Preset 10", "Leads/", "Pads/"}));
}

TEST_F (UserPresetsTest, AFolderOfThousandsOfFilesListsThemAll)
{
    constexpr int count = 3000;
    const auto xml = presetXml ("x", {{"mix", 0.5f}});
    ASSERT_TRUE (store.getFolder().createDirectory().wasOk());
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (store.getFolder().getChildFile ("P" + juce::String (i) + ".xml").replaceWithText (xml));

    const auto listed = store.list();
    ASSERT_EQ ((int)listed.presets.size(), count);
    EXPECT_EQ (listed.presets.front().name, "P0");
    EXPECT_EQ (listed.presets.back().name, "P" + juce::String (count - 1));
    EXPECT_TRUE (
        std::all_of (listed.presets.begin(), listed.presets.end(), [] (const auto& e) { return e.readable(); }));
}

// A listing looks at a bounded number of folder entries, whatever they are: a folder link
// to the whole disk, or folders of anything but presets, cost no more than that many
// presets would. The folder's own presets come first, so they are always listed.
TEST_F (UserPresetsTest, AListingLooksAtABoundedNumberOfEntries)
{
    const auto xml = presetXml ("x", {});
    write ("Mine.xml", xml);
    write ("B Later/Keep.xml", xml);
    const auto big = store.getFolder().getChildFile ("A Big");
    ASSERT_TRUE (big.createDirectory().wasOk());
    for (int i = 0; i < maxVisitedEntries; ++i)
        ASSERT_TRUE (big.getChildFile ("note " + juce::String (i) + ".txt").create().wasOk());

    auto listed = store.list();
    ASSERT_EQ (listed.presets.size(), 1u);
    EXPECT_EQ (listed.presets[0].name, "Mine");
    ASSERT_EQ (listed.folders.size(), 2u);
    EXPECT_TRUE (listed.folders[1].presets.empty()) << "the walk went on past its bound";

    ASSERT_TRUE (big.deleteRecursively());
#ifndef _WIN32
    // A link to the root of the file system lists, and the preset beside it is there. (Not
    // on Windows, where making links takes rights a user lacks, and under Wine the root
    // of the drive is this machine's.)
    const auto link = store.getFolder().getChildFile ("Everything");
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (link, false));
    // Gone before the fixture's clean-up walks the folder, which must never reach the disk.
    const struct Unlink
    {
        juce::File link;
        ~Unlink() { link.deleteFile(); }
    } unlink{link};
    listed = store.list();
    ASSERT_FALSE (listed.presets.empty());
    EXPECT_EQ (listed.presets[0].name, "Mine");
#endif
}

TEST_F (UserPresetsTest, RenameAndDeleteStayInsideTheFolder)
{
    const auto values = currentValues (processor.apvts);
    juce::File a, b, deep;
    ASSERT_TRUE (store.save ("A", values, {}, false, &a).wasOk());
    ASSERT_TRUE (store.save ("B", values, {}, false, &b).wasOk());
    ASSERT_TRUE (store.save ("Deep", values, store.getFolder().getChildFile ("Sub"), false, &deep).wasOk());

    juce::File renamed;
    ASSERT_TRUE (store.rename (a, "Alpha", &renamed).wasOk());
    EXPECT_EQ (renamed, store.getFolder().getChildFile ("Alpha.xml"));
    EXPECT_FALSE (a.exists());
    UserPreset preset;
    ASSERT_TRUE (readPresetFile (renamed, preset).wasOk());
    EXPECT_EQ (preset.name, "Alpha"); // the name inside follows
    EXPECT_EQ (preset.values, values);

    // A preset in a subfolder stays there.
    ASSERT_TRUE (store.rename (deep, "Deeper", &renamed).wasOk());
    EXPECT_EQ (renamed, store.getFolder().getChildFile ("Sub/Deeper.xml"));

    EXPECT_TRUE (store.rename (renamed, "B").wasOk()); // in another folder: no clash
    EXPECT_TRUE (store.rename (b, "Alpha").failed());  // taken
    EXPECT_TRUE (store.rename (b, "../B").failed());
    EXPECT_TRUE (store.rename (b, "b").wasOk()); // only the letter case changes
    EXPECT_EQ (store.list().presets.size(), 2u);
    b = store.getFolder().getChildFile ("b.xml");
    EXPECT_TRUE (store.rename (b, "").failed());
    EXPECT_TRUE (b.existsAsFile());

    // Delete takes presets of the store and nothing else.
    const auto outside = root.getChildFile ("outside.xml");
    ASSERT_TRUE (outside.replaceWithText (presetXml ("outside", values)));
    EXPECT_TRUE (store.remove (outside).failed());
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (store.remove (store.getFolder().getChildFile ("Sub")).failed());
    EXPECT_TRUE (store.getFolder().getChildFile ("Sub").isDirectory());
    EXPECT_TRUE (store.remove (b).wasOk());
    EXPECT_FALSE (b.exists());
}

TEST_F (UserPresetsTest, NamesDifferingOnlyInLetterCaseAreTwoPresets)
{
    // This file system keeps "Pad" and "pad" apart, and so must renaming and finding.
    juce::File upper, lower;
    ASSERT_TRUE (store.save ("Pad", {{"mix", 0.1f}}, {}, false, &upper).wasOk());
    ASSERT_TRUE (store.save ("pad", {{"mix", 0.9f}}, {}, false, &lower).wasOk());
    const auto upperText = upper.loadFileAsString(), lowerText = lower.loadFileAsString();

    EXPECT_TRUE (store.rename (upper, "pad").failed());
    EXPECT_EQ (upper.loadFileAsString(), upperText);
    EXPECT_EQ (lower.loadFileAsString(), lowerText);

    // The name as written first, then any letter case.
    EXPECT_EQ (store.find ("Pad"), upper);
    EXPECT_EQ (store.find ("pad"), lower);
    EXPECT_NE (store.find ("PAD"), juce::File());
}

// A factory preset answers to its name first, so no new preset of the user's takes one (in
// any letter case); a file an earlier version saved under one still reads and can be
// saved over.
TEST_F (UserPresetsTest, AFactoryPresetsNameIsNoNewPresetsName)
{
    for (const juce::String name : {"Default Settings", "default settings", "BLOOM PERCUSSION"})
    {
        SCOPED_TRACE (name.toStdString());
        const auto check = ondrel::presets::checkNewName (name);
        EXPECT_TRUE (check.failed());
        EXPECT_TRUE (check.getErrorMessage().contains ("is the name of a factory preset")) << check.getErrorMessage();
        EXPECT_TRUE (ondrel::presets::checkName (name).wasOk()); // a name a file can hold
        EXPECT_TRUE (store.save (name, {{"mix", 0.2f}}).failed());
        juce::File target;
        EXPECT_TRUE (store.placeFor (name, {}, true, target).failed());
    }
    EXPECT_TRUE (ondrel::presets::checkNewName ("Default Settings 2").wasOk());
    EXPECT_TRUE (everything().isEmpty()) << everything().joinIntoString (", ");

    juce::File mine;
    ASSERT_TRUE (store.save ("Mine", {{"mix", 0.2f}}, {}, false, &mine).wasOk());
    EXPECT_TRUE (store.rename (mine, "vocal doubler").failed());
    EXPECT_TRUE (mine.existsAsFile());

    write ("Vocal Doubler.xml", ondrel::presets::presetXml ("Vocal Doubler", {{"mix", 0.3f}}));
    const auto old = store.getFolder().getChildFile ("Vocal Doubler.xml");
    EXPECT_EQ (store.find ("Vocal Doubler"), old);
    EXPECT_TRUE (store.save ("Vocal Doubler", {{"mix", 0.4f}}, {}, true).wasOk());
    UserPreset read;
    ASSERT_TRUE (ondrel::presets::readPresetFile (old, read).wasOk());
    EXPECT_FLOAT_EQ (read.values.at ("mix"), 0.4f);
    EXPECT_TRUE (store.rename (old, "Doubled").wasOk());
}

TEST_F (UserPresetsTest, AFolderWithoutWriteAccessRefusesWithAReasonAndStaysAsItWas)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not stop writes into a folder marked read-only";
#else
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root, where file permissions do not bind";
#endif

    const auto values = currentValues (processor.apvts);
    juce::File kept;
    ASSERT_TRUE (store.save ("Kept", values, {}, false, &kept).wasOk());
    const auto text = kept.loadFileAsString();
    ASSERT_TRUE (store.getFolder().setReadOnly (true));
    const auto before = everything();

    ondrel::test::setParam (processor, "mix", 0.9f);
    for (const auto& [what, result] : std::vector<std::pair<const char*, juce::Result>>{
             {"save", store.save ("New", currentValues (processor.apvts))},
             {"replace", store.save ("Kept", currentValues (processor.apvts), {}, true)},
             {"rename", store.rename (kept, "Other")},
             {"delete", store.remove (kept)},
         })
    {
        SCOPED_TRACE (what);
        EXPECT_TRUE (result.failed());
        EXPECT_FALSE (result.getErrorMessage().isEmpty());
    }
    EXPECT_EQ (everything(), before);
    EXPECT_EQ (kept.loadFileAsString(), text);
    // Reading still works.
    ASSERT_EQ (store.list().presets.size(), 1u);
    EXPECT_TRUE (store.list().presets[0].readable());

    // A preset folder that cannot be made at all.
    ASSERT_TRUE (root.setReadOnly (true));
    UserPresetStore unmakeable (root.getChildFile ("missing/presets"));
    const auto made = unmakeable.save ("X", values);
    EXPECT_TRUE (made.failed());
    EXPECT_TRUE (made.getErrorMessage().startsWith ("Cannot make the preset folder")) << made.getErrorMessage();
}

TEST (UserPresetFolder, FollowsTheUsersDataHome)
{
    ondrel::test::ScopedEnvironment environment;
    environment.set ("HOME", "/home/someone");
    environment.set ("XDG_DATA_HOME", "/data/elsewhere");
    EXPECT_EQ (UserPresetStore::defaultFolder().getFullPathName(), "/data/elsewhere/quorrel/ondrel-chorus/presets");
    environment.set ("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ (UserPresetStore::defaultFolder().getFullPathName(),
               "/home/someone/.local/share/quorrel/ondrel-chorus/presets");
    environment.unset ("XDG_DATA_HOME");
    EXPECT_EQ (UserPresetStore::defaultFolder().getFullPathName(),
               "/home/someone/.local/share/quorrel/ondrel-chorus/presets");
}
} // namespace
