// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/OndrelChorusProcessor.h"

// Saved states in and out: --state and --save-state.
namespace ondrel::render
{
/** Loads a saved-state file into the processor through the plug-in's own restore. Fails
    when the file cannot be read or is not a state the plug-in accepts: the plug-in
    ignores such a block silently, which a command line must not. Message thread. */
juce::Result loadState (OndrelChorusProcessor& processor, const juce::File& file);

/** Writes the processor's saved state to `destination` for `target` (which names it in
    messages). Message thread. */
juce::Result saveState (OndrelChorusProcessor& processor, const juce::File& destination, const juce::File& target);
} // namespace ondrel::render
