// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditHistory.h"
#include "state/UserPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

/** The header's preset bar: the current preset's name (with a mark once the setting has
    changed since it was loaded, or "Own setting" when it is no preset's), previous and
    next, and a click on the name for the menu of factory presets, the user's presets
    (folders as submenus) and Save, Save As…, Rename…, Delete and Open Folder. Below
    them: undo and redo, and the A/B compare (two settings, a switch and a copy of the
    current one to the other).

    Everything it loads goes through the parameters with gestures, as one step of the
    window's edit history. The user's folder is read each time the menu opens or the
    arrows step, so presets copied in by hand appear.

    Message thread only. The processor and the history outlive the bar. */
class PresetBar : public juce::Component
{
public:
    /** What the bar asks of the desktop; the editor's tests put their own in. Each is
        asynchronous: the answer comes through the callback, or never. */
    struct Dialogs
    {
        /** Shows `menu` under the bar's name; `chosen` gets the item's ID (0: none). */
        std::function<void (const juce::PopupMenu& menu, std::function<void (int)> chosen)> showMenu;
        /** Asks for a name, `initial` filled in; `answer` gets it, or nothing on Cancel. */
        std::function<void (const juce::String& title, const juce::String& initial,
                            std::function<void (std::optional<juce::String>)> answer)>
            askName;
        /** Asks a yes/no question. */
        std::function<void (const juce::String& question, std::function<void (bool)> answer)> confirm;
        /** Tells the user something went wrong. */
        std::function<void (const juce::String& message)> tell;
        /** Opens a folder in the desktop's file manager. */
        std::function<void (const juce::File& folder)> openFolder;
    };

    PresetBar (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state, EditHistory& history,
               ondrel::presets::UserPresetStore store);
    ~PresetBar() override;

    /** Keeps the mark, the A/B buttons and the undo buttons current. After the host
        replaced the whole setting (its program menu, a restored project, the Standalone's
        load) it names the preset that holds the values, or the setting its own, and
        forgets the window's undo steps: they would undo what the host did, which is the
        host's to undo. Called by the window's tick. */
    void refresh();

    /** The name shown: the preset's, or "Own setting". */
    juce::String shownName() const;
    /** Whether the setting has changed since the shown preset was loaded. */
    bool isChanged() const noexcept { return changed; }

    /** Opens the preset menu. */
    void showMenu();
    /** Loads the preset `delta` places on in the factory-then-user order, wrapping. */
    void step (int delta);

    /** A/B: which setting is active (0 for A, 1 for B), switching to the other, and
        copying the current setting over the other. */
    int activeSlot() const noexcept { return active; }
    void switchSlot();
    void copyToOtherSlot();

    void paint (juce::Graphics& g) override;
    void resized() override;

    Dialogs dialogs;

    // Menu item IDs: factory presets from factoryBase, user presets from userBase.
    static constexpr int saveID = 1, saveAsID = 2, renameID = 3, deleteID = 4, openFolderID = 5;
    static constexpr int factoryBase = 100, userBase = 1000;

    /** The bar's height and width. */
    static constexpr int barWidth = 208;
    static constexpr int barHeight = 50;

    static constexpr const char* ownSettingText = "Own setting";

    /** A name area the user clicks for the menu. */
    class NameButton : public juce::Button
    {
    public:
        explicit NameButton (PresetBar& b) : juce::Button ("Preset"), bar (b) {}
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        PresetBar& bar;
    };

    juce::TextButton previousButton{"<"}, nextButton{">"};
    NameButton nameButton{*this};
    juce::TextButton undoButton{"Undo"}, redoButton{"Redo"};
    juce::TextButton aButton{"A"}, bButton{"B"}, copyButton{"Copy"};

private:
    /** What the current setting was loaded as. */
    struct Loaded
    {
        juce::String name; // empty: the setting is its own
        ondrel::presets::Values values;
        juce::File file; // a user preset's file
    };

    struct Slot
    {
        ondrel::presets::Values values;
        Loaded loaded;
    };

    /** One entry of the step order or the menu. */
    struct Choice
    {
        juce::String name;
        ondrel::presets::Values values;
        juce::File file;
        int program = -1; // a factory preset's program number
    };

    static ondrel::presets::Values factoryValues (size_t index);
    void swapSlots(); // the switch itself, which switchSlot records
    /** Factory presets, then the user's readable ones in menu order, until `visit`
        returns false; false when it did. */
    bool forEachChoice (const std::function<bool (Choice&)>& visit) const;
    std::vector<Choice> allChoices() const;
    void addUserItems (juce::PopupMenu& menu, const ondrel::presets::UserPresetStore::Folder& folder,
                       std::vector<juce::File>& files) const;
    void menuChosen (int id, const std::vector<juce::File>& files);
    void load (const Choice& choice);
    void identify();
    /** The first preset, factory before the user's, whose values the setting holds. */
    Loaded findHolder() const;
    /** Shows `then` (what the setting was loaded as when it held the values it holds again
        after an undo or redo), unless another preset holds them and it does not. */
    void followUndo (const Loaded& then);
    unsigned int replacementsNow() const;
    void setLoaded (Loaded l);
    void saveAs (const juce::String& suggestion);
    void writePreset (const juce::String& name, const juce::File& folder, bool replace);
    void updateButtons();

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;
    EditHistory& history;
    ondrel::presets::UserPresetStore store;
    Loaded loaded;
    bool changed = false;
    unsigned int seenReplacements = 0;
    std::array<Slot, 2> slots;
    int active = 0;

    JUCE_DECLARE_NON_COPYABLE (PresetBar)
};
