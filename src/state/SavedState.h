// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's saved state: the parameter tree as single-line XML in the framework's
// tagged binary block ("VC2!", length, text, zero byte).
namespace ondrel::state
{
/** Largest saved-state file read: states are a few kilobytes, a file far beyond is none. */
inline constexpr juce::int64 largestFileBytes = 16 * 1024 * 1024;

/** Replaces `dest` with the block for the tree's current values. Message thread. */
void save (juce::AudioProcessorValueTreeState& apvts, juce::MemoryBlock& dest);

/** The same for a copy of the tree (apvts.copyState()) whose values the caller has set:
    hosts that hold the values elsewhere save them without touching the live tree. Any
    thread. */
void save (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree tree, juce::MemoryBlock& dest);

/** Restores from a block and returns true; a block that is not ours, or damaged, changes
    nothing and gives false. Message thread. */
bool restore (juce::AudioProcessorValueTreeState& apvts, const void* data, int sizeInBytes);

/** The tree of an XML text of ours or anyone's, read by the same strict reader as a saved
    state: elements and attributes only, within a state's limits on size and nesting. An
    invalid tree when the text is damaged or goes beyond them. Any thread. */
juce::ValueTree readTree (const char* text, int length);
} // namespace ondrel::state
