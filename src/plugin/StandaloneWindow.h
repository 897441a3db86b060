// SPDX-License-Identifier: GPL-3.0-or-later
// The Standalone program's window: the plug-in's editor, its Options menu and audio settings.
//
// The framework's own Standalone window offers MIDI inputs in its audio settings and any
// file in its load dialog; an audio effect has no use for the one and should only list
// saved states in the other. This window keeps the framework's plug-in holder (device
// set-up, settings file, the muted input that keeps a microphone from howling) and adds
// the menus and settings an audio effect needs.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace ondrel::standalone
{
/** Saved states are the block the plug-in gives its host, under this file name ending (the
    render tool's --state and --save-state read and write the same files). */
inline constexpr const char* stateSuffix = ".state";

/** "*.state": the files the load and save dialogs list. */
juce::String stateFilePattern();

/** The file a state saved under the name `chosen` goes to: the name with the ending. */
juce::File stateFileFor (const juce::File& chosen);

/** The program's settings (audio device, the plug-in's setting, the window's place):
    "<applicationName>.settings" in the user's settings folder, the one the plug-in
    window's own settings use ($XDG_CONFIG_HOME when set, else ~/.config); on Windows
    in %APPDATA%\Quorrel\Ondrel Chorus. Any thread. */
juce::PropertiesFile::Options settingsOptions (const juce::String& applicationName);

/** Where the Save dialog starts: the state file saved or loaded last while it is still
    there, else "<name>.state" in the user's documents folder (the home folder when there
    is none). Message thread. */
juce::File saveDialogStart (const juce::File& lastFile, const juce::String& name);

/** Where the Load dialog starts: a folder that exists (the last file's, else the
    documents folder, else the home folder), so no file name is filled in. */
juce::File loadDialogStart (const juce::File& lastFile);

/** Restores the saved state in `file` into `processor` (the plug-in's own restore decides);
    a file that is none, or cannot be read, changes nothing and fails with a reason.
    Message thread. */
juce::Result loadStateFile (juce::AudioProcessor& processor, const juce::File& file);

/** The audio settings: audio system, devices, rates, buffer size and channels (up to the
    given counts), the input mute, and a line on what to do when the chosen system has no
    device. No MIDI: the chorus takes none. Message thread. */
std::unique_ptr<juce::Component> createAudioSettings (juce::StandalonePluginHolder& holder, int maxInputs,
                                                      int maxOutputs);

/** The program's main window: the plug-in running on the audio device its settings name
    (`settings` may be null), with the Options menu in the title bar. Message thread. */
std::unique_ptr<juce::DocumentWindow> createMainWindow (const juce::String& title, juce::PropertySet* settings);

/** Stores the plug-in's settings of a window createMainWindow made in the program's
    settings, as closing it does. Message thread. */
void savePluginState (juce::DocumentWindow& mainWindow);
} // namespace ondrel::standalone
