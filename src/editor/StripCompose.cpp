// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/StripCompose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ONDREL_COMPOSE_SSE2 1
#endif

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

#if ONDREL_COMPOSE_SSE2
    // Four pixels at a time where both formats keep the channels in the same bytes (as they do
    // wherever the renderer stores BGR): an opaque pixel read as four bytes then lines up with
    // the transparent one's, its fourth byte (the next pixel's first) ignored.
    constexpr bool sameChannelBytes = rgbR == overR && rgbG == overG && rgbB == overB && overA == 3;
    constexpr int pixelsPerStep = 4;

    inline juce::uint32 load4 (const juce::uint8* p) noexcept
    {
        juce::uint32 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    inline void store4 (juce::uint8* p, juce::uint32 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

    /** The row's pixels but the last few; returns how many it did. Every four-byte read and
        write stays within the row: a step's last pixel is never the row's. */
    int blendRowFour (const juce::uint8* beneath, const juce::uint8* top, juce::uint8* out, int width) noexcept
    {
        const auto zero = _mm_setzero_si128();
        const auto full = _mm_set1_epi16 (256);
        int i = 0;
        for (; i + pixelsPerStep < width; i += pixelsPerStep)
        {
            const auto t = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (top + argbBytes * i));
            const auto* b = beneath + rgbBytes * i;
            const auto under =
                _mm_set_epi32 ((int)load4 (b + 9), (int)load4 (b + 6), (int)load4 (b + 3), (int)load4 (b));

            // 16-bit lanes: two pixels to a register, each pixel's alpha over its four lanes.
            const auto tLo = _mm_unpacklo_epi8 (t, zero), tHi = _mm_unpackhi_epi8 (t, zero);
            const auto uLo = _mm_unpacklo_epi8 (under, zero), uHi = _mm_unpackhi_epi8 (under, zero);
            constexpr int alphaLanes = _MM_SHUFFLE (3, 3, 3, 3);
            const auto aLo = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (tLo, alphaLanes), alphaLanes);
            const auto aHi = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (tHi, alphaLanes), alphaLanes);
            // beneath * (256 - alpha) fits 16 bits (255 * 256); the sum stays below 511, and
            // packing with unsigned saturation is the renderer's clamp at 255.
            const auto rLo = _mm_add_epi16 (tLo, _mm_srli_epi16 (_mm_mullo_epi16 (uLo, _mm_sub_epi16 (full, aLo)), 8));
            const auto rHi = _mm_add_epi16 (tHi, _mm_srli_epi16 (_mm_mullo_epi16 (uHi, _mm_sub_epi16 (full, aHi)), 8));
            const auto result = _mm_packus_epi16 (rLo, rHi);

            // Each pixel's fourth byte lands on the next pixel's first, written right after.
            auto* o = out + rgbBytes * i;
            store4 (o, (juce::uint32)_mm_cvtsi128_si32 (result));
            store4 (o + 3, (juce::uint32)_mm_cvtsi128_si32 (_mm_srli_si128 (result, 4)));
            store4 (o + 6, (juce::uint32)_mm_cvtsi128_si32 (_mm_srli_si128 (result, 8)));
            store4 (o + 9, (juce::uint32)_mm_cvtsi128_si32 (_mm_srli_si128 (result, 12)));
        }
        return i;
    }
#endif

    /** One row: four pixels at a time where SSE2 is there, the rest one by one. */
    void blendRow (const juce::uint8* __restrict beneath, const juce::uint8* __restrict top,
                   juce::uint8* __restrict out, int width) noexcept
    {
        int i = 0;
#if ONDREL_COMPOSE_SSE2
        if constexpr (sameChannelBytes)
            i = blendRowFour (beneath, top, out, width);
#endif
        for (; i < width; ++i)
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
