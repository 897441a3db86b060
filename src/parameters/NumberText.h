// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

// Number texts that read the same in every process: a point as the decimal separator and
// no digit grouping, whatever C or C++ locale the host has installed. The framework's
// double-to-text conversion formats through a stream carrying the global C++ locale, so
// a host that installs a comma-decimal locale would change our value texts and saved
// state. Reading numbers back needs nothing of ours: the framework's text-to-number
// conversion always reads a point, in the C locale. Pure; any thread.
namespace ondrel::text
{
/** Fixed notation with `decimals` digits after the point: fixed (0.5, 2) is "0.50". */
juce::String fixed (double value, int decimals);

/** At most `significant` significant digits, in fixed or exponent form as the value
    needs, trailing zeros dropped: "48000", "0.05", "1e+06". */
juce::String general (double value, int significant = 6);

/** The saved state's number text: "200.0", "-24.0", "0.800000011920929", "1.5e6". The
    framework's own conversion of a stored double to text, digit for digit: sixteen
    significant digits, so a float reads back exactly, a double not always. */
juce::String exact (double value);
} // namespace ondrel::text
