// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/UserPresets.h"

#include "ondrel/BuildInfo.h"
#include "parameters/FactoryPresets.h"
#include "parameters/NumberText.h"
#include "parameters/ParameterTable.h"
#include "state/PlainFile.h"
#include "state/SavedState.h"

#include <array>
#include <cmath>

namespace ondrel::presets
{
namespace
{
    const juce::Identifier rootType{"OndrelChorusPreset"};
    const juce::Identifier paramType{"PARAM"};
    const juce::Identifier formatAttribute{"format"};
    const juce::Identifier nameAttribute{"name"};
    const juce::Identifier versionAttribute{"version"};
    const juce::Identifier idAttribute{"id"};
    const juce::Identifier valueAttribute{"value"};
    // Bumped only if a later version writes something an older one would misread.
    constexpr int formatVersion = 1;

    // The folder under the user's data home.
    constexpr const char* makerFolder = "quorrel";
    constexpr const char* productFolder = "ondrel-chorus";
    constexpr const char* presetsFolder = "presets";
    constexpr const char* dataHomeFallback = ".local/share";
#if JUCE_WINDOWS
    // Where Windows users keep their programs' own files: %APPDATA%\Quorrel\Ondrel Chorus\Presets.
    constexpr const char* windowsMakerFolder = build::makerFolder;
    constexpr const char* windowsProductFolder = build::productName;
    constexpr const char* windowsPresetsFolder = "Presets";
#endif

    // Characters one of the common file systems cannot hold in a name, path separators first.
    constexpr const char* unsafeCharacters = "/\\:*?\"<>|";
    constexpr std::array<const char*, 4> reservedNames{"CON", "PRN", "AUX", "NUL"};
    constexpr std::array<const char*, 2> reservedNumbered{"COM", "LPT"};

    // A float needs at most nine significant digits to read back exactly; most of our
    // values need far fewer, and a person reading the file is spared the noise.
    constexpr int fewestDigits = 6;
    constexpr int mostDigits = 9;
    // Relative: values this close are one setting, apart only by the rounding of the
    // framework's conversions.
    constexpr float sameValueTolerance = 1.0e-6f;

    juce::String valueText (float value)
    {
        for (int digits = fewestDigits; digits < mostDigits; ++digits)
        {
            const auto text = text::general ((double)value, digits);
            if ((float)text.getDoubleValue() == value)
                return text;
        }
        return text::general ((double)value, mostDigits);
    }

