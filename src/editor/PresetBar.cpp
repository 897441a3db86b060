// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PresetBar.h"

#include "corvel/Look.h"
#include "parameters/FactoryPresets.h"

namespace look = corvel::look;
namespace presets = ondrel::presets;

namespace
{
// Has to match the key the look and feel looks up on a button; a misspelling would compile and
// bring the lamp back.
constexpr const char* noLampProperty = "noLamp";

// Layout inside the bar, in pixels: the name row, then the row of undo and A/B.
constexpr int rowHeight = 20;
constexpr int arrowWidth = 22;
constexpr int rowGap = 4;
// The first row ends at 20, so 10 pixels stay free between the rows, and the second ends at 30 +
// 18 = 48, inside the bar's height of 50.
constexpr int secondRowTop = 30;
constexpr int secondRowHeight = 18;
constexpr int historyButtonWidth = 46;
constexpr int slotButtonWidth = 24;
constexpr int copyButtonWidth = 46;
constexpr int buttonGap = 4;

// The name field.
constexpr float nameTextSize = 10.5f;
constexpr float nameInset = 9.0f;
constexpr float nameBaselineOffset = 3.5f; // below the field's middle
constexpr float caretWidth = 6.0f;
constexpr float caretHeight = 3.5f;
constexpr float markDiameter = 5.0f;
constexpr float fieldCorner = 4.0f;
constexpr juce::uint32 fieldColour = 0x14ffffff;
constexpr juce::uint32 fieldHoverColour = 0x22ffffff;
constexpr juce::uint32 fieldOutlineColour = 0x35b7d5ea;
constexpr juce::uint32 nameColour = 0xffeee7e3;
constexpr juce::uint32 ownNameColour = 0xffa0959f;
constexpr juce::uint32 markColour = 0xffb7d5ea;
constexpr float disabledAlpha = 0.35f;

constexpr const char* saveAsTitle = "Save the setting as a preset";
constexpr const char* renameTitle = "Rename the preset";

// Returns as soon as the menu is up; `chosen` runs later, with 0 when the menu is dismissed
// without a choice.
void offerMenu (juce::Component& target, juce::PopupMenu menu, std::function<void (int)> chosen)
{
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (chosen));
}

void askNameInWindow (const juce::String& title, const juce::String& initial,
                      std::function<void (std::optional<juce::String>)> answer)
{
    // Not a leak: the last argument of enterModalState hands the window to JUCE, which deletes it
    // once it is dismissed and its callbacks have run. That is why the callback may still read the
    // text through the raw pointer.
    auto* window = new juce::AlertWindow (title, "Name:", juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", initial);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [window, answer = std::move (answer)] (int result)
                                 {
                                     const auto text = window->getTextEditorContents ("name");
                                     // Cancel and Escape both give 0 and so no value. OK on an
                                     // empty field still gives an answer, an empty string, which
                                     // the caller has to deal with.
                                     answer (result == 1 ? std::optional<juce::String> (text) : std::nullopt);
                                 }),
                             true);
}
} // namespace

