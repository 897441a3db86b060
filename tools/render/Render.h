// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/ParameterStore.h"
#include "render/CommandLine.h"
#include "render/Progress.h"

// The render itself: an input file through the engine in a host's blocks.
namespace ondrel::render
{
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

/** Renders `options.input` through the engine on `store`'s values, as a host would in
    blocks of `options.blockSize`, into `destination` in the format `options.output` asks
    for; timed changes move the store's values as a host's automation would. Errors name
    `options.output`, so `destination` can be a temporary file. Any thread but the audio
    thread of another user of the store. */
juce::Result renderAudio (params::ParameterStore& store, const Options& options, const juce::File& destination,
                          const Progress& progress = {}, RenderReport* report = nullptr);

/** Adds to `report` what the finished render's samples call for: a peak beyond full
    scale, samples that are not numbers. */
void addSampleWarnings (const Options& options, RenderReport& report);
} // namespace ondrel::render
