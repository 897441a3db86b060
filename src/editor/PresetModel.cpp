// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PresetModel.h"

#include "parameters/FactoryPresets.h"

namespace presets = ondrel::presets;

PresetModel::PresetModel (const ondrel::EditorModel& w, EditHistory& h, presets::UserPresetStore s)
    : window (w), apvts (w.tree), history (h), store (std::move (s))
{
    seenReplacements = replacementsNow();

    // Undo and redo bring back the name the setting had, as well as its values.
    history.captureContext = [this] { return std::any (current); };
    history.restoreContext = [this] (const std::any& context)
    {
        if (const auto* then = std::any_cast<Loaded> (&context))
            followUndo (*then);
    };

    identify();
    for (auto& slot : slots)
        slot = {presets::currentValues (apvts), current};
}

PresetModel::~PresetModel()
{
    history.captureContext = nullptr;
    history.restoreContext = nullptr;
}

unsigned int PresetModel::replacementsNow() const
{
    return window.settingReplacements != nullptr ? window.settingReplacements() : 0;
}

presets::Values PresetModel::factoryValues (size_t index)
{
    presets::Values values;
    for (const auto& setting : presets::factoryPresets[index].settings)
        values[setting.id] = setting.value;
    return values;
}

bool PresetModel::forEachChoice (const std::function<bool (Choice&)>& visit) const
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

std::vector<PresetModel::Choice> PresetModel::allChoices() const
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

PresetModel::Loaded PresetModel::findHolder() const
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

void PresetModel::identify() { setLoaded (findHolder()); }

void PresetModel::followUndo (const Loaded& then)
{
    if (then.name.isEmpty() || !presets::holdsValues (apvts, then.values))
        if (auto holder = findHolder(); holder.name.isNotEmpty())
            return setLoaded (std::move (holder));
    // The preset it was loaded as, with the mark when the values have moved from it since.
    setLoaded (then);
    changed = then.name.isNotEmpty() && !presets::holdsValues (apvts, then.values);
}

bool PresetModel::movedSinceCompared()
{
    const auto& parameters = apvts.processor.getParameters();
    auto moved = comparedValues.size() != (size_t)parameters.size();
    comparedValues.resize ((size_t)parameters.size());
    for (size_t i = 0; i < comparedValues.size(); ++i)
    {
        const auto value = parameters.getUnchecked ((int)i)->getValue();
        moved = moved || value != comparedValues[i];
        comparedValues[i] = value;
    }
    return moved;
}

void PresetModel::setLoaded (Loaded l)
{
    current = std::move (l);
    changed = false;
    comparedValues.clear();
    if (onLoadedChange)
        onLoadedChange();
}

juce::String PresetModel::shownName() const { return current.name.isEmpty() ? ownSettingText : current.name; }

bool PresetModel::isFactoryPreset (size_t index) const
{
    return current.file == juce::File() && current.name == presets::factoryPresets[index].name;
}

bool PresetModel::refresh()
{
    // The host replaced the whole setting: a program from its menu, a restored project.
    if (const auto replacements = replacementsNow(); replacements != seenReplacements)
    {
        seenReplacements = replacements;
        history.clear();
        identify();
    }

    // Comparing every value with the preset's is the tick's largest cost, and its answer
    // cannot change while neither the values nor the preset do.
    if (!movedSinceCompared())
        return false;

    const bool nowChanged = current.name.isNotEmpty() && !presets::holdsValues (apvts, current.values);
    if (nowChanged == changed)
        return false;
    changed = nowChanged;
    return true;
}

void PresetModel::load (const Choice& choice)
{
    const EditHistory::ScopedStep step (history);
    // A factory preset is a program: chosen as a host's program menu chooses it, so the
    // host's display of the program follows. Chosen here, it stays a step of the window's.
    if (choice.program >= 0)
    {
        window.chooseProgram (choice.program);
        seenReplacements = replacementsNow();
    }
    else
        presets::applyValues (apvts, choice.values);
    // Before the step ends, so its redo brings this name back.
    setLoaded ({choice.name, choice.values, choice.file});
}