PresetBar::PresetBar (const ondrel::EditorModel& window, EditHistory& h, presets::UserPresetStore s)
    : history (h), model (window, h, std::move (s))
{
    dialogs.showMenu = [this] (const juce::PopupMenu& menu, std::function<void (int)> chosen)
    { offerMenu (nameButton, menu, std::move (chosen)); };
    dialogs.askName = askNameInWindow;
    dialogs.confirm = [] (const juce::String& question, std::function<void (bool)> answer)
    {
        // With a callback given, the box returns at once and its own return value means nothing;
        // the answer is the callback's number, 0 for Cancel.
        juce::AlertWindow::showOkCancelBox (
            juce::MessageBoxIconType::QuestionIcon, "Presets", question, "OK", "Cancel", nullptr,
            juce::ModalCallbackFunction::create ([answer] (int r) { answer (r != 0); }));
    };
    dialogs.tell = [] (const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Presets", message); };
    dialogs.openFolder = [] (const juce::File& folder) { folder.startAsProcess(); };

    for (auto* b : {&previousButton, &nextButton, &undoButton, &redoButton, &aButton, &bButton, &copyButton})
    {
        b->getProperties().set (noLampProperty, true);
        addAndMakeVisible (*b);
    }
    // Left out of the loop above because it paints itself and never reads the lamp property.
    addAndMakeVisible (nameButton);
    // A click leaves the keys where they were: a button holding them would take the Return
    // and the letters meant for a value typed next, and reopen the menu.
    for (auto* b : {static_cast<juce::Button*> (&previousButton), static_cast<juce::Button*> (&nextButton),
                    static_cast<juce::Button*> (&nameButton), static_cast<juce::Button*> (&undoButton),
                    static_cast<juce::Button*> (&redoButton), static_cast<juce::Button*> (&aButton),
                    static_cast<juce::Button*> (&bButton), static_cast<juce::Button*> (&copyButton)})
    {
        b->setWantsKeyboardFocus (false);
        b->setMouseClickGrabsKeyboardFocus (false);
    }

    previousButton.setTooltip ("Previous preset.");
    nextButton.setTooltip ("Next preset.");
    nameButton.setTooltip ("Presets: load, save, rename and delete your own.");
    undoButton.setTooltip ("Undo the last change made in this window (Ctrl+Z).");
    redoButton.setTooltip ("Redo what was undone (Ctrl+Shift+Z or Ctrl+Y).");
    aButton.setTooltip ("Compare: setting A.");
    bButton.setTooltip ("Compare: setting B.");
    copyButton.setTooltip ("Copy the current setting over the other one.");

    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
    nameButton.onClick = [this] { showMenu(); };
    undoButton.onClick = [this] { history.undo(); };
    redoButton.onClick = [this] { history.redo(); };
    aButton.onClick = [this]
    {
        // switchSlot() only toggles, so without this test a click on the lit A would go to B. With
        // slot 0 active, A does nothing and B moves to 1 - 0 = 1.
        if (model.activeSlot() != 0)
            model.switchSlot();
    };
    bButton.onClick = [this]
    {
        if (model.activeSlot() != 1)
            model.switchSlot();
    };
    // Writes only the slot that is not active: the parameters stay as they are and no undo step is
    // made.
    copyButton.onClick = [this] { model.copyToOtherSlot(); };

    // Runs from the model's setLoaded(), so loading, saving, undo and a slot switch all reach the
    // display this way. The model changes its active slot before it calls, so updateButtons()
    // already sees the new side.
    model.onLoadedChange = [this]
    {
        repaint();
        updateButtons();
    };
    // The model identified its preset while it was being constructed, before the callback above
    // was set, so the buttons need this first update.
    updateButtons();
}

// The model is the last member and so is destroyed first, while the buttons still exist. Clearing
// the callback keeps it from reaching a bar that is being taken down.
PresetBar::~PresetBar() { model.onLoadedChange = nullptr; }

// The model returns true only when the changed mark flips, which concerns the name field alone; a
// new name has already come through onLoadedChange. The buttons are updated on each call, since
// the history can change without the model reporting it.
void PresetBar::refresh()
{
    if (model.refresh())
        nameButton.repaint();
    updateButtons();
}

void PresetBar::updateButtons()
{
    const auto enable = [] (juce::Button& b, bool on)
    {
        b.setEnabled (on);
        b.setAlpha (on ? 1.0f : disabledAlpha);
    };
    enable (undoButton, history.canUndo());
    enable (redoButton, history.canRedo());
    const auto active = model.activeSlot();
    // Set without notification, because this only displays the model's slot and must not act as a
    // click.
    aButton.setToggleState (active == 0, juce::dontSendNotification);
    bButton.setToggleState (active == 1, juce::dontSendNotification);
    copyButton.setButtonText (active == 0 ? "A > B" : "B > A");
}

// Calls itself for each subfolder with the same `files`, so IDs run on through the whole tree: two
// readable presets at the top and one in a subfolder get 1000, 1001 and 1002, and the ID minus
// userBase is the index into `files`.
void PresetBar::addUserItems (juce::PopupMenu& menu, const presets::UserPresetStore::Folder& folder,
                              std::vector<juce::File>& files) const
{
    for (const auto& entry : folder.presets)
    {
        if (!entry.readable())
        {
            // Gets no ID and no place in `files`, so it leaves no gap in the numbering.
            menu.addItem (
                juce::PopupMenu::Item (entry.name + " (unreadable: " + entry.problem + ")").setEnabled (false));
            continue;
        }
        // Must come before the item is built, whose ID is taken from the new size: the first file
        // makes the size 1 and the ID 1000 + 1 - 1 = 1000.
        files.push_back (entry.file);
        menu.addItem (juce::PopupMenu::Item (entry.name)
                          .setID (userBase + (int)files.size() - 1)
                          .setTicked (entry.file == model.loaded().file));
    }
    for (const auto& sub : folder.folders)
    {
        juce::PopupMenu subMenu;
        addUserItems (subMenu, sub, files);
        // Gives an empty folder something to show when it is opened. A folder with only unreadable
        // presets already has its disabled items.
        if (subMenu.getNumItems() == 0)
            subMenu.addItem (juce::PopupMenu::Item ("(empty)").setEnabled (false));
        menu.addSubMenu (sub.name, subMenu);
    }
}

void PresetBar::showMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory presets");
    // IDs run up from 100 and must stay below userBase, which leaves room for 900 factory presets.
    for (size_t i = 0; i < presets::factoryPresets.size(); ++i)
        menu.addItem (juce::PopupMenu::Item (presets::factoryPresets[i].name)
                          .setID (factoryBase + (int)i)
                          .setTicked (model.isFactoryPreset (i)));

    menu.addSectionHeader ("Your presets");
    // Shared with the callback, because the choice arrives after this method has returned. It is
    // also the list the IDs were numbered from, so a choice still finds its file if the folder has
    // changed meanwhile.
    auto files = std::make_shared<std::vector<juce::File>>();
    const auto listed = model.listUserPresets();
    // The headers and factory items may count too, so an empty user list is recognised by the
    // count not growing rather than by zero.
    const auto before = menu.getNumItems();
    addUserItems (menu, listed, *files);
    if (menu.getNumItems() == before)
        menu.addItem (juce::PopupMenu::Item ("No presets of your own yet").setEnabled (false));

    // These states are fixed when the menu opens. The loaded preset can change before the user
    // chooses, so menuChosen() tests again for Rename and Delete, and the model's saveOver() does
    // so for Save.
    const bool userPreset = model.isUserPreset();
    menu.addSeparator();
    menu.addItem (juce::PopupMenu::Item ("Save").setID (saveID).setEnabled (userPreset && model.isChanged()));
    menu.addItem (juce::PopupMenu::Item ("Save As...").setID (saveAsID));
    menu.addItem (juce::PopupMenu::Item ("Rename...").setID (renameID).setEnabled (userPreset));
    menu.addItem (juce::PopupMenu::Item ("Delete").setID (deleteID).setEnabled (userPreset));
    menu.addItem (juce::PopupMenu::Item ("Open Folder").setID (openFolderID));

    // In the window's look wherever the menu opens (a desktop window of its own has none).
    menu.setLookAndFeel (&getLookAndFeel());
    // The editor may be closed while the menu is open; the pointer then turns null and the choice
    // is dropped.
    juce::Component::SafePointer<PresetBar> safe (this);
    dialogs.showMenu (menu,
                      [safe, files] (int id)
                      {
                          if (safe != nullptr)
                              safe->menuChosen (id, *files);
                      });
}

