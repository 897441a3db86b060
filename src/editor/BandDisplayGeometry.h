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
    across it, the hit tests for dividers and band columns, what a drag of either sets, and
    where a band's wave rests.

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

    // Neighbouring splits stay at least this factor apart while dragging.
    static constexpr float minSplitRatio = 1.5f;

    // A wave at an amount of 0 still sits this far above the floor.
    static constexpr float waveLift = 4.0f;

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

    /** Whether the plot has any height; without it a vertical drag has no travel to map. */
    bool hasTravel() const noexcept { return pixelsPerAmount() > 0.0f; }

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

    /** The frequency divider k moves to when dragged to x: the one under x, kept at least
        minSplitRatio from its neighbours' `splitsHz`, then inside its own range (the last
        limit wins a conflict). Only meaningful when `hasAxis()`. */
    float draggedSplitHz (int k, float x, const std::array<float, numDividers>& splitsHz, float rangeStart,
                          float rangeEnd) const noexcept
    {
        auto f = hzAtX (x);
        if (k > 0)
            f = std::max (f, minSplitRatio * splitsHz[(size_t)k - 1]);
        if (k < numDividers - 1)
            f = std::min (f, splitsHz[(size_t)k + 1] / minSplitRatio);
        return juce::jlimit (rangeStart, rangeEnd, f);
    }

    /** The amount (0 to 1) a band dragged `dy` pixels down from `startAmount` gets. Only
        meaningful when `hasTravel()`. */
    float draggedAmount (float startAmount, float dy) const noexcept
    {
        return juce::jlimit (0.0f, 1.0f, startAmount - dy / pixelsPerAmount());
    }

    /** The height a band's wave rests at for its amount: the travel of a drag, so the
        wave follows the pointer. */
    float waveBaseline (float amount) const noexcept { return floorY() - waveLift - pixelsPerAmount() * amount; }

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

/** Where a band's moving lines lie and everything that moves them: what a tick compares to
    find what moved, and what the lines are painted from. Any thread. */
struct BandWave
{
    // How big the swing is: Bloom holds a band back to a share of it, a small amount to a
    // part of it, and depth and the band's voicing make it wider.
    static constexpr float bloomFloor = 0.35f;       // amplitude share that Bloom cannot take away
    static constexpr float bloomShare = 0.65f;       // and the share that follows the Bloom level
    static constexpr float amountToFullSwing = 2.5f; // the swing is full from an amount of 0.4 up
    static constexpr float swingBase = 2.0f;         // pixels of swing at depth 0
    static constexpr float swingPerDepth = 13.0f;    // further pixels at full depth for a 2.2 ms voicing
    static constexpr float referenceDepthMs = 2.2f;
    // How far lush moves the voice lines off the main wave, at an amount of 1.
    static constexpr float lushOffset = 7.0f;

    float x0 = 0.0f, x1 = 0.0f; // the column
    float amount = 0.0f, y0 = 0.0f, amplitude = 0.0f, lush = 0.0f, phase = 0.0f;

    /** The swing in pixels of a band at `amount`, held to `bloomLevel` by Bloom, at the
        depth knob's `depth` for a voicing of `depthMs`. */
    static float swing (float amount, float bloomLevel, float depth, float depthMs) noexcept
    {
        return (bloomFloor + bloomShare * bloomLevel) * std::min (amountToFullSwing * amount, 1.0f) *
               (swingBase + swingPerDepth * depth * depthMs / referenceDepthMs);
    }

    bool operator== (const BandWave& other) const noexcept
    {
        return x0 == other.x0 && x1 == other.x1 && amount == other.amount && y0 == other.y0 &&
               amplitude == other.amplitude && lush == other.lush && phase == other.phase;
    }

    /** The pixels the lines can touch: the column, the rows of the swing. */
    juce::Rectangle<int> bounds (const BandDisplayGeometry& geo) const
    {
        // The swing, the voice lines' lush shift and the thicker line's half width (0.8), up to
        // whole pixels.
        constexpr float strokeMargin = 1.0f;
        const auto reach = amplitude + lushOffset * lush * amount + strokeMargin;
        const auto left = juce::roundToInt (x0);
        const auto top = std::max ((int)std::floor (y0 - reach), juce::roundToInt (geo.plotTop()));
        const auto bottom = std::min ((int)std::ceil (y0 + reach), juce::roundToInt (geo.floorY()));
        return {left, top, std::max (juce::roundToInt (x1 - x0), 0), std::max (bottom - top, 0)};
    }
};
} // namespace ondrel
