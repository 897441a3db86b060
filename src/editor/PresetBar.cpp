// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PresetBar.h"

#include "corvel/Look.h"
#include "parameters/FactoryPresets.h"
#include "processor/OndrelChorusProcessor.h"

namespace look = corvel::look;
namespace presets = ondrel::presets;

namespace
{
constexpr const char* noLampProperty = "noLamp";

// Layout inside the bar, in pixels: the name row, then the row of undo and A/B.
constexpr int rowHeight = 20;
constexpr int arrowWidth = 22;
constexpr int rowGap = 4;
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

void offerMenu (juce::Component& target, juce::PopupMenu menu, std::function<void (int)> chosen)
{
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (chosen));
}

void askNameInWindow (const juce::String& title, const juce::String& initial,
                      std::function<void (std::optional<juce::String>)> answer)
{
    auto* window = new juce::AlertWindow (title, "Name:", juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", initial);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [window, answer = std::move (answer)] (int result)
                                 {
                                     const auto text = window->getTextEditorContents ("name");
                                     answer (result == 1 ? std::optional<juce::String> (text) : std::nullopt);
                                 }),
                             true);
}
} // namespace

PresetBar::PresetBar (juce::AudioProcessor& p, juce::AudioProcessorValueTreeState& state, EditHistory& h,
                      presets::UserPresetStore s)
    : processor (p), apvts (state), history (h), store (std::move (s))
{
    seenReplacements = replacementsNow();
    dialogs.showMenu = [this] (const juce::PopupMenu& menu, std::function<void (int)> chosen)
    { offerMenu (nameButton, menu, std::move (chosen)); };
    dialogs.askName = askNameInWindow;
    dialogs.confirm = [] (const juce::String& question, std::function<void (bool)> answer)
    {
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
        if (active != 0)
            switchSlot();
    };
    bButton.onClick = [this]
    {
        if (active != 1)
            switchSlot();
    };
    copyButton.onClick = [this] { copyToOtherSlot(); };

    // Undo and redo bring back the name the setting had, as well as its values.
    history.captureContext = [this] { return std::any (loaded); };
    history.restoreContext = [this] (const std::any& context)
    {
        if (const auto* then = std::any_cast<Loaded> (&context))
            followUndo (*then);
    };

    identify();
    for (auto& slot : slots)
        slot = {presets::currentValues (apvts), loaded};
    updateButtons();
}

PresetBar::~PresetBar()
{
    history.captureContext = nullptr;
    history.restoreContext = nullptr;
}

unsigned int PresetBar::replacementsNow() const
{
    const auto* plugin = dynamic_cast<const OndrelChorusProcessor*> (&processor);
    return plugin != nullptr ? plugin->settingReplacements() : 0;
}

presets::Values PresetBar::factoryValues (size_t index)
{
    presets::Values values;
    for (const auto& setting : presets::factoryPresets[index].settings)
        values[setting.id] = setting.value;
    return values;
}

bool PresetBar::forEachChoice (const std::function<bool (Choice&)>& visit) const
{
    for (size_t i = 0; i < presets::factoryPresets.size(); ++i)
    {
        Choice choice{presets::factoryPresets[i].name, factoryValues (i), {}, (int)i};
        if (!visit (choice))
            return false;
    }

    // The user's folder is read only when no factory preset ended the walk.
    std::function<bool (presets::UserPresetStore::Folder&)> walk = [&] (auto& folder)
    {
        for (auto& entry : folder.presets)
            if (entry.readable())
            {
                Choice choice{entry.name, std::move (entry.values), entry.file};
                if (!visit (choice))
                    return false;
            }
        for (auto& sub : folder.folders)
            if (!walk (sub))
                return false;
        return true;
    };
    auto listed = store.list();
    return walk (listed);
}

std::vector<PresetBar::Choice> PresetBar::allChoices() const
{
    std::vector<Choice> choices;
    forEachChoice (
        [&] (Choice& choice)
        {
            choices.push_back (std::move (choice));
            return true;
        });
    return choices;
}

PresetBar::Loaded PresetBar::findHolder() const
{
    Loaded found;
    forEachChoice (
        [&] (Choice& choice)
        {
            if (!presets::holdsValues (apvts, choice.values))
                return true;
            found = {choice.name, std::move (choice.values), choice.file};
            return false;
        });
    return found;
}

void PresetBar::identify() { setLoaded (findHolder()); }

