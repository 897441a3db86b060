// SPDX-License-Identifier: GPL-3.0-or-later
// The Standalone program's window parts, without a display: the audio settings an audio
// effect needs (JACK offered, no MIDI, a word when there is no device) and the files its
// state dialogs list.
#include "editor/OndrelChorusEditor.h"
#include "plugin/StandaloneWindow.h"
#include "processor/OndrelChorusProcessor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace juce
{
// The framework's own message pump step; modal loops are off in this build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Every label's text in a component and everything inside it.
juce::StringArray labelTexts (juce::Component& root)
{
    juce::StringArray texts;
    if (auto* label = dynamic_cast<juce::Label*> (&root))
        texts.add (label->getText());
    if (auto* button = dynamic_cast<juce::Button*> (&root))
        texts.add (button->getButtonText());
    for (auto* child : root.getChildren())
        texts.addArray (labelTexts (*child));
    return texts;
}

// The same for what is shown inside `root` (itself not yet on screen).
juce::StringArray shownLabelTexts (juce::Component& root)
{
    juce::StringArray texts;
    if (auto* label = dynamic_cast<juce::Label*> (&root))
        texts.add (label->getText());
    for (auto* child : root.getChildren())
        if (child->isVisible())
            texts.addArray (shownLabelTexts (*child));
    return texts;
}

bool anyContains (const juce::StringArray& texts, const juce::String& word)
{
    for (const auto& t : texts)
        if (t.containsIgnoreCase (word))
            return true;
    return false;
}

TEST (StandaloneSettings, OfferJackAndShowNoMidi)
{
    juce::StandalonePluginHolder holder (nullptr, false);
    ASSERT_NE (holder.processor, nullptr);

    juce::StringArray types;
    for (auto* type : holder.deviceManager.getAvailableDeviceTypes())
        types.add (type->getTypeName());
    EXPECT_TRUE (types.contains ("JACK")) << types.joinIntoString (", ");
    EXPECT_TRUE (types.contains ("ALSA")) << types.joinIntoString (", ");

    auto settings = ondrel::standalone::createAudioSettings (holder, 2, 2);
    const auto texts = labelTexts (*settings);
    EXPECT_TRUE (anyContains (texts, "Audio device type")) << texts.joinIntoString (" | ");
    EXPECT_FALSE (anyContains (texts, "MIDI")) << texts.joinIntoString (" | ");

    // The framework's selector with its MIDI list, as its own Standalone window shows it:
    // the same search finds it there.
    juce::AudioDeviceSelectorComponent withMidi (holder.deviceManager, 0, 2, 0, 2, true, false, true, false);
    EXPECT_TRUE (anyContains (labelTexts (withMidi), "MIDI"));
}

TEST (StandaloneSettings, MuteSwitchIsTheProgramsInputMute)
{
    juce::StandalonePluginHolder holder (nullptr, false);
    auto settings = ondrel::standalone::createAudioSettings (holder, 2, 2);
    juce::ToggleButton* mute = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& c)
    {
        if (auto* t = dynamic_cast<juce::ToggleButton*> (&c); t != nullptr && t->getButtonText().contains ("Mute"))
            mute = t;
        for (auto* child : c.getChildren())
            find (*child);
    };
    find (*settings);
    ASSERT_NE (mute, nullptr);

    holder.getMuteInputValue().setValue (true);
    EXPECT_TRUE (mute->getToggleState());
    mute->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE ((bool)holder.getMuteInputValue().getValue());
}

// With no device in the chosen audio system (a JACK without a server here) the device
// lists show only "<< none >>"; the settings say what to do.
TEST (StandaloneSettings, SayWhatToDoWhenTheAudioSystemHasNoDevice)
{
    ::setenv ("JACK_DEFAULT_SERVER", "ondrel-no-such-server", 1);
    ::setenv ("JACK_NO_START_SERVER", "1", 1);
    juce::StandalonePluginHolder holder (nullptr, false);
    holder.deviceManager.setCurrentAudioDeviceType ("JACK", true);
    auto* jack = holder.deviceManager.getCurrentDeviceTypeObject();
    ASSERT_NE (jack, nullptr);
    jack->scanForDevices();
    ASSERT_TRUE (jack->getDeviceNames (false).isEmpty()) << "a JACK server answered";

    auto settings = ondrel::standalone::createAudioSettings (holder, 2, 2);
    const auto texts = shownLabelTexts (*settings);
    EXPECT_TRUE (texts.contains ("No JACK server is running. Start one (QjackCtl, say) and open these settings "
                                 "again, or choose ALSA for the sound card."))
        << texts.joinIntoString (" | ");

    // For a look by eye: the panel as the dialog shows it.
    const auto folder = juce::File (ONDREL_TEST_OUTPUT);
    folder.createDirectory();
    juce::FileOutputStream png (folder.getChildFile ("standalone-audio-settings.png"));
    if (png.openedOk())
    {
        png.setPosition (0);
        png.truncate();
        juce::PNGImageFormat().writeImageToStream (settings->createComponentSnapshot (settings->getLocalBounds()), png);
    }
}

