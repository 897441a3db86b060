// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/ParameterStore.h"
#include "render/CommandLine.h"
#include "state/SavedState.h"

#include <functional>
#include <iosfwd>

namespace ondrel::render
{
/** Draws the plug-in window for --editor-png into `destination` (options.editorPng names
    it in messages), showing the values of `store` and its saved state `saved`. The window
    is the one part of the tool that needs the GUI, so the program hands it in. */
using EditorPictureWriter = std::function<juce::Result (params::ParameterStore& store, state::StoreState& saved,
                                                        const Options& options, const juce::File& destination)>;

/** Runs a parsed command line: help, list, generate, render or state only. Returns the
    exit status; output goes to `out`, and an error is one line on `err`. Without
    `drawEditor`, --editor-png fails. Message thread. */
int execute (const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal = false,
             const EditorPictureWriter& drawEditor = {});
} // namespace ondrel::render
