// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameters/Parameters.h"

#include "parameters/NumberText.h"
#include "parameters/ParameterTable.h"

#include <cmath>
#include <limits>

namespace ondrel::params
{
namespace
{
    // Round half to even, as the value texts require ("12%" for 0.125).
    int roundHalfEven (float x) { return (int)std::nearbyint (x); }

    /** [min, max] with `skew` at mid-travel, mapped as the framework maps a skewed range
        (the same float steps) but with our own exp, log and pow: the C library's round
        differently on Windows, and the mapped rate and split values reach the audio. */
    juce::NormalisableRange<float> skewedRange (float min, float max, float skew)
    {
        juce::NormalisableRange<float> range (
            min, max,
            [skew] (float start, float end, float proportion)
            {
                if (skew != 1.0f && proportion > 0.0f)
                    proportion = fmath::expf (fmath::logf (proportion) / skew);
                return start + (end - start) * proportion;
            },
            [skew] (float start, float end, float value)
            {
                const float proportion = juce::jlimit (0.0f, 1.0f, (value - start) / (end - start));
                return skew == 1.0f ? proportion : fmath::powf (proportion, skew);
            });
        // Still read by hosts and the LV2 metadata as a logarithmic travel.
        range.skew = skew;
        return range;
    }
} // namespace

float skewForCentre (float min, float max, float centre)
{
    return fmath::logf (0.5f) / fmath::logf ((centre - min) / (max - min));
}

juce::String percentText (float value) { return juce::String (roundHalfEven (value * 100.0f)) + "%"; }

float percentParse (const juce::String& text) { return text.getFloatValue() / 100.0f; }

juce::String formatHz (float hz)
{
    if (hz < 1000.0f)
        return juce::String (roundHalfEven (hz)) + " Hz";

    const float khz = hz / 1000.0f;
    auto number = text::fixed (khz, hz < 10000.0f ? 2 : 1);
    // Two trims in this order: "10.0" becomes "10." and then "10". Trimming both characters as one
    // set would also eat the zero before the point and leave "1".
    if (number.containsChar ('.'))
        number = number.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return number + " kHz";
}

float frequencyParse (const juce::String& text)
{
    // The unit is ignored here and only a "k" scales the result: "1.5 kHz" gives 1500, "200 Hz"
    // gives 200.
    const float number = text.getFloatValue();
    return text.containsIgnoreCase ("k") ? number * 1000.0f : number;
}

juce::String rateText (float hz) { return text::fixed (hz, hz < 1.0f ? 2 : 1) + " Hz"; }

juce::String decibelText (float db) { return (db > 0.0f ? "+" : "") + text::fixed (db, 1) + " dB"; }

juce::NormalisableRange<float> rangeOf (const ParameterInfo& p)
{
    switch (p.kind)
    {
    case Kind::toggle:
        return {0.0f, 1.0f, 1.0f};
    case Kind::choice:
    {
        // The framework's list parameter: whole steps from 0, read back rounded.
        juce::NormalisableRange<float> steps{
            0.0f, p.max, [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
            [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
            [] (float start, float end, float v) { return (float)juce::roundToInt (juce::jlimit (start, end, v)); }};
        steps.interval = 1.0f;
        return steps;
    }
    case Kind::continuous:
        break;
    }
    return p.skew != 1.0f ? skewedRange (p.min, p.max, p.skew) : juce::NormalisableRange<float> (p.min, p.max);
}

juce::String valueText (const ParameterInfo& p, float plain)
{
    switch (p.text)
    {
    case TextStyle::percent:
        return percentText (plain);
    case TextStyle::frequency:
        return formatHz (plain);
    case TextStyle::rate:
        return rateText (plain);
    case TextStyle::decibels:
        return decibelText (plain);
    case TextStyle::onOff:
        return plain >= 0.5f ? TRANS ("On") : TRANS ("Off");
    case TextStyle::noteName:
        return syncNoteAt (plain).name;
    }
    return {};
}

float plainForText (const ParameterInfo& p, const juce::String& text)
{
    // The framework's readers take "nan" and "inf" for numbers and an unknown choice for
    // the first one; here text that names no value changes nothing.
    static constexpr float none = std::numeric_limits<float>::quiet_NaN();
    const auto finiteOrNone = [] (float v) { return std::isfinite (v) ? v : none; };
    switch (p.text)
    {
    case TextStyle::percent:
        return finiteOrNone (percentParse (text));
    case TextStyle::frequency:
        return finiteOrNone (frequencyParse (text));
    case TextStyle::rate:
    case TextStyle::decibels:
        return finiteOrNone (text.getFloatValue());
    case TextStyle::onOff:
    {
        // The framework's switch words; any other text is a number, on unless 0.
        static const juce::StringArray onWords{TRANS ("on"), TRANS ("yes"), TRANS ("true")};
        static const juce::StringArray offWords{TRANS ("off"), TRANS ("no"), TRANS ("false")};
        const auto lower = text.toLowerCase();
        if (onWords.contains (lower))
            return 1.0f;
        if (offWords.contains (lower))
            return 0.0f;
        return text.getIntValue() != 0 ? 1.0f : 0.0f;
    }
    case TextStyle::noteName:
    {
        const auto wanted = text.trim();
        for (size_t i = 0; i < syncNotes.size(); ++i)
            if (wanted.equalsIgnoreCase (syncNotes[i].name))
                return (float)i;
        return none;
    }
    }
    return none;
}
} // namespace ondrel::params
