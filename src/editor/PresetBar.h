// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditHistory.h"
#include "editor/PresetModel.h"
#include "state/UserPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The header's preset bar: the current preset's name (with a mark once the setting has
    changed since it was loaded, or "Own setting" when it is no preset's), previous and
    next, and a click on the name for the menu of factory presets, the user's presets
    (folders as submenus) and Save, Save As…, Rename…, Delete and Open Folder. Below
    them: undo and redo, and the A/B compare (two settings, a switch and a copy of the
    current one to the other).

    The bar draws and asks; what a click does to the setting, its name and the user's
    files is its PresetModel's.

    Message thread only. What the window model names and the history outlive the bar. */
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

    PresetBar (const ondrel::EditorModel& window, EditHistory& history, ondrel::presets::UserPresetStore store);
    ~PresetBar() override;

    /** Keeps the mark, the A/B buttons and the undo buttons current, and follows a
        setting the host replaced (see PresetModel::refresh). Called by the window's tick. */
    void refresh();

    /** The name shown: the preset's, or "Own setting". */
    juce::String shownName() const { return model.shownName(); }
    /** Whether the setting has changed since the shown preset was loaded. */
    bool isChanged() const noexcept { return model.isChanged(); }

    /** Opens the preset menu. */
    void showMenu();
    /** Loads the preset `delta` places on in the factory-then-user order, wrapping. */
    void step (int delta) { model.step (delta); }

    /** A/B: which setting is active (0 for A, 1 for B), switching to the other, and
        copying the current setting over the other. */
    int activeSlot() const noexcept { return model.activeSlot(); }
    void switchSlot() { model.switchSlot(); }
    void copyToOtherSlot() { model.copyToOtherSlot(); }

    PresetModel& getModel() noexcept { return model; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    Dialogs dialogs;

    // Menu item IDs: factory presets from factoryBase, user presets from userBase.
    static constexpr int saveID = 1, saveAsID = 2, renameID = 3, deleteID = 4, openFolderID = 5;
    static constexpr int factoryBase = 100, userBase = 1000;

    /** The bar's height and width. */
    static constexpr int barWidth = 208;
    static constexpr int barHeight = 50;

    static constexpr const char* ownSettingText = PresetModel::ownSettingText;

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
    void addUserItems (juce::PopupMenu& menu, const ondrel::presets::UserPresetStore::Folder& folder,
                       std::vector<juce::File>& files) const;
    void menuChosen (int id, const std::vector<juce::File>& files);
    void saveAs (const juce::String& suggestion);
    /** Tells the user why, when `result` failed. */
    void tellIfFailed (const juce::Result& result);
    void updateButtons();

    EditHistory& history;
    // After the buttons, which its callback updates.
    PresetModel model;

    JUCE_DECLARE_NON_COPYABLE (PresetBar)
};
