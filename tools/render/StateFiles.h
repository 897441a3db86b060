// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/ParameterStore.h"
#include "state/SavedState.h"

// Saved states in and out: --state and --save-state.
namespace ondrel::render
{
/** Loads a saved-state file into the store through the plug-in's own restore. Fails
    when the file cannot be read or is not a state the plug-in accepts: the plug-in
    ignores such a block silently, which a command line must not. Not the audio thread. */
juce::Result loadState (params::ParameterStore& store, state::StoreState& saved, const juce::File& file);

/** Writes the store's saved state to `destination` for `target` (which names it in
    messages). Not the audio thread. */
juce::Result saveState (params::ParameterStore& store, state::StoreState& saved, const juce::File& destination,
                        const juce::File& target);
} // namespace ondrel::render