    /** A number as we write it and nothing else: digits, sign, point and exponent only,
        so that "nan", "inf", "0x10" or an empty value are damage, not zero. */
    bool readNumber (const juce::String& text, float& value)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || !trimmed.containsOnly ("0123456789+-.eE") || !trimmed.containsAnyOf ("0123456789"))
            return false;
        const auto number = trimmed.getDoubleValue();
        if (!std::isfinite (number) || std::abs (number) > (double)std::numeric_limits<float>::max())
            return false;
        value = (float)number;
        return true;
    }

    juce::Result failure (const juce::String& reason) { return juce::Result::fail (reason); }

    bool isPresetFile (const juce::File& file)
    {
        return !file.getFileName().startsWithChar ('.') && file.getFileName().endsWithIgnoreCase (fileSuffix);
    }

    juce::String stemOf (const juce::File& file)
    {
        return file.getFileName().dropLastCharacters ((int)std::strlen (fileSuffix));
    }

    void sortNaturally (std::vector<UserPresetStore::Entry>& entries)
    {
        std::sort (entries.begin(), entries.end(),
                   [] (const auto& a, const auto& b) { return a.name.compareNatural (b.name) < 0; });
    }

    void listInto (UserPresetStore::Folder& into, int depth, int& entriesLeft)
    {
        // Subfolders and files in two passes, so a folder's own presets never wait on a
        // deep tree beside them.
        for (const auto& item :
             juce::RangedDirectoryIterator (into.directory, false, "*", juce::File::findFilesAndDirectories))
        {
            // Every entry looked at counts, whatever it is: a link to a far bigger tree (the
            // whole disk) costs no more than a folder of that many presets.
            if (entriesLeft <= 0)
                break;
            --entriesLeft;
            const auto& file = item.getFile();
            if (file.getFileName().startsWithChar ('.'))
                continue;
            if (item.isDirectory())
            {
                if (depth < maxFolderDepth)
                    into.folders.push_back ({file.getFileName(), file, {}, {}});
                continue;
            }
            if (!isPresetFile (file))
                continue;
            UserPreset preset;
            const auto read = readPresetFile (file, preset);
            into.presets.push_back ({stemOf (file), file, read.wasOk() ? juce::String() : read.getErrorMessage(),
                                     std::move (preset.values)});
        }
        sortNaturally (into.presets);
        std::sort (into.folders.begin(), into.folders.end(),
                   [] (const auto& a, const auto& b) { return a.name.compareNatural (b.name) < 0; });
        for (auto& sub : into.folders)
            listInto (sub, depth + 1, entriesLeft);
    }

    juce::File findIn (const UserPresetStore::Folder& folder, const juce::String& name, bool ignoringCase)
    {
        for (const auto& entry : folder.presets)
            if (entry.readable() && (ignoringCase ? entry.name.equalsIgnoreCase (name) : entry.name == name))
                return entry.file;
        for (const auto& sub : folder.folders)
            if (auto found = findIn (sub, name, ignoringCase); found != juce::File())
                return found;
        return {};
    }

    /** Writes `text` to `target` through a hidden temporary file beside it, flushed to
        the disk before it is renamed into place. */
    juce::Result writeAtomically (const juce::File& target, const juce::String& text)
    {
        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream out (temporary.getFile());
            if (out.failedToOpen())
                return failure ("Cannot write in " + target.getParentDirectory().getFullPathName() + ": " +
                                out.getStatus().getErrorMessage());
            if (!out.writeText (text, false, false, "\n"))
                return failure ("Cannot write " + target.getFullPathName());
            out.flush();
            if (out.getStatus().failed())
                return failure ("Cannot write " + target.getFullPathName() + ": " + out.getStatus().getErrorMessage());
        }
        // One rename over the old file: at every moment the preset is the old or the new.
        if (!temporary.getFile().replaceFileIn (target))
            return failure ("Cannot replace " + target.getFullPathName());
        return juce::Result::ok();
    }
} // namespace

juce::Result checkName (const juce::String& name)
{
    if (name.isEmpty() || name.trim().isEmpty())
        return failure ("A preset needs a name.");
    if (name.trim() != name)
        return failure ("A preset name cannot start or end with a space.");
    if (name.length() > maxNameLength || (int)name.getNumBytesAsUTF8() > maxNameBytes)
        return failure ("A preset name can be at most " + juce::String (maxNameLength) + " characters long.");
    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return failure ("A preset name cannot contain control characters.");
    if (name.containsAnyOf (unsafeCharacters))
        return failure ("A preset name cannot contain any of / \\ : * ? \" < > |");
    if (name.startsWithChar ('.'))
        return failure ("A preset name cannot start with a dot.");
    if (name.endsWithChar ('.'))
        return failure ("A preset name cannot end with a dot.");

    // Some systems keep these device names whatever follows after a dot.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    for (const auto* reserved : reservedNames)
        if (stem == reserved)
            return failure ("\"" + name + "\" is a name some systems keep for themselves.");
    for (const auto* reserved : reservedNumbered)
        if (stem.length() == 4 && stem.startsWith (reserved) && juce::CharacterFunctions::isDigit (stem[3]))
            return failure ("\"" + name + "\" is a name some systems keep for themselves.");
    return juce::Result::ok();
}

juce::Result checkNewName (const juce::String& name)
{
    if (auto check = checkName (name); check.failed())
        return check;
    // A factory preset answers to its name first (the render tool's --preset, the menu),
    // so a preset of the user's under it would be hard to reach.
    for (const auto& factory : factoryPresets)
        if (name.equalsIgnoreCase (factory.name))
            return failure ("\"" + juce::String (factory.name) + "\" is the name of a factory preset: choose another.");
    return juce::Result::ok();
}

