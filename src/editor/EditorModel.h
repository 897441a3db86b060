// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/ChorusEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class OndrelChorusProcessor;

namespace ondrel
{
/** All the window works on: the parameter tree it edits, the values the running signal
    path publishes, the programs it chooses and the count of whole-setting replacements.
    The window needs nothing else of whoever holds the parameters, so a window apart from
    the signal path (the LV2's) can hold them without running one.

    A small value: it refers to what it names, and each of those must outlive every copy.
    Message thread, except where a member says otherwise. */
struct EditorModel
{
    /** The parameters in host order. Every control changes them through this tree, so
        its processor hears (and passes on to the host) every change and gesture. */
    juce::AudioProcessorValueTreeState& tree;
    /** What the running signal path publishes for the window (written on the audio
        thread, read here); values at rest where nothing runs. */
    const PublishedValues& published;
    /** How many times the whole setting has been replaced: a restored state or a program
        chosen. Any thread. */
    std::function<unsigned int()> settingReplacements;

    /** Whoever holds the parameters, as the framework's windows and hosts know it. */
    juce::AudioProcessor& processor() const noexcept { return tree.processor; }

    /** Chooses program (factory preset) `index` as a host's program menu does, so the host's
        display of the program follows. */
    void chooseProgram (int index) const { tree.processor.setCurrentProgram (index); }

    /** The window of the plug-in itself (its framework formats, the tools and tests): its
        own tree, its engine's published values and its replacements. */
    static EditorModel of (OndrelChorusProcessor& processor);
};
} // namespace ondrel
