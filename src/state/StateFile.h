// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// A saved-state file a user names: the render tool's --state and the Standalone's Load
// read it alike, and say what went wrong each in its own words.
namespace ondrel::state
{
enum class StateFileRead
{
    loaded,
    missing,    // no file of that name (or a folder)
    notPlain,   // a pipe or a device: it might never end
    unreadable, // cannot be opened
    tooLarge,   // beyond largestFileBytes: no state of ours
    refused,    // read, but the restore did not take it
};

/** Restores the bytes of a saved state and says whether it took them; a refused block
    changes nothing. */
using Restore = std::function<bool (const void* data, int sizeInBytes)>;

/** Reads `file`, a plain file of at most largestFileBytes, and hands its bytes to
    `restore` (the processor's own, so a file is accepted exactly when a host's restore
    would take it). Message thread. */
StateFileRead loadStateFile (const juce::File& file, const Restore& restore);
} // namespace ondrel::state