void PresetBar::followUndo (const Loaded& then)
{
    if (then.name.isEmpty() || !presets::holdsValues (apvts, then.values))
        if (auto holder = findHolder(); holder.name.isNotEmpty())
            return setLoaded (std::move (holder));
    // The preset it was loaded as, with the mark when the values have moved from it since.
    setLoaded (then);
    changed = then.name.isNotEmpty() && !presets::holdsValues (apvts, then.values);
}

void PresetBar::setLoaded (Loaded l)
{
    loaded = std::move (l);
    changed = false;
    repaint();
    updateButtons();
}

juce::String PresetBar::shownName() const { return loaded.name.isEmpty() ? ownSettingText : loaded.name; }

void PresetBar::refresh()
{
    // The host replaced the whole setting: a program from its menu, a restored project.
    if (const auto replacements = replacementsNow(); replacements != seenReplacements)
    {
        seenReplacements = replacements;
        history.clear();
        identify();
    }

    const bool nowChanged = loaded.name.isNotEmpty() && !presets::holdsValues (apvts, loaded.values);
    if (nowChanged != changed)
    {
        changed = nowChanged;
        nameButton.repaint();
    }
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
    aButton.setToggleState (active == 0, juce::dontSendNotification);
    bButton.setToggleState (active == 1, juce::dontSendNotification);
    copyButton.setButtonText (active == 0 ? "A > B" : "B > A");
}

void PresetBar::load (const Choice& choice)
{
    const EditHistory::ScopedStep step (history);
    // A factory preset is a program: chosen as a host's program menu chooses it, so the
    // host's display of the program follows. Chosen here, it stays a step of the window's.
    if (choice.program >= 0)
    {
        processor.setCurrentProgram (choice.program);
        seenReplacements = replacementsNow();
    }
    else
        presets::applyValues (apvts, choice.values);
    // Before the step ends, so its redo brings this name back.
    setLoaded ({choice.name, choice.values, choice.file});
}

void PresetBar::step (int delta)
{
    const auto choices = allChoices();
    if (choices.empty())
        return;
    const auto count = (int)choices.size();
    int at = -1;
    for (int i = 0; i < count && at < 0; ++i)
        if (choices[(size_t)i].name == loaded.name && choices[(size_t)i].file == loaded.file)
            at = i;
    // From an own setting, the arrows start at either end.
    const auto next = at < 0 ? (delta > 0 ? 0 : count - 1) : ((at + delta) % count + count) % count;
    load (choices[(size_t)next]);
}

void PresetBar::addUserItems (juce::PopupMenu& menu, const presets::UserPresetStore::Folder& folder,
                              std::vector<juce::File>& files) const
{
    for (const auto& entry : folder.presets)
    {
        if (!entry.readable())
        {
            menu.addItem (
                juce::PopupMenu::Item (entry.name + " (unreadable: " + entry.problem + ")").setEnabled (false));
            continue;
        }
        files.push_back (entry.file);
        menu.addItem (juce::PopupMenu::Item (entry.name)
                          .setID (userBase + (int)files.size() - 1)
                          .setTicked (entry.file == loaded.file));
    }
    for (const auto& sub : folder.folders)
    {
        juce::PopupMenu subMenu;
        addUserItems (subMenu, sub, files);
        if (subMenu.getNumItems() == 0)
            subMenu.addItem (juce::PopupMenu::Item ("(empty)").setEnabled (false));
        menu.addSubMenu (sub.name, subMenu);
    }
}

void PresetBar::showMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory presets");
    for (size_t i = 0; i < presets::factoryPresets.size(); ++i)
        menu.addItem (juce::PopupMenu::Item (presets::factoryPresets[i].name)
                          .setID (factoryBase + (int)i)
                          .setTicked (loaded.file == juce::File() && loaded.name == presets::factoryPresets[i].name));

    menu.addSectionHeader ("Your presets");
    auto files = std::make_shared<std::vector<juce::File>>();
    const auto listed = store.list();
    const auto before = menu.getNumItems();
    addUserItems (menu, listed, *files);
    if (menu.getNumItems() == before)
        menu.addItem (juce::PopupMenu::Item ("No presets of your own yet").setEnabled (false));

    const bool userPreset = loaded.file != juce::File();
    menu.addSeparator();
    menu.addItem (juce::PopupMenu::Item ("Save").setID (saveID).setEnabled (userPreset && changed));
    menu.addItem (juce::PopupMenu::Item ("Save As...").setID (saveAsID));
    menu.addItem (juce::PopupMenu::Item ("Rename...").setID (renameID).setEnabled (userPreset));
    menu.addItem (juce::PopupMenu::Item ("Delete").setID (deleteID).setEnabled (userPreset));
    menu.addItem (juce::PopupMenu::Item ("Open Folder").setID (openFolderID));

    // In the window's look wherever the menu opens (a desktop window of its own has none).
    menu.setLookAndFeel (&getLookAndFeel());
    juce::Component::SafePointer<PresetBar> safe (this);
    dialogs.showMenu (menu,
                      [safe, files] (int id)
                      {
                          if (safe != nullptr)
                              safe->menuChosen (id, *files);
                      });
}

