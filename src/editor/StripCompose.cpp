// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/StripCompose.h"

#include <algorithm>
#include <cmath>

namespace ondrel::compose
{
namespace
{
    // Where each channel sits in a pixel of either format, as the renderer stores them on this
    // platform.
    constexpr int overA = juce::PixelARGB::indexA;
    constexpr int overR = juce::PixelARGB::indexR;
    constexpr int overG = juce::PixelARGB::indexG;
    constexpr int overB = juce::PixelARGB::indexB;
    constexpr int rgbR = juce::PixelRGB::indexR;
    constexpr int rgbG = juce::PixelRGB::indexG;
    constexpr int rgbB = juce::PixelRGB::indexB;
    constexpr int argbBytes = 4;
    constexpr int rgbBytes = 3;

    /** One channel: the renderer's premultiplied "over", clamped as it clamps. */
    inline juce::uint8 over (juce::uint32 top, juce::uint32 beneath, juce::uint32 keep) noexcept
    {
        return (juce::uint8)std::min (top + ((beneath * keep) >> 8), 255u);
    }

    /** One row; plain byte arithmetic on independent pixels, which the compiler vectorises. */
    void blendRow (const juce::uint8* __restrict beneath, const juce::uint8* __restrict top,
                   juce::uint8* __restrict out, int width) noexcept
    {
        for (int i = 0; i < width; ++i)
        {
            const auto* t = top + argbBytes * i;
            const auto* b = beneath + rgbBytes * i;
            auto* o = out + rgbBytes * i;
            const auto keep = 256u - t[overA];
            o[rgbR] = over (t[overR], b[rgbR], keep);
            o[rgbG] = over (t[overG], b[rgbG], keep);
            o[rgbB] = over (t[overB], b[rgbB], keep);
        }
    }
} // namespace

bool isExact (juce::Graphics& g)
{
    auto& context = g.getInternalContext();
    if (dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context) == nullptr)
        return false;
    const auto scale = context.getPhysicalPixelScaleFactor();
    constexpr float largestScale = 8.0f;
    for (auto whole = 1.0f; whole <= largestScale; whole *= 2.0f)
        if (scale == whole)
            return true;
    return false;
}

void blendRows (const juce::Image::BitmapData& under, juce::Point<int> underAt, const juce::Image::BitmapData& over,
                juce::Point<int> overAt, const juce::Image::BitmapData& out, int width, int height) noexcept
{
    jassert (under.pixelFormat == juce::Image::RGB && under.pixelStride == rgbBytes);
    jassert (over.pixelFormat == juce::Image::ARGB && over.pixelStride == argbBytes);
    jassert (out.pixelFormat == juce::Image::RGB && out.pixelStride == rgbBytes);
    for (int y = 0; y < height; ++y)
        blendRow (under.getPixelPointer (underAt.x, underAt.y + y), over.getPixelPointer (overAt.x, overAt.y + y),
                  out.getLinePointer (y), width);
}

void drawComposed (juce::Graphics& g, const juce::Image& under, const juce::Image& over, juce::Point<int> overAt,
                   juce::Rectangle<int> area, juce::Image& scratch)
{
    jassert (under.getBounds().contains (area) && (over.getBounds() + overAt).contains (area));
    if (area.isEmpty())
        return;
    if (scratch.isNull() || scratch.getWidth() < area.getWidth() || scratch.getHeight() < area.getHeight())
        scratch = juce::Image (juce::Image::RGB, std::max (area.getWidth(), scratch.getWidth()),
                               std::max (area.getHeight(), scratch.getHeight()), false);

    const auto strip = scratch.getClippedImage (area.withZeroOrigin());
    {
        const juce::Image::BitmapData beneath (under, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData top (over, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (strip, juce::Image::BitmapData::writeOnly);
        blendRows (beneath, area.getPosition(), top, area.getPosition() - overAt, out, area.getWidth(),
                   area.getHeight());
    }

    // In device pixels, where the strip lands one pixel on one pixel: the renderer copies it.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.setOpacity (1.0f);
    g.drawImageAt (strip, area.getX(), area.getY());
}
} // namespace ondrel::compose
