// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace ondrel
{
/** Where things sit on the band display for a given component size: the plot between a
    header on top and a frequency scale at the bottom, the logarithmic 20 Hz to 20 kHz axis
    across it, and the hit tests for dividers and band columns.

    Plain arithmetic on floats, no state beyond the size; any thread. */
struct BandDisplayGeometry
{
    static constexpr float sideMargin = 8.0f;    // the plot starts this far in from either side
    static constexpr float headerHeight = 38.0f; // band names and rates above the plot
    static constexpr float scaleHeight = 20.0f;  // frequency labels below the floor
    static constexpr float lowestHz = 20.0f;
    static constexpr float axisRatio = 1000.0f;       // 20 Hz to 20 kHz
    static constexpr float logAxisRatio = 6.9077554f; // ln 1000

    // One full amount spans this fraction of the plot height, both for dragging and for the
    // wave's baseline, so the wave follows the pointer.
    static constexpr float amountTravel = 0.68f;

    // A divider is grabbed within this many pixels (strictly closer).
    static constexpr float grabDistance = 8.0f;

    static constexpr int numDividers = 3;
    static constexpr int numBoundaries = numDividers + 2;

    /** X of the left plot edge, the three dividers and the right plot edge. */
    using Boundaries = std::array<float, numBoundaries>;

    BandDisplayGeometry (float width, float height)
        : plotWidth (std::max (width - 2.0f * sideMargin, 0.0f)),
          plotHeight (std::max (std::max (std::max (height, 0.0f) - headerHeight, 0.0f) - scaleHeight, 0.0f))
    {
    }

    float plotWidth;
    float plotHeight;

    float plotLeft() const noexcept { return sideMargin; }
    float plotRight() const noexcept { return sideMargin + plotWidth; }
    float plotTop() const noexcept { return headerHeight; }
    float floorY() const noexcept { return headerHeight + plotHeight; }

    /** Vertical drag in pixels that moves an amount across its whole range. */
    float pixelsPerAmount() const noexcept { return amountTravel * plotHeight; }

    /** Whether the axis has any width; without it no x maps to a frequency. */
    bool hasAxis() const noexcept { return plotWidth > 0.0f; }

    float xForHz (float hz) const noexcept { return sideMargin + plotWidth * std::log (hz / lowestHz) / logAxisRatio; }

    /** The frequency under x: 20 Hz left of the plot, 20 kHz right of it. Only meaningful
        when `hasAxis()`. */
    float hzAtX (float x) const noexcept
    {
        const auto t = (x - sideMargin) / plotWidth;
        if (!(t >= 0.0f)) // also catches a NaN from a zero-width plot
            return lowestHz;
        return lowestHz * std::pow (axisRatio, std::min (t, 1.0f));
    }

    Boundaries boundaries (const std::array<float, numDividers>& splitsHz) const noexcept
    {
        return {plotLeft(), xForHz (splitsHz[0]), xForHz (splitsHz[1]), xForHz (splitsHz[2]), plotRight()};
    }

    /** The divider nearest to x within the grab distance, or -1; the lower index wins a tie.
        The height does not matter: a divider can be grabbed anywhere. */
    static int dividerAt (float x, const Boundaries& b) noexcept
    {
        int best = -1;
        auto bestDistance = grabDistance;
        for (int k = 0; k < numDividers; ++k)
        {
            const auto d = std::abs (x - b[(size_t)k + 1]);
            if (d < bestDistance)
            {
                best = k;
                bestDistance = d;
            }
        }
        return best;
    }

    /** The band column under p (header and plot, not the scale strip), or -1. A point
        exactly on a divider belongs to the band on its left. */
    int bandAt (juce::Point<float> p, const Boundaries& b) const noexcept
    {
        if (!(p.x >= plotLeft() && p.x < plotRight() && p.y >= 0.0f && p.y < floorY()))
            return -1;
        for (int k = 0; k < numDividers; ++k)
            if (p.x <= b[(size_t)k + 1])
                return k;
        return numDividers;
    }
};
} // namespace ondrel