void PresetBar::tellIfFailed (const juce::Result& result)
{
    if (result.failed())
        dialogs.tell (result.getErrorMessage());
}

// Sorts the ID by range, user presets first, then factory presets, then the single commands. With
// three files, 1002 loads files[2]; 0, from a dismissed menu, matches nothing and ends in the
// default case.
void PresetBar::menuChosen (int id, const std::vector<juce::File>& files)
{
    if (id >= userBase && id - userBase < (int)files.size())
    {
        const auto& file = files[(size_t)(id - userBase)];
        // A file that cannot be read fails before anything is applied, so the setting and its name
        // stay as they were.
        if (const auto read = model.loadFile (file); read.failed())
            dialogs.tell ("Cannot load \"" + file.getFileNameWithoutExtension() + "\": " + read.getErrorMessage());
        return;
    }
    if (id >= factoryBase && id - factoryBase < (int)presets::factoryPresets.size())
        return model.loadFactory ((size_t)(id - factoryBase));

    juce::Component::SafePointer<PresetBar> safe (this);
    // A reference into the model, good only during this call. The dialogs below answer later, so
    // their callbacks copy the file and act on the preset the question was about, even if another
    // has been loaded since.
    const auto& loaded = model.loaded();
    switch (id)
    {
    case saveID:
        return tellIfFailed (model.saveOver());
    case saveAsID:
        return saveAs (loaded.name);
    case renameID:
        if (!model.isUserPreset())
            return;
        return dialogs.askName (renameTitle, loaded.name,
                                [safe, file = loaded.file] (std::optional<juce::String> name)
                                {
                                    if (safe != nullptr && name)
                                        safe->tellIfFailed (safe->model.rename (file, name->trim()));
                                });
    case deleteID:
        if (!model.isUserPreset())
            return;
        // Only the file goes. The sound stays, and if that file is still the loaded one, the model
        // looks for another preset holding the same values.
        return dialogs.confirm ("Delete the preset \"" + loaded.name + "\"?",
                                [safe, file = loaded.file] (bool yes)
                                {
                                    if (safe != nullptr && yes)
                                        safe->tellIfFailed (safe->model.remove (file));
                                });
    case openFolderID:
        // The folder may not exist yet, so it is made before it is opened; one that is already
        // there counts as success.
        if (const auto made = model.makeUserFolder(); made.failed())
            return dialogs.tell (made.getErrorMessage());
        return dialogs.openFolder (model.userFolder());
    default:
        return;
    }
}

