// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ondrel::render
{
inline constexpr double testSignalSampleRate = 48000.0;

/** A dry signal that shows what a chorus does: a plucked, band-limited sawtooth
    arpeggio over four chords, mono, peaking at -6 dBFS. The same every time. */
juce::AudioBuffer<float> pluckedArpeggio (double seconds, double sampleRate = testSignalSampleRate);
} // namespace ondrel::render
