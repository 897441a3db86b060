// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/LayerCache.h"

#include <cmath>

void LayerCache::draw (juce::Graphics& g, juce::Rectangle<int> area, bool opaque,
                       const std::function<void (juce::Graphics&)>& paintLayer,
                       const juce::RectangleList<int>& leaveOut)
{
    // Device pixels per unit of g: the display scale times any scaling of the component.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = (int)std::ceil ((float)area.getWidth() * scale);
    const auto height = (int)std::ceil ((float)area.getHeight() * scale);
    if (width <= 0 || height <= 0)
        return;

    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;
    if (picture.isNull() || picture.getWidth() != width || picture.getHeight() != height ||
        picture.getFormat() != format)
    {
        picture = juce::Image (format, width, height, true);
        current = false;
    }

    if (!current || scale != pictureScale || area != pictureArea)
    {
        if (!opaque)
            picture.clear (picture.getBounds());

        juce::Graphics layer (picture);
        layer.addTransform (juce::AffineTransform::translation (-area.getPosition().toFloat()).scaled (scale));
        paintLayer (layer);

        pictureArea = area;
        pictureScale = scale;
        current = true;
    }

    // Only the part of the picture the clip lets through: the renderer clips a drawn picture
    // row by row over its whole height, which costs more than the copy for a small area.
    const auto visible = g.getClipBounds().getIntersection (area);
    if (visible.isEmpty())
        return;
    const auto source = (visible - area.getPosition())
                            .toFloat()
                            .transformedBy (juce::AffineTransform::scale (scale))
                            .getSmallestIntegerContainer()
                            .getIntersection (picture.getBounds());

    // Scaled back by exactly the device scale, the picture lands one pixel on one pixel: the
    // renderer copies it rather than resampling. Strip by strip, skipping the strips the clip
    // misses: the renderer clips a drawn picture against the whole clip over the picture's
    // rectangle, and a tick's scattered areas (the lamp and the meter, say) have a bounding box
    // many times their size.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    if (!leaveOut.isEmpty())
    {
        // Left out in device pixels; at a power-of-two scale the way there and back is exact.
        g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        for (const auto& r : leaveOut)
            g.excludeClipRegion (r);
        g.addTransform (juce::AffineTransform::scale (scale));
    }
    const auto toContext = juce::AffineTransform::scale (1.0f / scale).translated (area.getPosition().toFloat());
    for (auto top = source.getY(); top < source.getBottom(); top += stripRows)
    {
        const auto strip = source.withTop (top).withHeight (juce::jmin (stripRows, source.getBottom() - top));
        if (!g.clipRegionIntersects (strip.toFloat().transformedBy (toContext).getSmallestIntegerContainer()))
            continue;
        g.drawImageTransformed (picture.getClippedImage (strip),
                                juce::AffineTransform::translation (strip.getPosition().toFloat())
                                    .scaled (1.0f / scale)
                                    .translated (area.getPosition().toFloat()));
    }
}