// A chain of asynchronous steps: ask for a name, check it, and ask again if it is taken. The bar
// may go away between any two, so each callback tests its own safe pointer.
void PresetBar::saveAs (const juce::String& suggestion)
{
    juce::Component::SafePointer<PresetBar> safe (this);
    dialogs.askName (saveAsTitle, suggestion,
                     [safe] (std::optional<juce::String> answer)
                     {
                         if (safe == nullptr || !answer)
                             return;
                         // Trimmed once here, so that the check, the lookup and the save all use
                         // the same name.
                         const auto name = answer->trim();
                         if (const auto check = PresetModel::checkNewName (name); check.failed())
                             return safe->dialogs.tell (check.getErrorMessage());
                         // Looks only in the top user folder, which is also where saveAs() writes,
                         // so a preset of the same name in a subfolder raises no question.
                         // Replacing is allowed only after a yes below.
                         if (!safe->model.hasUserPreset (name))
                             return safe->tellIfFailed (safe->model.saveAs (name, false));
                         safe->dialogs.confirm ("A preset called \"" + name + "\" exists. Replace it?",
                                                [safe, name] (bool yes)
                                                {
                                                    if (safe != nullptr && yes)
                                                        safe->tellIfFailed (safe->model.saveAs (name, true));
                                                });
                     });
}

