// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondrel::params
{
/** The framework's parameters in host order, built from the parameter table: its names,
    ranges, defaults, labels and texts. Any thread. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

/** Sets every parameter of `tree` to factory preset `index` through the path that notifies
    the host and every listener, as a restore does. Any other index changes nothing; returns
    whether it was one. Message thread. */
bool applyFactoryPreset (juce::AudioProcessorValueTreeState& tree, int index);
} // namespace ondrel::params
