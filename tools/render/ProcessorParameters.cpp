// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's reader on a framework parameter: what reads a value for a parameter
// that is not ours, and what the tests hold the store's reading to.
#include "render/ParameterValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondrel::render
{
namespace
{
    // The longest text a host asks a parameter for: enough for the whole text.
    constexpr int hostTextLength = 1024;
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

} // namespace ondrel::render
