// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** A picture of drawing that seldom changes, kept at the resolution of the screen it is
    shown on, so that it is as sharp as the drawing itself at any display scale.

    `draw` shows the picture, painting it first when it is stale: when the owner called
    `invalidate`, or when the area or the context's device scale (a HiDPI display, a host's
    content scale, a scaled snapshot) differs from the last time. On screen the picture is
    laid down pixel for pixel, so a layer drawn through the cache looks as it does drawn
    straight into the context; an opaque layer exactly, a transparent one within a level
    or two of rounding where it is blended over what lies beneath.

    Message thread only. */
class LayerCache
{
public:
    /** The layer's content changed: the next `draw` paints it again. */
    void invalidate() noexcept { current = false; }

    /** Draws `area` of the layer (in g's coordinates) into g. `paintLayer` paints the layer
        in the same coordinates; it runs only when the picture is stale. An opaque layer
        covers every pixel of its area; a transparent one is blended over what lies beneath.
        `leaveOut`, in g's device pixels, is what the caller draws itself from the picture
        (see `currentPicture`); it is only given where g's device scale is a whole power of
        two, so that device pixels are exact in g's coordinates. */
    void draw (juce::Graphics& g, juce::Rectangle<int> area, bool opaque,
               const std::function<void (juce::Graphics&)>& paintLayer, const juce::RectangleList<int>& leaveOut = {});

    /** The picture as the last `draw` left it: one pixel for each device pixel of the area,
        from its top-left. Null before the first draw. */
    const juce::Image& currentPicture() const noexcept { return picture; }

private:
    // Device rows the picture is copied in at a time: small enough that a strip the clip
    // barely touches costs little, large enough that the strips' own cost stays small.
    static constexpr int stripRows = 16;

    juce::Image picture;
    juce::Rectangle<int> pictureArea;
    float pictureScale = 0.0f;
    bool current = false;
};
