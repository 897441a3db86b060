// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** Laying a transparent picture over an opaque one ourselves, with the software renderer's
    own integer blend, so that a tick draws one opaque strip (a copy) where the renderer
    would copy the opaque picture and then blend the transparent one over it pixel by
    pixel. The result is the renderer's to the last bit: a channel becomes
    min (over + ((under * (256 - over's alpha)) >> 8), 255), over premultiplied.

    Message thread only (it draws), except `blendRows`, which any thread may call. */
namespace ondrel::compose
{
/** Whether pictures drawn through g one device pixel on one device pixel can be composed
    here: g draws with the software renderer, and its device scale is a whole power of two,
    so device-pixel rectangles are exact in g's coordinates and back. Elsewhere (other
    renderers, scales such as 1.5 whose clip edges cover pixels partly) the renderer keeps
    drawing the pictures itself. */
bool isExact (juce::Graphics& g);

/** Writes `width` by `height` pixels of `out` (RGB) from its top-left: `over` (ARGB,
    premultiplied) from `overAt` blended onto `under` (RGB) from `underAt`. All three must
    hold the rectangle. */
void blendRows (const juce::Image::BitmapData& under, juce::Point<int> underAt, const juce::Image::BitmapData& over,
                juce::Point<int> overAt, const juce::Image::BitmapData& out, int width, int height) noexcept;

/** Draws `area` (g's device pixels) as the renderer would draw `under` (RGB, its top-left
    at g's device origin) and then `over` (ARGB) with its top-left at `overAt`: one opaque
    picture, composed into `scratch` (grown as needed, kept for the next call). `area` must
    lie within both pictures; g must pass `isExact`. Pixels outside g's clip stay as they
    were. */
void drawComposed (juce::Graphics& g, const juce::Image& under, const juce::Image& over, juce::Point<int> overAt,
                   juce::Rectangle<int> area, juce::Image& scratch);
} // namespace ondrel::compose