juce::String presetXml (const juce::String& name, const Values& values)
{
    juce::XmlElement root (rootType);
    root.setAttribute (formatAttribute, formatVersion);
    root.setAttribute (nameAttribute, name);
    root.setAttribute (versionAttribute, build::version);
    for (const auto& [id, value] : values)
    {
        auto* param = root.createNewChildElement (paramType);
        param->setAttribute (idAttribute, id);
        param->setAttribute (valueAttribute, valueText (value));
    }
    return root.toString();
}

juce::Result readPresetFile (const juce::File& file, UserPreset& preset)
{
    if (!file.existsAsFile())
        return failure ("No such file.");
    juce::MemoryBlock data;
    switch (readPlainFile (file, maxFileBytes, data))
    {
    case FileRead::ok:
        break;
    case FileRead::notPlain:
        return failure ("Not a plain file.");
    case FileRead::unreadable:
        return failure ("Cannot be read.");
    case FileRead::tooLarge:
        return failure ("Too large to be a preset.");
    }
    const auto tree = state::readTree (static_cast<const char*> (data.getData()), (int)data.getSize());
    if (!tree.isValid())
        return failure ("Not well-formed XML.");
    if (tree.getType() != rootType)
        return failure ("Not an Ondrel Chorus preset.");

    UserPreset read;
    read.name = tree[nameAttribute].toString();
    read.writtenBy = tree[versionAttribute].toString();
    for (const auto& child : tree)
    {
        if (child.getType() != paramType)
            continue;
        const auto id = child[idAttribute].toString();
        if (id.isEmpty())
            return failure ("A value without a parameter ID.");
        float value = 0.0f;
        if (!readNumber (child[valueAttribute].toString(), value))
            return failure ("The value of \"" + id + "\" is not a number.");
        if (!read.values.emplace (id, value).second)
            return failure ("\"" + id + "\" is given twice.");
    }
    preset = std::move (read);
    return juce::Result::ok();
}

Values valuesOf (const std::array<float, params::numParameters>& plain)
{
    Values values;
    for (size_t i = 0; i < plain.size(); ++i)
    {
        // The value a person would write (0.25 and 4000, not 0.2500001 and 3999.9995, which
        // is where the framework's round trip through the normalised value leaves them):
        // the shortest text within a few float steps of the value held.
        const auto exact = plain[i];
        const auto tolerance = sameValueTolerance * std::max (1.0f, std::abs (exact));
        auto chosen = exact;
        for (int digits = 1; digits <= mostDigits; ++digits)
        {
            const auto rounded = (float)text::general ((double)exact, digits).getDoubleValue();
            if (std::abs (rounded - exact) <= tolerance)
            {
                chosen = rounded;
                break;
            }
        }
        values[params::table[i].id] = chosen;
    }
    return values;
}

Values currentValues (const params::ParameterStore& store)
{
    std::array<float, params::numParameters> plain{};
    for (int i = 0; i < params::numParameters; ++i)
        plain[(size_t)i] = store.toPlain (i, store.normalised (i));
    return valuesOf (plain);
}

void applyValues (params::ParameterStore& store, const Values& values)
{
    for (int i = 0; i < params::numParameters; ++i)
    {
        const auto found = values.find (params::table[(size_t)i].id);
        const auto target = found != values.end() ? store.toNormalised (i, found->second) : store.freshNormalised (i);
        if (store.normalised (i) != target)
            store.setNormalised (i, target);
    }
}

UserPresetStore::UserPresetStore (juce::File f) : folder (std::move (f)) {}

juce::File UserPresetStore::defaultFolder()
{
#if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (windowsMakerFolder)
        .getChildFile (windowsProductFolder)
        .getChildFile (windowsPresetsFolder);
#else
    // A relative XDG_DATA_HOME is invalid and ignored.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base =
        dataHome.startsWithChar ('/')
            ? juce::File (dataHome)
            : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (dataHomeFallback);
    return base.getChildFile (makerFolder).getChildFile (productFolder).getChildFile (presetsFolder);
#endif
}