// At the bar's width of 208 the name field gets 208 - 2 * (22 + 4) = 156 pixels, starting at 26.
void PresetBar::resized()
{
    const auto w = getWidth();
    previousButton.setBounds (0, 0, arrowWidth, rowHeight);
    nextButton.setBounds (w - arrowWidth, 0, arrowWidth, rowHeight);
    nameButton.setBounds (arrowWidth + rowGap, 0, w - 2 * (arrowWidth + rowGap), rowHeight);

    undoButton.setBounds (0, secondRowTop, historyButtonWidth, secondRowHeight);
    redoButton.setBounds (historyButtonWidth + buttonGap, secondRowTop, historyButtonWidth, secondRowHeight);
    // The right-hand group is placed from the edge inwards, each button reading the position of
    // the one before, so this order matters. At width 208 Copy starts at 162, B at 134 and A at
    // 110, with A and B touching.
    copyButton.setBounds (w - copyButtonWidth, secondRowTop, copyButtonWidth, secondRowHeight);
    bButton.setBounds (copyButton.getX() - buttonGap - slotButtonWidth, secondRowTop, slotButtonWidth, secondRowHeight);
    aButton.setBounds (bButton.getX() - slotButtonWidth, secondRowTop, slotButtonWidth, secondRowHeight);
}

void PresetBar::paint (juce::Graphics&) {}

void PresetBar::NameButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Half a pixel in on each side, so the one-pixel outline falls on whole pixels and is not
    // clipped.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (highlighted || down ? fieldHoverColour : fieldColour));
    g.fillRoundedRectangle (area, fieldCorner);
    g.setColour (juce::Colour (fieldOutlineColour));
    g.drawRoundedRectangle (area, fieldCorner, 1.0f);

    const auto& model = bar.model;
    const auto own = model.loaded().name.isEmpty();
    const auto font = look::font (nameTextSize, own ? look::Weight::light : look::Weight::regular, 0.0f);
    // Where text and mark must end, half an inset before the caret. For a field 156 wide the area
    // ends at 155.5, this is 136 and the room is 127, or 117 with the mark.
    const auto right = area.getRight() - nameInset - caretWidth - nameInset * 0.5f;
    const auto room = right - nameInset - (model.isChanged() ? markDiameter * 2.0f : 0.0f);
    // A local copy, so shortening affects only what is drawn. Each pass drops two characters and
    // adds the ellipsis, one shorter in all: "Warm Pad" becomes "Warm P…", then "Warm …". It stops
    // at one character, however narrow the field.
    auto name = model.shownName();
    // Long names lose their end, not their start.
    while (name.length() > 1 && font.getStringWidthFloat (name) > room)
        name = name.dropLastCharacters (2) + juce::String::charToString (0x2026);

    const auto baseline = area.getCentreY() + nameBaselineOffset;
    g.setColour (juce::Colour (own ? ownNameColour : nameColour));
    look::drawTextAt (g, name, font, area.getX() + nameInset, baseline, juce::Justification::left);

    if (model.isChanged())
    {
        g.setColour (juce::Colour (markColour));
        // Measured from the shortened name, so the mark follows the text as drawn. The ten pixels
        // held back from the room cover the gap of 4 and the dot of 5.
        const auto x = area.getX() + nameInset + font.getStringWidthFloat (name) + markDiameter * 0.8f;
        g.fillEllipse (x, area.getCentreY() - markDiameter * 0.5f, markDiameter, markDiameter);
    }

    juce::Path caret;
    // Uses the same inset and width as the text limit above; changing one without the other would
    // let a long name run into the caret.
    const auto cx = area.getRight() - nameInset - caretWidth * 0.5f;
    const auto cy = area.getCentreY();
    caret.addTriangle (cx - caretWidth * 0.5f, cy - caretHeight * 0.5f, cx + caretWidth * 0.5f, cy - caretHeight * 0.5f,
                       cx, cy + caretHeight * 0.5f);
    g.setColour (juce::Colour (nameColour).withAlpha (0.7f));
    g.fillPath (caret);
}
