// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/SongPlayHead.h"
#include "state/UserPresets.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace ondrel::render
{
inline constexpr int defaultBlockSize = 512;
inline constexpr int maxBlockSize = 1 << 16;
inline constexpr double maxTailSeconds = 3600.0;
inline constexpr double maxPositionSeconds = 24.0 * 3600.0;
inline constexpr double maxGenerateSeconds = 600.0;
inline constexpr double maxStartBeat = 1.0e6;

// Exit statuses: a mistake on the command line, or anything that went wrong after it.
inline constexpr int exitUsage = 2;
inline constexpr int exitFailure = 1;

/** One `id=value` argument, as typed. */
struct ParameterSetting
{
    juce::String id, text;
};

/** A setting that takes effect on the sample at `seconds`, as an automation step would. */
struct TimedSetting
{
    double seconds = 0.0;
    ParameterSetting setting;
};

enum class Action
{
    render,       // INPUT OUTPUT: the main job
    settingsOnly, // no audio: settings (and --state) straight into --save-state and/or --editor-png
    generate,     // write the test signal
    listParams,
    listPresets,
    help,
    version
};

struct Options
{
    Action action = Action::render;
    juce::File input, output;
    std::vector<ParameterSetting> settings;
    std::optional<int> preset; // factory preset index, applied before --state and the settings
    // Or, in its place, the values of a user preset or preset file.
    std::optional<presets::Values> presetValues;
    juce::File presetFile;   // the file --preset read, when it read one (an input like any other)
    juce::String savePreset; // --save-preset: the user preset to write with the resulting settings
    juce::File stateIn, stateOut;
    juce::File editorPng;              // the plug-in window with the settings, as a picture
    std::optional<double> editorScale; // display scale of that picture (1 when not given)
    std::optional<int> editorSize;     // the window's size in that picture, in percent (100 when not given)
    bool editorMenu = false;           // the preset menu open in that picture
    int blockSize = defaultBlockSize;
    double tailSeconds = 0.0;
    std::optional<double> bypassAtSeconds;
    std::vector<TimedSetting> changes; // in the order given
    int bitDepth = 0;                  // 0: the output format's default
    bool monoOutput = false;
    double generateSeconds = 0.0;
    // A playing transport for the render (tempo sync follows it): its tempo, and the
    // song position of the first sample in quarter notes. No --bpm: no transport.
    std::optional<double> bpm;
    double startBeat = 0.0;
    // Tempo changes of that song: from each quarter note (from 0) on, a new tempo, in the
    // order given (a later one at the same beat replaces an earlier one).
    using TempoChange = SongPlayHead::TempoChange;
    std::vector<TempoChange> tempoChanges;
};

/** Reads the arguments (without the program name) into `options`. Relative paths are
    taken from the current directory. Fails with a one-line message on a usage mistake;
    parameter IDs and values are checked later, against the processor. */
juce::Result parseCommandLine (const juce::StringArray& args, Options& options);

/** The factory preset a --preset argument names: its number as --list-presets shows it
    (from 1) or its name in any letter case. Fails with a one-line message that lists the
    names. */
juce::Result findPreset (const juce::String& nameOrNumber, int& index);

/** What a --preset argument names, into `options`: a preset file when it holds a '/' or
    ends in ".xml", else a factory preset (findPreset), else a user preset of that name in
    the user's preset folder. Fails with a one-line message. */
juce::Result findAnyPreset (const juce::String& argument, Options& options);

/** The whole --help text. */
juce::String helpText();

/** The --version text: name and version, then the copyright and licence lines. */
juce::String versionText();
} // namespace ondrel::render
