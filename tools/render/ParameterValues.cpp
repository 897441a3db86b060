// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/ParameterValues.h"

#include "parameters/FactoryPresets.h"
#include "parameters/NumberText.h"
#include "parameters/ParameterTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ondrel::render
{
namespace
{
    // The words a switch reads as on or off, as the framework's switch parameters do.
    struct SwitchWord
    {
        const char* text;
        bool on;
    };
    // Compared ignoring letter case. "1" and "0" are not in this list: parseParameterValue reads
    // them as numbers, so "1.0" also switches on.
    constexpr std::array<SwitchWord, 6> switchWords{
        {{"on", true}, {"off", false}, {"yes", true}, {"no", false}, {"true", true}, {"false", false}}};

    // Units the tool reads after a number. A parameter takes the family of the unit its
    // value text shows: a frequency shown in Hz or kHz reads in either (and "k" for short,
    // as in "1.5k"), whatever its range; a percentage is a hundredth of the parameter's own
    // fraction.
    struct UnitWord
    {
        const char* family;
        const char* word;
        // The typed number is multiplied by this: "70%" gives 70 * 0.01 = 0.7 and "1.5k" gives 1.5
        // * 1000 = 1500.
        double toOwnUnits;
    };
    constexpr std::array<UnitWord, 5> unitWords{{
        {"%", "%", 0.01},
        {"Hz", "Hz", 1.0},
        {"Hz", "kHz", 1000.0},
        {"Hz", "k", 1000.0},
        {"dB", "dB", 1.0},
    }};

    // Holds its word as a juce::String because the word may come from a parameter's value text at
    // run time, not just from the table above.
    struct Unit
    {
        juce::String word;
        double toOwnUnits;
    };

    /** The family of units a parameter's value text shows, or null for texts without one
        (switches, the note names). */
    const char* unitFamilyOf (const params::ParameterInfo& p)
    {
        // There is no default label, so a compiler that checks enum switches can point out a text
        // style added without a case here.
        switch (p.text)
        {
        case params::TextStyle::percent:
            return "%";
        case params::TextStyle::frequency:
        case params::TextStyle::rate:
            return "Hz";
        case params::TextStyle::decibels:
            return "dB";
        case params::TextStyle::onOff:
        case params::TextStyle::noteName:
            break;
        }
        return nullptr;
    }

    // What follows the number in a value text: "%" of "50%", "kHz" of "1.5 kHz".
    juce::String unitOfText (const juce::String& valueText)
    {
        // The stripped set covers signs, the point and exponent letters as well as digits, so
        // "-12.5 dB" leaves "dB" and a bare "0.7" leaves nothing.
        return valueText.trim().trimCharactersAtStart ("+-0123456789.eE").trim();
    }

    // The units a parameter's value text may carry, longest first so that "kHz" is not
    // read as "k" with "Hz" left over. Ours come from the parameter table; another
    // parameter's from the unit its value text shows (one not listed above reads as shown,
    // in the parameter's own units).
    std::vector<Unit> unitsOf (const ParameterFacts& param)
    {
        juce::String family;
        // The lookup goes by ID, so a framework parameter whose ID is in our table takes its units
        // from the table and its value text is not consulted.
        if (const int index = params::indexOf (param.id); index >= 0)
        {
            if (const char* ours = unitFamilyOf (params::table[(size_t)index]))
                family = ours;
        }
        else
        {
            juce::String shown;
            // The default is tried first, then both ends of the range, since a text may show a
            // bare number at one value and a unit at another. The first text with something after
            // its number ends the search.
            for (float at : {param.defaultNormalised, 0.0f, 1.0f})
                if (shown = unitOfText (param.text (at)); shown.isNotEmpty())
                    break;
            // One member's word selects the whole family: a text showing "1.5 kHz" also lets the
            // user type Hz or k. An empty string matches none of the words.
            for (const auto& known : unitWords)
                if (shown.equalsIgnoreCase (known.word))
                    family = known.family;
            if (family.isEmpty() && shown.isNotEmpty())
                return {{shown, 1.0}};
        }
        // With an empty list readNumberAndUnit matches no unit, so whatever follows the number is
        // left over and the value is refused.
        if (family.isEmpty())
            return {};

        std::vector<Unit> units;
        for (const auto& member : unitWords)
            if (family == member.family)
                units.push_back ({member.word, member.toOwnUnits});
        // For the Hz family the order becomes kHz, Hz, k. readNumberAndUnit stops at the first
        // match, so it relies on this order.
        std::stable_sort (units.begin(), units.end(),
                          [] (const Unit& a, const Unit& b) { return a.word.length() > b.word.length(); });
        return units;
    }

    struct Reading
    {
        bool numberEnd = false; // a number was found at the start
        double value = 0.0;     // in the parameter's own units
        // Pieces of the typed text for the error messages: "70 %x" gives "70 %" and "x". An empty
        // leftOver, together with numberEnd, means the whole text was read.
        juce::String understood, leftOver;
    };

    // The longest start of `text` that is a number, then spaces and one of `units` (any
    // letter case), and what is left after it.
    Reading readNumberAndUnit (const juce::String& text, const std::vector<Unit>& units)
    {
        Reading reading;
        // Index just past the part accepted so far. It moves over an exponent only once that is
        // complete, so a half-written one stays in the text left over.
        int end = 0;
        const auto digitsFrom = [&text] (int i)
        {
            while (i < text.length() && juce::CharacterFunctions::isDigit (text[i]))
                ++i;
            return i;
        };
        if (end < text.length() && (text[end] == '+' || text[end] == '-'))
            ++end;
        const int wholeEnd = digitsFrom (end);
        // Digits on both sides of the point are counted together, so "5." and ".5" are numbers
        // while "." and "+" are not.
        int mantissaDigits = wholeEnd - end;
        end = wholeEnd;
        if (end < text.length() && text[end] == '.')
        {
            const int fractionEnd = digitsFrom (end + 1);
            // The 1 taken off is the point itself: for ".5", end is 0 and fractionEnd is 2, which
            // gives 2 - 0 - 1 = 1 digit.
            mantissaDigits += fractionEnd - end - 1;
            end = fractionEnd;
        }
        if (mantissaDigits == 0)
            return reading;
        if (end < text.length() && (text[end] == 'e' || text[end] == 'E'))
        {
            int exponent = end + 1;
            if (exponent < text.length() && (text[exponent] == '+' || text[exponent] == '-'))
                ++exponent;
            // An "e" counts as an exponent only with digits behind it. "2e3" is read whole, but
            // "2e" is read as 2 with "e" left over.
            if (const int exponentEnd = digitsFrom (exponent); exponentEnd > exponent)
                end = exponentEnd;
        }

        reading.numberEnd = true;
        reading.value = text.substring (0, end).getDoubleValue();
        reading.understood = text.substring (0, end);
        auto rest = text.substring (end);
        const auto afterSpaces = rest.trimStart();
        // The first match is final. For "1.5kHz" that is kHz, which gives 1500 and leaves nothing;
        // with no match the value stays as typed, in the parameter's own units.
        for (const auto& unit : units)
            if (afterSpaces.startsWithIgnoreCase (unit.word))
            {
                reading.value *= unit.toOwnUnits;
                // Built from the original text rather than from unit.word, so a message quotes the
                // user's own spacing and letter case.
                reading.understood = text.substring (0, end) +
                                     rest.substring (0, rest.length() - afterSpaces.length()) +
                                     afterSpaces.substring (0, unit.word.length());
                rest = afterSpaces.substring (unit.word.length());
                break;
            }
        reading.leftOver = rest;
        return reading;
    }

    int findParameter (const std::vector<ParameterFacts>& parameters, const juce::String& id)
    {
        // IDs must match exactly, letter case included. The result is an index into this vector,
        // or -1 when no ID matches.
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i].id == id)
                return (int)i;
        return -1;
    }

    // "0 .. 1 (0% .. 100%)": the range in the parameter's own units and as it reads.
    juce::String rangeText (const ParameterFacts& param)
    {
        // range.start and range.end are already in the parameter's own units, while param.text
        // takes a normalised value, hence 0 and 1 for the same two ends.
        const auto& range = param.range;
        return ondrel::text::general (range.start) + " .. " + ondrel::text::general (range.end) + " (" +
               param.text (0.0f) + " .. " + param.text (1.0f) + ")";
    }

    // sign? (digits [. digits?] | . digits) ([eE] sign? digits)?
    bool isDecimalNumber (const juce::String& text)
    {
        // The string's terminating null is not a digit, sign or point, so the steps below stop at
        // the end without checking a length.
        auto p = text.getCharPointer();
        const auto digits = [&p]
        {
            int n = 0;
            while (juce::CharacterFunctions::isDigit (*p))
                ++p, ++n;
            return n;
        };

        if (*p == '+' || *p == '-')
            ++p;
        int mantissaDigits = digits();
        if (*p == '.')
        {
            ++p;
            mantissaDigits += digits();
        }
        if (mantissaDigits == 0)
            return false;
        if (*p == 'e' || *p == 'E')
        {
            ++p;
            if (*p == '+' || *p == '-')
                ++p;
            // Stricter than readNumberAndUnit: an exponent without digits fails the whole text,
            // because there is no left-over part to report here.
            if (digits() == 0)
                return false;
        }
        // Anything still unread fails the text, be it a unit or a trailing space, so callers trim
        // before they ask.
        return p.isEmpty();
    }

    // Rows of cells as columns two spaces apart, the last column unpadded.
    juce::String alignedColumns (const std::vector<juce::StringArray>& rows)
    {
        // The first row sets the number of columns. There must be at least one row, and no later
        // row may have more cells than the first; the tables below meet this by starting with a
        // heading row.
        std::vector<int> widths ((size_t)rows.front().size(), 0);
        for (const auto& row : rows)
            for (int c = 0; c < row.size(); ++c)
                widths[(size_t)c] = std::max (widths[(size_t)c], row[c].length());

        constexpr int gap = 2;
        juce::String table;
        for (const auto& row : rows)
        {
            juce::String line;
            for (int c = 0; c < row.size(); ++c)
                line << (c + 1 < row.size() ? row[c].paddedRight (' ', widths[(size_t)c] + gap) : row[c]);
            // An empty last cell would leave the padding of the cell before it at the line's end;
            // trimEnd removes it.
            table << line.trimEnd() << "\n";
        }
        return table;
    }
} // namespace

