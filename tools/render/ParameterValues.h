// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace ondrel::render
{
/** The value of a text that is nothing but a decimal number ("0.7", "-3", "1.5e3"),
    read the same way whatever the process locale; nothing for anything else. */
std::optional<double> parsePlainNumber (const juce::String& text);

/** The normalised value a command-line value sets `param` to.

    A plain number is in the parameter's own units and must lie in its range (0 or 1 for
    a switch). Anything else goes through the parameter's own text-to-value function, as
    a host's text field would, so "1.5 kHz", "70%", "-3dB" and "on" read as the plug-in
    reads them; it must start with a number, or be one of the switch words for a switch,
    because the text functions read text without a number as 0. */
juce::Result parseParameterValue (const juce::RangedAudioParameter& param, const juce::String& text, float& normalised);

/** The parameter an `id=value` setting names and the normalised value it sets, or a
    one-line failure for an unknown ID or a bad value. */
juce::Result resolveSetting (juce::AudioProcessor& processor, const ParameterSetting& setting,
                             juce::RangedAudioParameter*& param, float& normalised);

/** Applies `id=value` settings in order, as a host's automation would. Message thread. */
juce::Result applySettings (juce::AudioProcessor& processor, const std::vector<ParameterSetting>& settings);

/** The --list-params table: ID, name, range, default and default text, one line each,
    in the host's order. */
juce::String parameterTable (juce::AudioProcessor& processor);

/** The --list-presets table: number (from 1), name and description, one line each. */
juce::String presetTable();
} // namespace ondrel::render
