// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's reader on the framework's own parameters: what the tests hold the
// store's reading to, and what reads a value for a parameter that is not ours.
#include "render/ParameterValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondrel::render
{
namespace
{
    // The longest text a host asks a parameter for: enough for the whole text.
    constexpr int hostTextLength = 1024;

    std::vector<ParameterFacts> parametersOf (juce::AudioProcessor& processor)
    {
        std::vector<ParameterFacts> all;
        for (auto* param : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                all.push_back (factsOf (*ranged));
        return all;
    }
} // namespace

ParameterFacts factsOf (const juce::RangedAudioParameter& param)
{
    ParameterFacts facts;
    facts.id = param.paramID;
    facts.name = param.getName (hostTextLength);
    facts.range = param.getNormalisableRange();
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&param))
    {
        facts.kind = params::Kind::choice;
        facts.choices = choice->choices;
    }
    else if (param.isBoolean())
        facts.kind = params::Kind::toggle;
    facts.defaultNormalised = param.getDefaultValue();
    facts.text = [&param] (float normalised) { return param.getText (normalised, hostTextLength); };
    facts.toNormalised = [&param] (float plain) { return param.convertTo0to1 (plain); };
    facts.toPlain = [&param] (float normalised) { return param.convertFrom0to1 (normalised); };
    return facts;
}

juce::Result parseParameterValue (const juce::RangedAudioParameter& param, const juce::String& text, float& normalised)
{
    return parseParameterValue (factsOf (param), text, normalised);
}

juce::Result applySettings (juce::AudioProcessor& processor, const std::vector<ParameterSetting>& settings)
{
    const auto parameters = parametersOf (processor);
    for (const auto& setting : settings)
    {
        int index = -1;
        float normalised = 0.0f;
        if (const auto result = resolveSetting (parameters, setting, index, normalised); result.failed())
            return result;
        for (auto* param : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
                ranged != nullptr && ranged->paramID == setting.id)
            {
                ranged->setValueNotifyingHost (normalised);
                break;
            }
    }
    return juce::Result::ok();
}

juce::String parameterTable (juce::AudioProcessor& processor) { return parameterTable (parametersOf (processor)); }
} // namespace ondrel::render
