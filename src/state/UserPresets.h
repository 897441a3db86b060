// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/ParameterStore.h"
#include "parameters/Parameters.h"

#include <juce_core/juce_core.h>

#include <array>

#include <map>

namespace juce
{
class AudioProcessorValueTreeState;
} // namespace juce
#include <vector>

// The user's own presets: one small XML file each in a folder of the user's data
// (subfolders allowed), read whenever they are asked for, so files copied in by hand
// show up. A preset file holds its name, the version that wrote it and every parameter's
// value by parameter ID in the parameters' own units:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <OndrelChorusPreset format="1" name="Slow Pad" version="0.5.2">
//     <PARAM id="rate" value="0.5"/>
//     ...
//   </OndrelChorusPreset>
//
// Reading is lenient where a later or earlier version may differ (a parameter the file
// does not name gets its default, one we do not know is ignored, attributes and elements
// we do not know are skipped) and strict about everything else: a file that is not this
// shape is unreadable, with the reason, and changes nothing.
namespace ondrel::presets
{
/** Parameter values by parameter ID, in the parameters' own units. */
using Values = std::map<juce::String, float>;

/** A preset as read from its file. */
struct UserPreset
{
    juce::String name;      // the name written inside the file
    juce::String writtenBy; // the version that wrote it, when the file says
    Values values;
};

/** Longest preset name, in characters, and in bytes of its file name. */
inline constexpr int maxNameLength = 64;
inline constexpr int maxNameBytes = 200;
/** Largest preset file read; ours are about a kilobyte. */
inline constexpr juce::int64 maxFileBytes = 64 * 1024;
/** How deep subfolders are followed, and how many folder entries (files, folders and
    anything else) one listing looks at, at most. */
inline constexpr int maxFolderDepth = 8;
inline constexpr int maxVisitedEntries = 10000;

inline constexpr const char* fileSuffix = ".xml";

/** Whether `name` can be a preset's name (and its file's name) as it is: not empty, no
    longer than maxNameLength, no leading or trailing space, no path separator or other
    character a common file system cannot hold in a name, no control character, no
    leading dot (so never "." or ".."), no trailing dot and none of the device names
    some systems reserve. Fails with a one-line reason. Any thread. */
juce::Result checkName (const juce::String& name);

/** checkName, and not a factory preset's name in any letter case: the name a preset is
    saved or renamed under, which is never one that a factory preset would answer to
    first. Fails with a one-line reason. Any thread. */
juce::Result checkNewName (const juce::String& name);

/** The file's text for a preset named `name` with `values`. Any thread. */
juce::String presetXml (const juce::String& name, const Values& values);

/** Reads a preset file. Fails with a one-line reason when it cannot be read, is too
    large, is not well-formed, is not one of our presets, or holds a value that is not a
    number. Any thread. */
juce::Result readPresetFile (const juce::File& file, UserPreset& preset);

/** Every parameter's value (plain, in table order) as a preset file holds it: the
    shortest number that is the same setting. Any thread. */
Values valuesOf (const std::array<float, params::numParameters>& plain);

/** Every parameter's current value in its own units, as currentValues gives it for the
    framework's tree holding the same values. Any thread but the audio thread. */
Values currentValues (const params::ParameterStore& store);

/** Sets every parameter of `store` to its value in `values`, or to its default where
    `values` does not name it, as applyValues does on the framework's tree (a parameter
    already there is left alone, so the saved tree's marks move alike). Any thread but
    the audio thread. */
void applyValues (params::ParameterStore& store, const Values& values);

// The framework's parameter tree, for the adapter and the window (these live with the
// adapter, in ondrel_ui).

/** Every parameter's current value in its own units. Message thread. */
Values currentValues (juce::AudioProcessorValueTreeState& apvts);

/** Sets every parameter to its value in `values`, or to its default where `values` does not
    name it, telling the host as a gesture of its own. Message thread. */
void applyValues (juce::AudioProcessorValueTreeState& apvts, const Values& values);

/** Whether every parameter holds the value `values` gives it (its default where `values`
    does not name it), as far as the parameter can hold that value. Message thread. */
bool holdsValues (juce::AudioProcessorValueTreeState& apvts, const Values& values);

/** The preset folder and what it holds. */
class UserPresetStore
{
public:
    /** A store in `folder`, which need not exist yet. */
    explicit UserPresetStore (juce::File folder);

    /** $XDG_DATA_HOME/quorrel/ondrel-chorus/presets, or ~/.local/share/... when that is
        not set to an absolute path; on Windows %APPDATA%\Quorrel\Ondrel Chorus\Presets.
        Any thread. */
    static juce::File defaultFolder();

    const juce::File& getFolder() const noexcept { return folder; }

    /** One file of the listing. `problem` is empty when the file reads as a preset. */
    struct Entry
    {
        juce::String name; // the file's name without its suffix
        juce::File file;
        juce::String problem;
        Values values; // as read while listing, when readable
        bool readable() const noexcept { return problem.isEmpty(); }
    };

    /** A folder of the listing: its presets and subfolders, each in natural name order. */
    struct Folder
    {
        juce::String name;
        juce::File directory;
        std::vector<Entry> presets;
        std::vector<Folder> folders;
    };

    /** Reads the folder as it is now, subfolders included (hidden files and files without
        the preset suffix are left out). A missing folder lists nothing. Any thread. */
    Folder list() const;

    /** The file the preset `name` goes to in `subfolder` (as for save), with every check
        save makes and the folder made: what a caller that writes the file itself (through
        its own temporary file, say) asks first. A new preset needs a name checkNewName
        takes; one already there under a factory preset's name (from an earlier version)
        can still be saved over. Fails with a one-line reason. */
    juce::Result placeFor (const juce::String& name, const juce::File& subfolder, bool replace,
                           juce::File& target) const;

    /** Writes `values` as the preset `name` in `subfolder` (the top folder when empty, else
        a folder inside the store), replacing a preset of that name only when `replace`
        is true. The write is atomic: a temporary file in the same folder, renamed over
        the old one. `written` gets the file. Fails with a one-line reason. Message thread. */
    juce::Result save (const juce::String& name, const Values& values, const juce::File& subfolder = {},
                       bool replace = false, juce::File* written = nullptr) const;

    /** Gives the preset in `file` the name `newName` (which checkNewName takes), in the
        same folder. Fails when the file is not a readable preset in the store or a preset
        of that name exists. */
    juce::Result rename (const juce::File& file, const juce::String& newName, juce::File* renamed = nullptr) const;

    /** Deletes the preset in `file`, which must be a preset file in the store. */
    juce::Result remove (const juce::File& file) const;

    /** Whether `file` lies inside the store's folder. */
    bool holds (const juce::File& file) const;

    /** The readable preset called `name` (in any letter case) anywhere in the store, the
        top folder first; an empty file when there is none. */
    juce::File find (const juce::String& name) const;

private:
    juce::File folder;
};
} // namespace ondrel::presets