TEST (StandaloneStates, DialogsListSavedStatesOnly)
{
    juce::WildcardFileFilter filter (ondrel::standalone::stateFilePattern(), "*", "saved states");
    EXPECT_TRUE (filter.isFileSuitable (juce::File ("/tmp/Vocal Doubler.state")));
    EXPECT_TRUE (filter.isFileSuitable (juce::File ("/tmp/mine.STATE")));
    for (const char* other : {"/tmp/take.wav", "/tmp/notes.txt", "/tmp/state", "/tmp/a.state.bak"})
        EXPECT_FALSE (filter.isFileSuitable (juce::File (other))) << other;
}

TEST (StandaloneStates, SavedUnderTheirEndingAndLoadedOnlyWhenTheyAreStates)
{
    using ondrel::standalone::stateFileFor;
    EXPECT_EQ (stateFileFor (juce::File ("/tmp/take2")), juce::File ("/tmp/take2.state"));
    EXPECT_EQ (stateFileFor (juce::File ("/tmp/take2.txt")), juce::File ("/tmp/take2.state"));
    EXPECT_EQ (stateFileFor (juce::File ("/tmp/take2.STATE")), juce::File ("/tmp/take2.STATE"));

    const auto folder = juce::File::createTempFile ("standalone-states");
    ASSERT_TRUE (folder.createDirectory());
    const juce::ScopeGuard removeFolder{[&folder] { folder.deleteRecursively(); }};
    OndrelChorusProcessor saved, running;
    saved.apvts.getParameter ("depth")->setValueNotifyingHost (0.9f);
    juce::MemoryBlock block;
    saved.getStateInformation (block);
    const auto good = folder.getChildFile ("good.state");
    ASSERT_TRUE (good.replaceWithData (block.getData(), block.getSize()));
    const auto notState = folder.getChildFile ("notes.state");
    ASSERT_TRUE (notState.replaceWithText ("not a saved state"));
    const auto pipe = folder.getChildFile ("pipe.state");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    running.apvts.getParameter ("depth")->setValueNotifyingHost (0.2f);
    for (const auto& file : {notState, pipe, folder.getChildFile ("missing.state")})
    {
        EXPECT_TRUE (ondrel::standalone::loadStateFile (running, file).failed()) << file.getFileName();
        EXPECT_FLOAT_EQ (running.apvts.getParameter ("depth")->getValue(), 0.2f) << file.getFileName();
    }
    EXPECT_TRUE (ondrel::standalone::loadStateFile (running, good).wasOk());
    EXPECT_FLOAT_EQ (running.apvts.getParameter ("depth")->getValue(), 0.9f);
}

// Sets an environment variable for the life of a scope, or unsets it.
struct ScopedEnvironment
{
    std::string name;
    std::optional<std::string> was;
    ScopedEnvironment (const char* n, const char* value) : name (n)
    {
        if (const char* old = std::getenv (n))
            was = old;
        if (value != nullptr)
            ::setenv (n, value, 1);
        else
            ::unsetenv (n);
    }
    ~ScopedEnvironment()
    {
        if (was)
            ::setenv (name.c_str(), was->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }
};

// The program's settings live where the plug-in window's own do: in $XDG_CONFIG_HOME when
// that is an absolute path, else in ~/.config as before.
TEST (StandaloneSettings, FileFollowsTheUsersConfigHomeAsTheWindowsSizeFileDoes)
{
    const auto home = juce::File::createTempFile ("standalone-home");
    ASSERT_TRUE (home.createDirectory());
    const juce::ScopeGuard removeHome{[&home] { home.deleteRecursively(); }};
    const ScopedEnvironment homeVariable ("HOME", home.getFullPathName().toRawUTF8());

    struct Case
    {
        const char* configHome;
        juce::File folder;
    };
    const Case cases[] = {
        {"/tmp/ondrel-config-home", juce::File ("/tmp/ondrel-config-home")},
        {nullptr, home.getChildFile (".config")},
        {"relative/config", home.getChildFile (".config")}, // not a valid value: ignored
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.configHome != nullptr ? c.configHome : "unset");
        const ScopedEnvironment config ("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ (ondrel::standalone::settingsOptions ("Ondrel Chorus").getDefaultFile(),
                   c.folder.getChildFile ("Ondrel Chorus.settings"));
        EXPECT_TRUE (OndrelChorusEditor::getSettingsFile().isAChildOf (c.folder));
    }
}