void PresetBar::menuChosen (int id, const std::vector<juce::File>& files)
{
    if (id >= userBase && id - userBase < (int)files.size())
    {
        const auto& file = files[(size_t)(id - userBase)];
        presets::UserPreset preset;
        // Read again: the file may have changed or gone since the menu opened.
        if (const auto read = presets::readPresetFile (file, preset); read.failed())
            return dialogs.tell ("Cannot load \"" + file.getFileNameWithoutExtension() +
                                 "\": " + read.getErrorMessage());
        return load ({file.getFileNameWithoutExtension(), std::move (preset.values), file});
    }
    if (id >= factoryBase && id - factoryBase < (int)presets::factoryPresets.size())
    {
        const auto index = (size_t)(id - factoryBase);
        return load ({presets::factoryPresets[index].name, factoryValues (index), {}, (int)index});
    }

    juce::Component::SafePointer<PresetBar> safe (this);
    switch (id)
    {
    case saveID:
        if (loaded.file != juce::File())
            writePreset (loaded.name, loaded.file.getParentDirectory(), true);
        return;
    case saveAsID:
        return saveAs (loaded.name);
    case renameID:
        if (loaded.file == juce::File())
            return;
        return dialogs.askName (renameTitle, loaded.name,
                                [safe, file = loaded.file] (std::optional<juce::String> name)
                                {
                                    if (safe == nullptr || !name)
                                        return;
                                    juce::File renamed;
                                    const auto result = safe->store.rename (file, name->trim(), &renamed);
                                    if (result.failed())
                                        return safe->dialogs.tell (result.getErrorMessage());
                                    if (safe->loaded.file == file)
                                    {
                                        auto l = safe->loaded;
                                        l.name = renamed.getFileNameWithoutExtension();
                                        l.file = renamed;
                                        safe->setLoaded (std::move (l));
                                    }
                                });
    case deleteID:
        if (loaded.file == juce::File())
            return;
        return dialogs.confirm ("Delete the preset \"" + loaded.name + "\"?",
                                [safe, file = loaded.file] (bool yes)
                                {
                                    if (safe == nullptr || !yes)
                                        return;
                                    if (const auto result = safe->store.remove (file); result.failed())
                                        return safe->dialogs.tell (result.getErrorMessage());
                                    // The setting stays; it is no longer any file's.
                                    if (safe->loaded.file == file)
                                        safe->identify();
                                });
    case openFolderID:
        if (const auto made = store.getFolder().createDirectory(); made.failed())
            return dialogs.tell ("Cannot make the preset folder " + store.getFolder().getFullPathName() + ": " +
                                 made.getErrorMessage());
        return dialogs.openFolder (store.getFolder());
    default:
        return;
    }
}

void PresetBar::saveAs (const juce::String& suggestion)
{
    juce::Component::SafePointer<PresetBar> safe (this);
    dialogs.askName (saveAsTitle, suggestion,
                     [safe] (std::optional<juce::String> answer)
                     {
                         if (safe == nullptr || !answer)
                             return;
                         const auto name = answer->trim();
                         if (const auto check = presets::checkNewName (name); check.failed())
                             return safe->dialogs.tell (check.getErrorMessage());
                         const auto target = safe->store.getFolder().getChildFile (name + presets::fileSuffix);
                         if (!target.exists())
                             return safe->writePreset (name, safe->store.getFolder(), false);
                         safe->dialogs.confirm ("A preset called \"" + name + "\" exists. Replace it?",
                                                [safe, name] (bool yes)
                                                {
                                                    if (safe != nullptr && yes)
                                                        safe->writePreset (name, safe->store.getFolder(), true);
                                                });
                     });
}

