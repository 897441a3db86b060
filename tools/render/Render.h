// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/OndrelChorusProcessor.h"
#include "render/CommandLine.h"

#include <functional>
#include <iosfwd>

namespace ondrel::render
{
/** Inputs at least this long get a progress bar (on a terminal). */
inline constexpr double progressAfterSeconds = 5.0;

/** Called after every block with the samples written so far, the total and the rate. */
using Progress = std::function<void (juce::int64 done, juce::int64 total, double sampleRate)>;

/** Loads a saved-state file into the processor through the plug-in's own restore. Fails
    when the file cannot be read or is not a state the plug-in accepts: the plug-in
    ignores such a block silently, which a command line must not. Message thread. */
juce::Result loadState (OndrelChorusProcessor& processor, const juce::File& file);

/** The plug-in window on `processor` as it opens with the processor's current settings, at
    `sizePercent` of 996 × 570 (a size the user can give it, 75 to 200) and, when `menuOpen`,
    with its preset menu open, drawn offscreen as a display with that scale shows it,
    (996 × size × scale) × (570 × size × scale) pixels rounded to whole pixels (no display
    needed). It neither reads nor writes the user's window settings. Its version tag stays a plain label:
    the update check is held switched off first, which works as long as nothing else in
    the process has started it. Message thread. */
juce::Image drawEditor (OndrelChorusProcessor& processor, float scale = 1.0f, int sizePercent = 100,
                        bool menuOpen = false);

/** What a render did that its user should hear about: samples beyond full scale, timed
    events that fall after the end, an input without samples. */
struct RenderReport
{
    juce::int64 samplesBeyondFullScale = 0; // over all channels: |x| above 1
    juce::int64 totalSamples = 0;           // over all channels
    float peak = 0.0f;                      // largest finite |x| written
    juce::int64 samplesNotFinite = 0;       // over all channels: NaN or infinite
    juce::StringArray warnings;             // one line each, said after a successful render
};

/** Renders `options.input` through the processor, as a host would in blocks of
    `options.blockSize`, into `destination` in the format `options.output` asks for.
    Errors name `options.output`, so `destination` can be a temporary file. */
juce::Result renderAudio (OndrelChorusProcessor& processor, const Options& options, const juce::File& destination,
                          const Progress& progress = {}, RenderReport* report = nullptr);

/** Fails with a one-line message when an output (OUTPUT, --save-state, --editor-png) is
    one of the inputs (INPUT, --state) by any path, hard and symbolic links included, or
    when two outputs name the same file. */
juce::Result checkOutputsAreNotInputs (const Options& options);

/** Runs a parsed command line: help, list, generate, render or state only. Returns the
    exit status; output goes to `out`, and an error is one line on `err`. Message thread. */
int execute (const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal = false);
} // namespace ondrel::render
