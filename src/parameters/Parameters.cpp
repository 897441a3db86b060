// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameters/Parameters.h"

#include "parameters/NumberText.h"

#include <cmath>

namespace ondrel::params
{
namespace
{
    struct SplitSpec
    {
        const char* name;
        float min, max, defaultHz;
    };

    constexpr std::array<SplitSpec, 3> splits{{
        {"Split Low/Body", 60.0f, 500.0f, 200.0f},
        {"Split Body/Mids", 300.0f, 3000.0f, 1000.0f},
        {"Split Mids/Air", 1500.0f, 12000.0f, 4000.0f},
    }};

    struct AmountSpec
    {
        const char* name;
        float defaultValue;
    };

    constexpr std::array<AmountSpec, 4> amounts{{
        {"Low Amount", 0.0f},
        {"Body Amount", 0.75f},
        {"Mids Amount", 1.0f},
        {"Air Amount", 0.8f},
    }};

    // ln(0.5) / ln(0.65 / 3.95): 0.7 Hz at mid-travel of 0.05..4 Hz.
    constexpr float rateSkew = 0.38412177f;

    // Round half to even, as the value texts require ("12%" for 0.125).
    int roundHalfEven (float x) { return (int)std::nearbyint (x); }

    // Text typed in the window or in a host's field goes through getValueForText. The
    // framework's readers take "nan" and "inf" for numbers and an unknown choice for the
    // first one; here text that names no value changes nothing.

    /** The normalised value now (the framework keeps getValue private in its parameters). */
    float asItIs (const juce::AudioProcessorParameter& p) { return p.getValue(); }

    class FloatParameter final : public juce::AudioParameterFloat
    {
    public:
        FloatParameter (const char* id, const char* parameterName, juce::NormalisableRange<float> valueRange,
                        float defaultValue, const juce::AudioParameterFloatAttributes& attributes)
            : juce::AudioParameterFloat (juce::ParameterID{id, versionHint}, parameterName, valueRange, defaultValue,
                                         attributes),
              parse (attributes.getValueFromStringFunction())
        {
        }

    private:
        float getValueForText (const juce::String& text) const override
        {
            const float plain = parse != nullptr ? parse (text) : text.getFloatValue();
            return std::isfinite (plain) ? convertTo0to1 (plain) : asItIs (*this);
        }

        std::function<float (const juce::String&)> parse;
    };

    class ChoiceParameter final : public juce::AudioParameterChoice
    {
    public:
        using juce::AudioParameterChoice::AudioParameterChoice;

    private:
        float getValueForText (const juce::String& text) const override
        {
            const int index = choices.indexOf (text.trim(), true);
            return index >= 0 ? convertTo0to1 ((float)index) : asItIs (*this);
        }
    };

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

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                          juce::NormalisableRange<float> range, float defaultValue,
                                                          const juce::AudioParameterFloatAttributes& attributes)
    {
        return std::make_unique<FloatParameter> (id, name, range, defaultValue, attributes);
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
    if (number.containsChar ('.'))
        number = number.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return number + " kHz";
}

float frequencyParse (const juce::String& text)
{
    const float number = text.getFloatValue();
    return text.containsIgnoreCase ("k") ? number * 1000.0f : number;
}

juce::String rateText (float hz) { return text::fixed (hz, hz < 1.0f ? 2 : 1) + " Hz"; }

juce::String decibelText (float db) { return (db > 0.0f ? "+" : "") + text::fixed (db, 1) + " dB"; }

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    using Attributes = juce::AudioParameterFloatAttributes;

    const auto percent = Attributes()
                             .withStringFromValueFunction ([] (float v, int) { return percentText (v); })
                             .withValueFromStringFunction ([] (const juce::String& t) { return percentParse (t); });
    const auto frequency = Attributes()
                               .withStringFromValueFunction ([] (float v, int) { return formatHz (v); })
                               .withValueFromStringFunction ([] (const juce::String& t) { return frequencyParse (t); });
    const auto rate =
        Attributes().withLabel ("Hz").withStringFromValueFunction ([] (float v, int) { return rateText (v); });
    const auto output =
        Attributes().withLabel ("dB").withStringFromValueFunction ([] (float v, int) { return decibelText (v); });

    const auto unit = [] { return juce::NormalisableRange<float> (0.0f, 1.0f); };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeFloat (ParamIDs::rate, "Rate", skewedRange (0.05f, 4.0f, rateSkew), 0.5f, rate),
                makeFloat (ParamIDs::depth, "Depth", unit(), 0.5f, percent),
                makeFloat (ParamIDs::spread, "Spread", unit(), 0.4f, percent),
                makeFloat (ParamIDs::swirl, "Swirl", unit(), 0.5f, percent),
                makeFloat (ParamIDs::lush, "Lush", unit(), 0.6f, percent),
                makeFloat (ParamIDs::width, "Width", unit(), 0.8f, percent),
                makeFloat (ParamIDs::mix, "Mix", unit(), 0.5f, percent),
                makeFloat (ParamIDs::output, "Output", {-24.0f, 12.0f}, 0.0f, output),
                makeFloat (ParamIDs::bloom, "Bloom", unit(), 0.5f, percent),
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ParamIDs::bloomOn, versionHint},
                                                            "Bloom On", false));

    for (size_t k = 0; k < splits.size(); ++k)
    {
        const auto& s = splits[k];
        const float skew = skewForCentre (s.min, s.max, std::sqrt (s.min * s.max));
        layout.add (makeFloat (ParamIDs::split[k], s.name, skewedRange (s.min, s.max, skew), s.defaultHz, frequency));
    }

    for (size_t b = 0; b < amounts.size(); ++b)
        layout.add (makeFloat (ParamIDs::amount[b], amounts[b].name, unit(), amounts[b].defaultValue, percent));

    juce::StringArray noteNames;
    for (const auto& note : syncNotes)
        noteNames.add (note.name);
    layout.add (
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ParamIDs::sync, versionHint}, "Sync", false),
        std::make_unique<ChoiceParameter> (juce::ParameterID{ParamIDs::syncNote, versionHint}, "Sync Note", noteNames,
                                           defaultSyncNote));

    return layout;
}
} // namespace ondrel::params