std::optional<double> parsePlainNumber (const juce::String& text)
{
    // The grammar is checked first because getDoubleValue accepts a number with other text after
    // it and gives 0 for text without one.
    if (!isDecimalNumber (text))
        return std::nullopt;
    const double value = text.getDoubleValue();
    // A well-formed text such as "1e999" can still be too large for a double.
    if (!std::isfinite (value))
        return std::nullopt;
    return value;
}

std::vector<ParameterFacts> parametersOf (const params::ParameterStore& store)
{
    std::vector<ParameterFacts> all;
    // Facts are added in store order, so a position in the result is also the store's parameter
    // index. applySettings depends on that.
    for (int i = 0; i < params::numParameters; ++i)
    {
        const auto& p = params::table[(size_t)i];
        ParameterFacts facts;
        facts.id = p.id;
        facts.name = p.name;
        facts.kind = p.kind;
        facts.range = store.range (i);
        // All choice parameters get the sync note names, so one with a different list would need
        // its own case here.
        if (p.kind == params::Kind::choice)
            for (const auto& note : params::syncNotes)
                facts.choices.add (note.name);
        facts.defaultNormalised = store.freshNormalised (i);
        // The three functions refer to the store itself, not a copy, so the facts must not be used
        // after the store is gone.
        facts.text = [&store, &p, i] (float normalised)
        { return params::valueText (p, store.toPlain (i, normalised)); };
        facts.toNormalised = [&store, i] (float plain) { return store.toNormalised (i, plain); };
        facts.toPlain = [&store, i] (float normalised) { return store.toPlain (i, normalised); };
        all.push_back (std::move (facts));
    }
    return all;
}

