// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondrel::params
{
/** The framework's parameters in host order, built from the parameter table: its names,
    ranges, defaults, labels and texts. Any thread. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace ondrel::params
