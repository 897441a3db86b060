// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <iosfwd>

namespace ondrel::render
{
/** Inputs at least this long get a progress bar (on a terminal). */
inline constexpr double progressAfterSeconds = 5.0;

/** Called after every block with the samples written so far, the total and the rate. */
using Progress = std::function<void (juce::int64 done, juce::int64 total, double sampleRate)>;

/** Draws `[#####.....]  42%  3.1 / 7.4 s` on one line of a terminal for renders of at
    least progressAfterSeconds, and erases it at the end. Message thread. */
class ProgressBar
{
public:
    ProgressBar (std::ostream& streamToUse, bool isTerminal);
    ~ProgressBar();

    void update (juce::int64 done, juce::int64 total, double sampleRate);

private:
    static constexpr int barWidth = 40;
    std::ostream& stream;
    bool terminal;
    bool drawn = false;
    int lastPercent = -1;
    int lineWidth = 0;
};
} // namespace ondrel::render