bool UserPresetStore::holds (const juce::File& file) const { return file.isAChildOf (folder); }

UserPresetStore::Folder UserPresetStore::list() const
{
    Folder top{{}, folder, {}, {}};
    if (folder.isDirectory())
    {
        int entriesLeft = maxVisitedEntries;
        listInto (top, 0, entriesLeft);
    }
    return top;
}

juce::File UserPresetStore::find (const juce::String& name) const
{
    const auto listed = list();
    if (auto exact = findIn (listed, name, false); exact != juce::File())
        return exact;
    return findIn (listed, name, true);
}

juce::Result UserPresetStore::placeFor (const juce::String& name, const juce::File& subfolder, bool replace,
                                        juce::File& target) const
{
    if (auto check = checkName (name); check.failed())
        return check;
    const auto directory = subfolder == juce::File() ? folder : subfolder;
    if (directory != folder && !holds (directory))
        return failure ("Presets are kept only in " + folder.getFullPathName());

    const auto file = directory.getChildFile (name + fileSuffix);
    // The checks above keep the name from reaching anywhere else; this is the last word.
    if (file.getParentDirectory() != directory)
        return failure ("A preset name cannot be a path.");
    if (file.exists() && !replace)
        return failure ("A preset called \"" + name + "\" exists already.");
    if (!(replace && file.existsAsFile()))
        if (auto check = checkNewName (name); check.failed())
            return check;
    if (file.isDirectory())
        return failure ("A folder called \"" + name + fileSuffix + "\" is in the way.");

    if (!directory.isDirectory())
        if (auto made = directory.createDirectory(); made.failed())
            return failure ("Cannot make the preset folder " + directory.getFullPathName() + ": " +
                            made.getErrorMessage());
    target = file;
    return juce::Result::ok();
}

juce::Result UserPresetStore::save (const juce::String& name, const Values& values, const juce::File& subfolder,
                                    bool replace, juce::File* written) const
{
    juce::File target;
    if (auto placed = placeFor (name, subfolder, replace, target); placed.failed())
        return placed;
    if (auto result = writeAtomically (target, presetXml (name, values)); result.failed())
        return result;
    if (written != nullptr)
        *written = target;
    return juce::Result::ok();
}

juce::Result UserPresetStore::rename (const juce::File& file, const juce::String& newName, juce::File* renamed) const
{
    if (!holds (file) || !isPresetFile (file))
        return failure ("Not a preset of this folder.");
    if (auto check = checkNewName (newName); check.failed())
        return check;
    UserPreset preset;
    if (auto read = readPresetFile (file, preset); read.failed())
        return failure ("Cannot rename an unreadable preset: " + read.getErrorMessage());

    const auto directory = file.getParentDirectory();
    const auto target = directory.getChildFile (newName + fileSuffix);
    // The target is this very file when only the letter case changes on a file system that
    // ignores case; any other file of that name is another preset, whatever its case.
    const bool sameFile = target.exists() && target.getFileIdentifier() == file.getFileIdentifier();
    if (target.exists() && !sameFile)
        return failure ("A preset called \"" + newName + "\" exists already.");

    if (auto result = writeAtomically (target, presetXml (newName, preset.values)); result.failed())
        return result;
    if (!sameFile && file.existsAsFile() && !file.deleteFile())
        return failure ("Renamed, but cannot remove " + file.getFullPathName());
    if (renamed != nullptr)
        *renamed = target;
    return juce::Result::ok();
}

juce::Result UserPresetStore::remove (const juce::File& file) const
{
    if (!holds (file) || !isPresetFile (file) || !file.existsAsFile())
        return failure ("Not a preset of this folder.");
    if (!file.deleteFile())
        return failure ("Cannot delete " + file.getFullPathName());
    return juce::Result::ok();
}
} // namespace ondrel::presets