// normalised is written only when the result is ok; after a failure the caller's value is as it
// was.
juce::Result parseParameterValue (const ParameterFacts& param, const juce::String& text, float& normalised)
{
    const auto trimmed = text.trim();
    const auto& name = param.name;
    const auto& range = param.range;

    // A list of choices reads by its names (any letter case) or by position from 0.
    if (param.kind == params::Kind::choice)
    {
        // Names are tried before positions, so a choice whose name is itself a number is found by
        // that name.
        const auto& choices = param.choices;
        for (int i = 0; i < choices.size(); ++i)
            if (trimmed.equalsIgnoreCase (choices[i]))
            {
                normalised = param.toNormalised ((float)i);
                return juce::Result::ok();
            }
        const auto number = parsePlainNumber (trimmed);
        // The floor test admits "2.0" and refuses "1.5". Positions stop one short of the count:
        // with four names, 0 to 3 are valid.
        if (number && *number == std::floor (*number) && *number >= 0.0 && *number < choices.size())
        {
            normalised = param.toNormalised ((float)*number);
            return juce::Result::ok();
        }
        return juce::Result::fail ("not a value for " + name + ": give one of " + choices.joinIntoString (", ") +
                                   " (or its position from 0)");
    }

    if (param.kind == params::Kind::toggle)
    {
        for (const auto& word : switchWords)
            if (trimmed.equalsIgnoreCase (word.text))
            {
                normalised = word.on ? 1.0f : 0.0f;
                return juce::Result::ok();
            }
        const auto number = parsePlainNumber (trimmed);
        // Only exactly 0 or 1 will do; "0.7" is refused rather than rounded to a side.
        if (number && (*number == 0.0 || *number == 1.0))
        {
            normalised = (float)*number;
            return juce::Result::ok();
        }
        return juce::Result::fail ("not a value for " + name + ": a switch takes on or off (or 1 or 0)");
    }

    const auto units = unitsOf (param);
    // Lists the words for a message, as in "kHz, Hz or k"; a single unit stands alone.
    const auto unitList = [&units]
    {
        juce::StringArray words;
        for (const auto& unit : units)
            words.add (unit.word);
        return words.size() > 1 ? words.joinIntoString (", ", 0, words.size() - 1) + " or " + words[words.size() - 1]
                                : words.joinIntoString ("");
    };
    const auto example = param.text (param.defaultNormalised);

    const auto reading = readNumberAndUnit (trimmed, units);
    if (!reading.numberEnd)
        return juce::Result::fail ("not a value for " + name + ": give a number in its own units, " +
                                   rangeText (param) + ", or value text like '" + example + "'");

    // "0,5": many keyboards and locales write decimals so; the tool reads only a point.
    if (reading.leftOver.startsWithChar (',') &&
        juce::CharacterFunctions::isDigit (reading.leftOver.getCharPointer()[1]))
        return juce::Result::fail ("'" + trimmed + "': write decimals with a point, as in '" +
                                   trimmed.replaceCharacter (',', '.') + "'");

    // Must follow the comma test: "0,5" reads as 0 with ",5" left over, and would otherwise get
    // this more general message.
    if (reading.leftOver.isNotEmpty())
        return juce::Result::fail ("'" + trimmed + "' is not a value for " + name + ": read '" + reading.understood +
                                   "', then '" + reading.leftOver + "' is left over; give a number" +
                                   (units.empty() ? juce::String() : ", plain or with " + unitList()) + ", like '" +
                                   example + "'");

    // "1e999" reads to its end but does not fit a double, so it gets its own message before the
    // conversion to float.
    if (!std::isfinite (reading.value))
        return juce::Result::fail ("'" + trimmed + "' is too large a number");

    // Compared as the parameter stores it, so a range end typed in another unit ("0.06k")
    // is still inside.
    const auto value = (float)reading.value;
    // Both ends are allowed. For a parameter from 0 to 1, "70%" has become 0.7 and passes, but a
    // plain "70" stays 70 and fails, which is why the message mentions own units.
    if (value < range.start || value > range.end)
        return juce::Result::fail ("'" + trimmed + "' is outside the range of " + name + ", " + rangeText (param) +
                                   "; a plain number is in the parameter's own units, value text reads like '" +
                                   example + "'");
    normalised = param.toNormalised (value);
    return juce::Result::ok();
}

