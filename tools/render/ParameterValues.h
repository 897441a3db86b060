// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/ParameterStore.h"
#include "parameters/ParameterTable.h"
#include "render/CommandLine.h"
#include "state/UserPresets.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace juce
{
class RangedAudioParameter;
} // namespace juce

namespace ondrel::render
{
/** The value of a text that is nothing but a decimal number ("0.7", "-3", "1.5e3"),
    read the same way whatever the process locale; nothing for anything else. */
std::optional<double> parsePlainNumber (const juce::String& text);

/** What the command line needs to know of a parameter to read a value for it and list it:
    ours from the parameter store, or any framework parameter (the tests hold the reader to
    the framework's own parameters through that). */
struct ParameterFacts
{
    juce::String id, name;
    params::Kind kind = params::Kind::continuous;
    juce::NormalisableRange<float> range;
    juce::StringArray choices;                           // a list's names, in order
    float defaultNormalised = 0.0f;                      // as the host sees it
    std::function<juce::String (float normalised)> text; // its value text
    std::function<float (float plain)> toNormalised;     // as the parameter converts
    std::function<float (float normalised)> toPlain;
};

/** Every parameter of `store`, in host order. Any thread. */
std::vector<ParameterFacts> parametersOf (const params::ParameterStore& store);

/** A framework parameter's facts (defined with the adapter, in the picture's library). */
ParameterFacts factsOf (const juce::RangedAudioParameter& param);

/** The normalised value a command-line value sets `param` to.

    The whole text must read: a number in the parameter's own units ("0.7", "1500",
    "-3"), or a number with a unit the parameter's own value text uses ("70%", "70 %",
    "1.5k", "1.5 kHz", "-3dB", "2 Hz"); on/off (yes/no, true/false, 1/0) for a switch; a
    name (or a position from 0) for a list of choices. The units follow from the
    parameter itself, so parameters added later read without a change here. The value
    must lie inside the range. Fails with a one-line message that says what was read and
    what was left over, asks for a point in place of a decimal comma, or names the range.
    Unlike a host's text field (the plug-in's own, lenient parser) nothing is clamped or
    half read. */
juce::Result parseParameterValue (const ParameterFacts& param, const juce::String& text, float& normalised);
/** The same for a framework parameter (defined with the adapter). */
juce::Result parseParameterValue (const juce::RangedAudioParameter& param, const juce::String& text, float& normalised);

/** The parameter (its index in `parameters`) an `id=value` setting names and the
    normalised value it sets, or a one-line failure for an unknown ID or a bad value. */
juce::Result resolveSetting (const std::vector<ParameterFacts>& parameters, const ParameterSetting& setting, int& index,
                             float& normalised);

/** Applies `id=value` settings in order to the store, as a host's automation would. Any
    thread but the audio thread. */
juce::Result applySettings (params::ParameterStore& store, const std::vector<ParameterSetting>& settings);

/** The --list-params table: ID, name, range, default and default text, one line each,
    in the host's order. */
juce::String parameterTable (const std::vector<ParameterFacts>& parameters);

/** The --list-presets table: number (from 1), name and description, one line each. */
juce::String presetTable();

/** The user presets of `store` after the factory ones: a heading with the folder, then one
    line each (FOLDER/NAME for a subfolder's), an unreadable file with its reason. Nothing
    when the store holds no presets. */
juce::String userPresetTable (const presets::UserPresetStore& store);
} // namespace ondrel::render
