// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/OndrelChorusProcessor.h"

// The framework's format wrappers call this to create one instance per plug-in slot.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new OndrelChorusProcessor(); }
