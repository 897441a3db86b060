// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/ParameterValues.h"

#include "parameters/FactoryPresets.h"
#include "parameters/NumberText.h"

#include <cmath>

namespace ondrel::render
{
namespace
{
    // The longest text a host asks a parameter for: enough for the whole text.
    constexpr int hostTextLength = 1024;

    // Leading characters of the numbers the framework's string-to-float conversion reads.
    bool startsWithNumber (const juce::String& text)
    {
        auto p = text.trimStart().getCharPointer();
        if (*p == '+' || *p == '-')
            ++p;
        if (*p == '.')
            ++p;
        return juce::CharacterFunctions::isDigit (*p);
    }

    // The words the framework's switch parameters read as on or off.
    bool isSwitchWord (const juce::String& text)
    {
        for (const auto* word : {"on", "off", "yes", "no", "true", "false"})
            if (text.equalsIgnoreCase (word))
                return true;
        return false;
    }

    juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* param : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
                ranged != nullptr && ranged->paramID == id)
                return ranged;
        return nullptr;
    }

    // "0 .. 1 (0% .. 100%)": the range in the parameter's own units and as it reads.
    juce::String rangeText (const juce::RangedAudioParameter& param)
    {
        const auto& range = param.getNormalisableRange();
        return ondrel::text::general (range.start) + " .. " + ondrel::text::general (range.end) + " (" + param.getText (0.0f, hostTextLength) +
               " .. " + param.getText (1.0f, hostTextLength) + ")";
    }

    // sign? (digits [. digits?] | . digits) ([eE] sign? digits)?
    bool isDecimalNumber (const juce::String& text)
    {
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
            if (digits() == 0)
                return false;
        }
        return p.isEmpty();
    }

    // Rows of cells as columns two spaces apart, the last column unpadded.
    juce::String alignedColumns (const std::vector<juce::StringArray>& rows)
    {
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
            table << line.trimEnd() << "\n";
        }
        return table;
    }
} // namespace

std::optional<double> parsePlainNumber (const juce::String& text)
{
    if (!isDecimalNumber (text))
        return std::nullopt;
    const double value = text.getDoubleValue();
    if (!std::isfinite (value))
        return std::nullopt;
    return value;
}

juce::Result parseParameterValue (const juce::RangedAudioParameter& param, const juce::String& text, float& normalised)
{
    const auto trimmed = text.trim();
    const auto& range = param.getNormalisableRange();
    const auto example = param.getText (param.getDefaultValue(), hostTextLength);

    if (const auto number = parsePlainNumber (trimmed))
    {
        if (param.isBoolean())
        {
            if (*number != 0.0 && *number != 1.0)
                return juce::Result::fail ("not a value for " + param.getName (hostTextLength) +
                                           ": a switch takes 0 or 1, or on or off");
        }
        else if (*number < range.start || *number > range.end)
            return juce::Result::fail (
                "outside the range of " + param.getName (hostTextLength) + ", " + rangeText (param) +
                "; a plain number is in the parameter's own units, value text reads like '" + example + "'");
        normalised = param.convertTo0to1 ((float)*number);
        return juce::Result::ok();
    }

    if (isDecimalNumber (trimmed))
        return juce::Result::fail ("'" + trimmed + "' is too large a number");

    if (startsWithNumber (trimmed) || (param.isBoolean() && isSwitchWord (trimmed)))
    {
        normalised = param.getValueForText (trimmed);
        return juce::Result::ok();
    }

    return juce::Result::fail ("not a value for " + param.getName (hostTextLength) +
                               ": give a number in its own units, " + rangeText (param) + ", or value text like '" +
                               example + "'");
}

juce::Result resolveSetting (juce::AudioProcessor& processor, const ParameterSetting& setting,
                             juce::RangedAudioParameter*& param, float& normalised)
{
    param = findParameter (processor, setting.id);
    if (param == nullptr)
        return juce::Result::fail ("unknown parameter '" + setting.id + "' (--list-params lists them)");
    if (const auto result = parseParameterValue (*param, setting.text, normalised); result.failed())
        return juce::Result::fail (setting.id + "=" + setting.text + ": " + result.getErrorMessage());
    return juce::Result::ok();
}

juce::Result applySettings (juce::AudioProcessor& processor, const std::vector<ParameterSetting>& settings)
{
    for (const auto& setting : settings)
    {
        juce::RangedAudioParameter* param = nullptr;
        float normalised = 0.0f;
        if (const auto result = resolveSetting (processor, setting, param, normalised); result.failed())
            return result;
        param->setValueNotifyingHost (normalised);
    }
    return juce::Result::ok();
}

juce::String parameterTable (juce::AudioProcessor& processor)
{
    std::vector<juce::StringArray> rows{{"ID", "NAME", "RANGE", "DEFAULT", "DEFAULT TEXT"}};
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            const float normalisedDefault = ranged->getDefaultValue();
            rows.push_back ({ranged->paramID, ranged->getName (hostTextLength), rangeText (*ranged),
                             ondrel::text::general (ranged->convertFrom0to1 (normalisedDefault)),
                             ranged->getText (normalisedDefault, hostTextLength)});
        }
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
} // namespace ondrel::render