// The Save dialog proposes a file name in a folder that exists; the Load dialog opens on a
// folder with no name filled in, and Open comes on once a saved state is chosen. (Without
// a documents folder the framework's last file names one that is not there, which a
// dialog took for a file called "Documents".)
TEST (StandaloneStates, DialogsStartInAFolderThatIsThere)
{
    const auto home = juce::File::createTempFile ("standalone-home");
    ASSERT_TRUE (home.createDirectory());
    const juce::ScopeGuard removeHome{[&home] { home.deleteRecursively(); }};
    const ScopedEnvironment homeVariable ("HOME", home.getFullPathName().toRawUTF8());
    const ScopedEnvironment config ("XDG_CONFIG_HOME", nullptr);
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ASSERT_TRUE (documents.isAChildOf (home)) << documents.getFullPathName();

    using ondrel::standalone::loadDialogStart;
    using ondrel::standalone::saveDialogStart;
    const juce::String name = "Ondrel Chorus";

    // No documents folder: the home folder.
    EXPECT_EQ (saveDialogStart (documents, name), home.getChildFile ("Ondrel Chorus.state"));
    EXPECT_EQ (loadDialogStart (documents), home);
    ASSERT_TRUE (documents.createDirectory());
    EXPECT_EQ (saveDialogStart (documents, name), documents.getChildFile ("Ondrel Chorus.state"));
    EXPECT_EQ (loadDialogStart (documents), documents);
    // The last state file, while it is there.
    const auto last = home.getChildFile ("takes/take2.state");
    ASSERT_TRUE (last.getParentDirectory().createDirectory());
    ASSERT_TRUE (last.replaceWithText ("x"));
    EXPECT_EQ (saveDialogStart (last, name), last);
    EXPECT_EQ (loadDialogStart (last), last.getParentDirectory());
    ASSERT_TRUE (last.deleteFile());
    EXPECT_EQ (saveDialogStart (last, name), last.getParentDirectory().getChildFile ("Ondrel Chorus.state"));
    EXPECT_EQ (loadDialogStart (last), last.getParentDirectory());

    // The dialogs as the framework draws them without a desktop's own.
    const auto filenameText = [] (juce::Component& root)
    {
        std::function<juce::String (juce::Component&)> find = [&] (juce::Component& c) -> juce::String
        {
            if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
                return editor->getText();
            for (auto* child : c.getChildren())
                if (auto text = find (*child); text.isNotEmpty())
                    return text;
            return {};
        };
        return find (root);
    };
    const auto button = [] (juce::Component& root, const juce::String& text)
    {
        std::function<juce::Button*(juce::Component&)> find = [&] (juce::Component& c) -> juce::Button*
        {
            if (auto* b = dynamic_cast<juce::Button*> (&c); b != nullptr && b->getButtonText() == text)
                return b;
            for (auto* child : c.getChildren())
                if (auto* found = find (*child))
                    return found;
            return nullptr;
        };
        return find (root);
    };
    juce::WildcardFileFilter filter (ondrel::standalone::stateFilePattern(), "*", "saved states");
    ASSERT_TRUE (last.replaceWithText ("x"));
    {
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode |
                                                juce::FileBrowserComponent::canSelectFiles,
                                            saveDialogStart (documents, name), &filter, nullptr);
        EXPECT_EQ (filenameText (browser), "Ondrel Chorus.state");
        EXPECT_EQ (browser.getRoot(), documents);
    }
    {
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode |
                                                juce::FileBrowserComponent::canSelectFiles,
                                            loadDialogStart (last), &filter, nullptr);
        juce::FileChooserDialogBox box ("Load a saved state", {}, browser, false, juce::Colours::grey);
        EXPECT_EQ (filenameText (browser), "");
        EXPECT_EQ (browser.getRoot(), last.getParentDirectory());
        auto* open = button (box, browser.getActionVerb());
        ASSERT_NE (open, nullptr);
        EXPECT_FALSE (open->isEnabled());
        browser.setFileName (last.getFileName());
        // The box hears of the new name through a message.
        for (int i = 0; i < 200 && !open->isEnabled(); ++i)
            if (!juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (5);
        EXPECT_TRUE (open->isEnabled());
        EXPECT_EQ (browser.getSelectedFile (0), last);
    }
}
} // namespace
