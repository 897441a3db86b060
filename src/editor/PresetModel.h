// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditHistory.h"
#include "editor/EditorModel.h"
#include "state/UserPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <vector>

/** What the preset bar shows and does, without the bar: which preset the setting was
    loaded as (or that it is its own) and whether it has moved since, the preset that holds
    the values after the host replaced them, previous and next through the factory presets
    and then the user's, the user's presets written, renamed and removed, and the two A/B
    settings.

    Every load goes through the parameters with gestures, as one step of the edit history,
    and undo and redo bring back the name the setting had with its values. The user's
    folder is read each time the choices are walked, so presets copied in by hand appear.

    Message thread only. What the window model names and the history outlive the model. */
class PresetModel
{
public:
    /** What the current setting was loaded as. */
    struct Loaded
    {
        juce::String name; // empty: the setting is its own
        ondrel::presets::Values values;
        juce::File file; // a user preset's file
    };

    /** One preset to load: a factory one (with its program number) or a user's file. */
    struct Choice
    {
        juce::String name;
        ondrel::presets::Values values;
        juce::File file;
        int program = -1; // a factory preset's program number
    };

    PresetModel (const ondrel::EditorModel& window, EditHistory& history, ondrel::presets::UserPresetStore store);
    ~PresetModel();

    /** Called whenever the preset the setting is named by changes (a load, an undo, a
        switch of A/B, a rename, a save); not for the mark alone, which refresh() reports. */
    std::function<void()> onLoadedChange;

    /** After the host replaced the whole setting (its program menu, a restored project,
        the Standalone's load) names the preset that holds the values, or the setting its
        own, and forgets the window's undo steps: they would undo what the host did, which
        is the host's to undo. Then updates the mark. Returns whether the mark changed. */
    bool refresh();

    const Loaded& loaded() const noexcept { return current; }
    /** The name shown: the preset's, or ownSettingText. */
    juce::String shownName() const;
    /** Whether the setting has changed since the shown preset was loaded. */
    bool isChanged() const noexcept { return changed; }
    /** Whether the setting was loaded from one of the user's files. */
    bool isUserPreset() const noexcept { return current.file != juce::File(); }
    /** Whether the setting was loaded as the factory preset `index`. */
    bool isFactoryPreset (size_t index) const;

    /** Loads a preset as one step of the history; a factory preset as the host's program
        menu chooses it. */
    void load (const Choice& choice);
    /** Loads the factory preset `index`. */
    void loadFactory (size_t index);
    /** Reads the user's file again (it may have changed or gone since it was listed) and
        loads it; a file that does not read changes nothing. */
    juce::Result loadFile (const juce::File& file);
    /** Loads the preset `delta` places on in the factory-then-user order, wrapping; from
        an own setting, forwards starts at the first and backwards at the last. */
    void step (int delta);

    /** The user's presets as they are on disk now. */
    ondrel::presets::UserPresetStore::Folder listUserPresets() const { return store.list(); }
    const juce::File& userFolder() const noexcept { return store.getFolder(); }

    /** Whether a new preset may be called `name`; the reason when not. */
    static juce::Result checkNewName (const juce::String& name);
    /** Whether the user's folder already holds a preset file called `name`. */
    bool hasUserPreset (const juce::String& name) const;
    /** Writes the setting as a new preset `name` in the user's folder, over one of that
        name when `replace`, and names the setting after it. */
    juce::Result saveAs (const juce::String& name, bool replace);
    /** Writes the setting over the user's preset it was loaded as. */
    juce::Result saveOver();
    /** Renames the user's preset in `file`; the setting follows when it was loaded from it. */
    juce::Result rename (const juce::File& file, const juce::String& newName);
    /** Deletes the user's preset in `file`. The setting stays; when it was loaded from the
        file it is named by the preset that holds it, if any. */
    juce::Result remove (const juce::File& file);
    /** Makes the user's folder when it is missing. */
    juce::Result makeUserFolder() const;

    /** A/B: which setting is active (0 for A, 1 for B), switching to the other as one
        step of the history that undoing switches back, and copying the current setting
        over the other. */
    int activeSlot() const noexcept { return active; }
    void switchSlot();
    void copyToOtherSlot();

    static constexpr const char* ownSettingText = "Own setting";

private:
    struct Slot
    {
        ondrel::presets::Values values;
        Loaded loaded;
    };

    static ondrel::presets::Values factoryValues (size_t index);
    /** Factory presets, then the user's readable ones in menu order, until `visit`
        returns false; false when it did. */
    bool forEachChoice (const std::function<bool (Choice&)>& visit) const;
    std::vector<Choice> allChoices() const;
    /** The first preset, factory before the user's, whose values the setting holds. */
    Loaded findHolder() const;
    void identify();
    /** Shows `then` (what the setting was loaded as when it held the values it holds again
        after an undo or redo), unless another preset holds them and it does not. */
    void followUndo (const Loaded& then);
    unsigned int replacementsNow() const;
    /** Whether a parameter moved since the last call, or the setting was loaded as another
        preset since; remembers what it saw. */
    bool movedSinceCompared();
    void setLoaded (Loaded l);
    void swapSlots(); // the switch itself, which switchSlot records
    juce::Result writePreset (const juce::String& name, const juce::File& folder, bool replace);

    const ondrel::EditorModel window;
    juce::AudioProcessorValueTreeState& apvts;
    EditHistory& history;
    ondrel::presets::UserPresetStore store;
    Loaded current;
    bool changed = false;
    // The parameters' values when `changed` was last worked out for `current`; empty once
    // `current` is replaced, so the next refresh compares again.
    std::vector<float> comparedValues;
    unsigned int seenReplacements = 0;
    std::array<Slot, 2> slots;
    int active = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetModel)
    JUCE_DECLARE_NON_COPYABLE (PresetModel)
};