void PresetBar::writePreset (const juce::String& name, const juce::File& folder, bool replace)
{
    auto values = presets::currentValues (apvts);
    juce::File written;
    const auto result =
        store.save (name, values, folder == store.getFolder() ? juce::File() : folder, replace, &written);
    if (result.failed())
        return dialogs.tell (result.getErrorMessage());
    setLoaded ({name, std::move (values), written});
}

void PresetBar::switchSlot()
{
    // A switch is its own undo: undoing it switches back, keeping what the side left holds.
    juce::Component::SafePointer<PresetBar> safe (this);
    const EditHistory::ScopedStep step (history,
                                        [safe] (bool)
                                        {
                                            if (safe == nullptr)
                                                return false;
                                            safe->swapSlots();
                                            return true;
                                        });
    swapSlots();
}

void PresetBar::swapSlots()
{
    slots[(size_t)active] = {presets::currentValues (apvts), loaded};
    active = 1 - active;
    const auto& slot = slots[(size_t)active];
    presets::applyValues (apvts, slot.values);
    setLoaded (slot.loaded);
}

void PresetBar::copyToOtherSlot()
{
    // With the preset it was loaded as, so the other side shows the same name and mark.
    slots[(size_t)(1 - active)] = {presets::currentValues (apvts), loaded};
}

void PresetBar::resized()
{
    const auto w = getWidth();
    previousButton.setBounds (0, 0, arrowWidth, rowHeight);
    nextButton.setBounds (w - arrowWidth, 0, arrowWidth, rowHeight);
    nameButton.setBounds (arrowWidth + rowGap, 0, w - 2 * (arrowWidth + rowGap), rowHeight);

    undoButton.setBounds (0, secondRowTop, historyButtonWidth, secondRowHeight);
    redoButton.setBounds (historyButtonWidth + buttonGap, secondRowTop, historyButtonWidth, secondRowHeight);
    copyButton.setBounds (w - copyButtonWidth, secondRowTop, copyButtonWidth, secondRowHeight);
    bButton.setBounds (copyButton.getX() - buttonGap - slotButtonWidth, secondRowTop, slotButtonWidth, secondRowHeight);
    aButton.setBounds (bButton.getX() - slotButtonWidth, secondRowTop, slotButtonWidth, secondRowHeight);
}

void PresetBar::paint (juce::Graphics&) {}

void PresetBar::NameButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (highlighted || down ? fieldHoverColour : fieldColour));
    g.fillRoundedRectangle (area, fieldCorner);
    g.setColour (juce::Colour (fieldOutlineColour));
    g.drawRoundedRectangle (area, fieldCorner, 1.0f);

    const auto own = bar.loaded.name.isEmpty();
    const auto font = look::font (nameTextSize, own ? look::Weight::light : look::Weight::regular, 0.0f);
    const auto right = area.getRight() - nameInset - caretWidth - nameInset * 0.5f;
    const auto room = right - nameInset - (bar.changed ? markDiameter * 2.0f : 0.0f);
    auto name = bar.shownName();
    // Long names lose their end, not their start.
    while (name.length() > 1 && font.getStringWidthFloat (name) > room)
        name = name.dropLastCharacters (2) + juce::String::charToString (0x2026);

    const auto baseline = area.getCentreY() + nameBaselineOffset;
    g.setColour (juce::Colour (own ? ownNameColour : nameColour));
    look::drawTextAt (g, name, font, area.getX() + nameInset, baseline, juce::Justification::left);

    if (bar.changed)
    {
        g.setColour (juce::Colour (markColour));
        const auto x = area.getX() + nameInset + font.getStringWidthFloat (name) + markDiameter * 0.8f;
        g.fillEllipse (x, area.getCentreY() - markDiameter * 0.5f, markDiameter, markDiameter);
    }

    juce::Path caret;
    const auto cx = area.getRight() - nameInset - caretWidth * 0.5f;
    const auto cy = area.getCentreY();
    caret.addTriangle (cx - caretWidth * 0.5f, cy - caretHeight * 0.5f, cx + caretWidth * 0.5f, cy - caretHeight * 0.5f,
                       cx, cy + caretHeight * 0.5f);
    g.setColour (juce::Colour (nameColour).withAlpha (0.7f));
    g.fillPath (caret);
}
