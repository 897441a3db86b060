// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/ParameterStore.h"
#include "processor/OndrelChorusProcessor.h"
#include "render/CommandLine.h"
#include "state/SavedState.h"

#include <juce_graphics/juce_graphics.h>

// The plug-in window as a picture, without a display: the one part of the tool that needs
// the window's code.
namespace ondrel::render
{
/** The plug-in window on `processor` as it opens with the processor's current settings, at
    `sizePercent` of 996 × 570 (a size the user can give it, 75 to 200) and, when `menuOpen`,
    with its preset menu open, drawn offscreen as a display with that scale shows it,
    (996 × size × scale) × (570 × size × scale) pixels rounded to whole pixels (no display
    needed). It neither reads nor writes the user's window settings. Its version tag stays a plain label:
    the update check is held switched off first, which works as long as nothing else in
    the process has started it. Message thread. */
juce::Image drawEditor (OndrelChorusProcessor& processor, float scale = 1.0f, int sizePercent = 100,
                        bool menuOpen = false);

/** drawEditor's picture as a .png file `destination`, written for `target` (which names it
    in messages). Message thread. */
juce::Result writeEditorPng (OndrelChorusProcessor& processor, const juce::File& destination, const juce::File& target,
                             float scale, int sizePercent, bool menuOpen);

/** writeEditorPng for the command line: the window on a processor made for the picture
    alone, holding the store's values and the rest of its saved state `saved`, drawn as
    `options` asks (--editor-scale, --editor-size, --editor-menu) into `destination` for
    options.editorPng. Message thread. */
juce::Result writeEditorPng (params::ParameterStore& store, state::StoreState& saved, const Options& options,
                             const juce::File& destination);
} // namespace ondrel::render
