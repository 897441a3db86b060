// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/Voicings.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Colours that belong to this product rather than to the shared look. */
namespace OndrelColours
{
/** One colour per band, in band order LOW, BODY, MIDS, AIR (ARGB): knobs, the band
    display, the Bloom meter and the range texts all use the same four. */
inline constexpr std::array<juce::uint32, (size_t)ondrel::numBands> band{0xffa49bd6, 0xff86a6de, 0xff7cc6cf,
                                                                         0xffc9e1ea};
} // namespace OndrelColours