juce::Result resolveSetting (const std::vector<ParameterFacts>& parameters, const ParameterSetting& setting, int& index,
                             float& normalised)
{
    // index is set even on failure: -1 for an unknown ID, or the parameter's place when only its
    // value is bad. Callers go by the result.
    index = findParameter (parameters, setting.id);
    if (index < 0)
        return juce::Result::fail ("unknown parameter '" + setting.id + "' (--list-params lists them)");
    if (const auto result = parseParameterValue (parameters[(size_t)index], setting.text, normalised); result.failed())
        return juce::Result::fail (setting.id + "=" + setting.text + ": " + result.getErrorMessage());
    return juce::Result::ok();
}

juce::Result applySettings (params::ParameterStore& store, const std::vector<ParameterSetting>& settings)
{
    const auto parameters = parametersOf (store);
    for (const auto& setting : settings)
    {
        int index = -1;
        float normalised = 0.0f;
        // The first bad setting ends the loop, with those before it already in the store.
        if (const auto result = resolveSetting (parameters, setting, index, normalised); result.failed())
            return result;
        // A later setting for the same ID replaces an earlier one.
        store.setNormalised (index, normalised);
    }
    return juce::Result::ok();
}

juce::String parameterTable (const std::vector<ParameterFacts>& parameters)
{
    std::vector<juce::StringArray> rows{{"ID", "NAME", "RANGE", "DEFAULT", "DEFAULT TEXT"}};
    // The default appears twice, as a number in the parameter's own units and as its value text.
    for (const auto& param : parameters)
        rows.push_back ({param.id, param.name, rangeText (param),
                         ondrel::text::general (param.toPlain (param.defaultNormalised)),
                         param.text (param.defaultNormalised)});
    return alignedColumns (rows);
}

