// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/ParameterStore.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace juce
{
class AudioProcessorValueTreeState;
} // namespace juce

// The plug-in's saved state: the parameter tree as single-line XML in the framework's
// tagged binary block ("VC2!", length, text, zero byte). This room decides what a block
// means, with one reader; whoever holds the parameters (the framework's tree through the
// adapter, or the parameter store) applies what it gives.
namespace ondrel::state
{
/** Largest saved-state file read: states are a few kilobytes, a file far beyond is none. */
inline constexpr juce::int64 largestFileBytes = 16 * 1024 * 1024;

/** The root element's name: one PARAM child (id, value) per parameter, and whatever else
    a state brought, kept. */
inline constexpr const char* rootTypeName = "OndrelChorus";

/** The tree a block holds, root renamed to ours and every value of ours that is not a
    number made 0; an invalid tree when the block is not ours or damaged. Any thread. */
juce::ValueTree read (const void* data, int sizeInBytes);

/** Replaces `dest` with the block for `tree` (a root of rootTypeName with the values to
    save). Numbers are written the same whatever the locale; a tree whose block would not
    read back is saved with its parameters alone. Any thread. */
void write (juce::ValueTree tree, juce::MemoryBlock& dest);

/** The tree of an XML text of ours or anyone's, read by the same strict reader as a saved
    state: elements and attributes only, within a state's limits on size and nesting. An
    invalid tree when the text is damaged or goes beyond them. Any thread. */
juce::ValueTree readTree (const char* text, int length);

/** The saved state of a parameter store, for hosts that are not the framework: the tree
    the framework's parameter tree would hold for the same values (the elements a restore
    kept, each parameter's value written as the framework writes it), so a save through
    the store gives the bytes a save through the adapter gives. Restores and saves on one
    thread at a time (not the audio thread); the store's values may move meanwhile. */
class StoreState
{
public:
    /** The tree of a fresh parameter store. */
    StoreState();

    /** Restores `store` from a block and returns true, applying it exactly as the adapter
        applies it to the framework's tree; a block that is not ours, or damaged, changes
        nothing and gives false. */
    bool restore (params::ParameterStore& store, const void* data, int sizeInBytes);

    /** Replaces `dest` with the block for the store's values. */
    void save (params::ParameterStore& store, juce::MemoryBlock& dest);

    /** A copy of the tree with the store's values, as the framework's copyState gives it:
        for a host that sets some values of its own before writing the block. */
    juce::ValueTree copyState (params::ParameterStore& store);

    /** Back to a fresh store's tree (with store.reset()). */
    void reset();

private:
    juce::ValueTree tree;
    // The element holding each parameter's value, in table order.
    std::array<juce::ValueTree, params::numParameters> bound;

    void flush (params::ParameterStore& store);
};

// The framework's parameter tree, for the adapter (these live with it, in ondrel_ui).

/** Replaces `dest` with the block for the tree's current values. Message thread. */
void save (juce::AudioProcessorValueTreeState& apvts, juce::MemoryBlock& dest);

/** The same for a copy of the tree (apvts.copyState()) whose values the caller has set:
    hosts that hold the values elsewhere save them without touching the live tree. Any
    thread. */
void save (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree tree, juce::MemoryBlock& dest);

/** Restores from a block and returns true; a block that is not ours, or damaged, changes
    nothing and gives false. Message thread. */
bool restore (juce::AudioProcessorValueTreeState& apvts, const void* data, int sizeInBytes);
} // namespace ondrel::state
