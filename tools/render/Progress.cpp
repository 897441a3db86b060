// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/Progress.h"

#include "parameters/NumberText.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace ondrel::render
{
ProgressBar::ProgressBar (std::ostream& streamToUse, bool isTerminal) : stream (streamToUse), terminal (isTerminal) {}

ProgressBar::~ProgressBar()
{
    // Spaces cover the widest line drawn, and the second return puts later output at the start of
    // the line.
    if (drawn)
        stream << '\r' << std::string ((size_t)lineWidth, ' ') << '\r' << std::flush;
}

void ProgressBar::update (juce::int64 done, juce::int64 total, double sampleRate)
{
    // Refusing a total of zero also protects the division below.
    if (!terminal || total <= 0 || (double)total < progressAfterSeconds * sampleRate)
        return;
    // Whole percents, rounded down, so calls within the same percent draw nothing.
    const int percent = (int)(100 * done / total);
    if (percent == lastPercent)
        return;
    lastPercent = percent;

    // At 42 percent this is 40 * 42 / 100 = 16 marks, leaving 24 dots.
    const int filled = barWidth * percent / 100;
    juce::String line;
    line << "[" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString (".", barWidth - filled)
         << "] " << juce::String (percent).paddedLeft (' ', 3) << "%  "
         << ondrel::text::fixed ((double)done / sampleRate, 1) << " / "
         << ondrel::text::fixed ((double)total / sampleRate, 1) << " s";
    // Keeps the widest length for the destructor to erase.
    lineWidth = std::max (lineWidth, line.length());
    stream << '\r' << line << std::flush;
    drawn = true;
}
} // namespace ondrel::render