juce::String presetTable()
{
    std::vector<juce::StringArray> rows{{"NUMBER", "NAME", "DESCRIPTION"}};
    int number = 1;
    for (const auto& preset : presets::factoryPresets)
        rows.push_back ({juce::String (number++), preset.name, preset.description});
    return alignedColumns (rows);
}

namespace
{
    // A folder's own presets come before those of its subfolders. The prefix grows at each level,
    // so a preset two folders down reads "A/B/name", and a folder without presets adds no row.
    void addUserRows (const presets::UserPresetStore::Folder& folder, const juce::String& prefix,
                      std::vector<juce::StringArray>& rows)
    {
        for (const auto& entry : folder.presets)
            rows.push_back ({prefix + entry.name, entry.readable() ? juce::String() : "unreadable: " + entry.problem});
        for (const auto& sub : folder.folders)
            addUserRows (sub, prefix + sub.name + "/", rows);
    }
} // namespace

juce::String userPresetTable (const presets::UserPresetStore& store)
{
    // The second heading is blank but has to be there: addUserRows gives two cells a row, and
    // alignedColumns takes its column count from this one.
    std::vector<juce::StringArray> rows{{"USER PRESET", ""}};
    addUserRows (store.list(), {}, rows);
    // Only the heading is present, which is also the case when the store has folders but no
    // presets in them.
    if (rows.size() == 1)
        return {};
    return "\nUser presets in " + store.getFolder().getFullPathName() + ":\n" + alignedColumns (rows);
}
} // namespace ondrel::render