void PresetModel::loadFactory (size_t index)
{
    load ({presets::factoryPresets[index].name, factoryValues (index), {}, (int)index});
}

juce::Result PresetModel::loadFile (const juce::File& file)
{
    presets::UserPreset preset;
    if (const auto read = presets::readPresetFile (file, preset); read.failed())
        return read;
    load ({file.getFileNameWithoutExtension(), std::move (preset.values), file});
    return juce::Result::ok();
}

void PresetModel::step (int delta)
{
    const auto choices = allChoices();
    if (choices.empty())
        return;
    const auto count = (int)choices.size();
    int at = -1;
    for (int i = 0; i < count && at < 0; ++i)
        if (choices[(size_t)i].name == current.name && choices[(size_t)i].file == current.file)
            at = i;
    // From an own setting, the arrows start at either end.
    const auto next = at < 0 ? (delta > 0 ? 0 : count - 1) : ((at + delta) % count + count) % count;
    load (choices[(size_t)next]);
}

juce::Result PresetModel::checkNewName (const juce::String& name) { return presets::checkNewName (name); }

bool PresetModel::hasUserPreset (const juce::String& name) const
{
    return store.getFolder().getChildFile (name + presets::fileSuffix).exists();
}

juce::Result PresetModel::saveAs (const juce::String& name, bool replace)
{
    return writePreset (name, store.getFolder(), replace);
}

juce::Result PresetModel::saveOver()
{
    if (!isUserPreset())
        return juce::Result::ok(); // nothing of the user's to write over
    return writePreset (current.name, current.file.getParentDirectory(), true);
}

juce::Result PresetModel::writePreset (const juce::String& name, const juce::File& folder, bool replace)
{
    auto values = presets::currentValues (apvts);
    juce::File written;
    const auto result =
        store.save (name, values, folder == store.getFolder() ? juce::File() : folder, replace, &written);
    if (result.failed())
        return result;
    setLoaded ({name, std::move (values), written});
    return result;
}

juce::Result PresetModel::rename (const juce::File& file, const juce::String& newName)
{
    juce::File renamed;
    const auto result = store.rename (file, newName, &renamed);
    if (result.failed())
        return result;
    if (current.file == file)
    {
        auto l = current;
        l.name = renamed.getFileNameWithoutExtension();
        l.file = renamed;
        setLoaded (std::move (l));
    }
    return result;
}

juce::Result PresetModel::remove (const juce::File& file)
{
    const auto result = store.remove (file);
    if (result.failed())
        return result;
    // The setting stays; it is no longer any file's.
    if (current.file == file)
        identify();
    return result;
}

juce::Result PresetModel::makeUserFolder() const
{
    if (const auto made = store.getFolder().createDirectory(); made.failed())
        return juce::Result::fail ("Cannot make the preset folder " + store.getFolder().getFullPathName() + ": " +
                                   made.getErrorMessage());
    return juce::Result::ok();
}

void PresetModel::switchSlot()
{
    // A switch is its own undo: undoing it switches back, keeping what the side left holds.
    // The step holds the model weakly: replayed after the model has gone, it leaves the
    // parameters to the history.
    const juce::WeakReference<PresetModel> weak (this);
    const EditHistory::ScopedStep step (history,
                                        [weak] (bool)
                                        {
                                            auto* model = weak.get();
                                            if (model == nullptr)
                                                return false;
                                            model->swapSlots();
                                            return true;
                                        });
    swapSlots();
}

void PresetModel::swapSlots()
{
    slots[(size_t)active] = {presets::currentValues (apvts), current};
    active = 1 - active;
    const auto& slot = slots[(size_t)active];
    presets::applyValues (apvts, slot.values);
    setLoaded (slot.loaded);
}

void PresetModel::copyToOtherSlot()
{
    // With the preset it was loaded as, so the other side shows the same name and mark.
    slots[(size_t)(1 - active)] = {presets::currentValues (apvts), current};
}
