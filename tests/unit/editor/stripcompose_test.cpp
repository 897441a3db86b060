// SPDX-License-Identifier: GPL-3.0-or-later
// A transparent picture composed over an opaque one here against the renderer drawing
// both: through a scattered clip, onto the window's formats, over every pairing of the
// values where rounding and clamping bite.
#include "editor/StripCompose.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <array>

namespace
{
// Beneath: each channel of each row one of these.
constexpr std::array<juce::uint8, 7> beneathLevels{0, 255, 1, 128, 254, 77, 200};

// On top, premultiplied: alpha, then the three channels (none above alpha).
struct Top
{
    juce::uint8 a, r, g, b;
};
constexpr std::array<Top, 10> topPixels{{
    {0, 0, 0, 0},         // nothing
    {255, 255, 255, 255}, // opaque white
    {255, 0, 0, 0},       // opaque black
    {255, 12, 200, 99},   // opaque colour
    {128, 128, 0, 64},    // half, as bright as it goes, a channel off
    {1, 1, 0, 1},         // barely there
    {254, 254, 3, 127},   // all but opaque
    {31, 17, 31, 2},      // a faint wash, as the band's body is
    {140, 140, 140, 140}, // the main line's level, saturated
    {90, 45, 60, 80},
}};

juce::Image beneathPicture (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto level = [&] (int k) { return beneathLevels[(size_t)(x + y * 3 + k) % beneathLevels.size()]; };
            reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y))
                ->setARGB (255, level (0), level (2), level (5));
        }
    return image;
}

juce::Image topPicture (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& t = topPixels[(size_t)(x + 2 * y) % topPixels.size()];
            reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))->setARGB (t.a, t.r, t.g, t.b);
        }
    return image;
}

struct Case
{
    const char* what;
    float scale;
    juce::Image::PixelFormat window;
    bool exact;
};

TEST (StripCompose, ComposedStripsAreWhatTheRendererDraws)
{
    juce::ScopedJuceInitialiser_GUI gui;

    constexpr int logicalWidth = 60, logicalHeight = 40;
    // Scattered, as a tick's rows are; one a single row, one reaching past the window.
    juce::RectangleList<int> dirty;
    dirty.add ({2, 3, 30, 9});
    dirty.add ({0, 20, 60, 1});
    dirty.add ({35, 14, 40, 30});

    constexpr Case cases[]{
        {"RGB at 1", 1.0f, juce::Image::RGB, true},    {"ARGB at 1", 1.0f, juce::Image::ARGB, true},
        {"RGB at 2", 2.0f, juce::Image::RGB, true},    {"ARGB at 2", 2.0f, juce::Image::ARGB, true},
        {"RGB at 1.5", 1.5f, juce::Image::RGB, false}, {"ARGB at 1.5", 1.5f, juce::Image::ARGB, false},
    };
    for (const auto& c : cases)
    {
        const auto width = juce::roundToInt ((float)logicalWidth * c.scale);
        const auto height = juce::roundToInt ((float)logicalHeight * c.scale);
        const auto beneath = beneathPicture (width, height);
        const auto top = topPicture (width / 2 + 3, height - 5);
        // Partly off the left edge, so the strip starts inside the top picture.
        const juce::Point<int> topAt{-3, 4};
        const auto area = (top.getBounds() + topAt).getIntersection (beneath.getBounds()).withTrimmedRight (1);

        const auto paint = [&] (bool composed)
        {
            juce::Image window (c.window, width, height, true);
            window.clear (window.getBounds(), juce::Colour (0xff336699));
            juce::RectangleList<int> device;
            for (const auto& r : dirty)
                device.add (
                    r.toFloat().transformedBy (juce::AffineTransform::scale (c.scale)).getSmallestIntegerContainer());
            juce::LowLevelGraphicsSoftwareRenderer context (window, {}, device);
            context.addTransform (juce::AffineTransform::scale (c.scale));
            juce::Graphics g (context);
            EXPECT_EQ (ondrel::compose::isExact (g), c.exact) << c.what;
            if (composed && !c.exact)
                return window;

            juce::Image scratch;
            juce::Graphics::ScopedSaveState saved (g);
            g.addTransform (juce::AffineTransform::scale (1.0f / c.scale));
            {
                juce::Graphics::ScopedSaveState beneathOnly (g);
                if (composed)
                    g.excludeClipRegion (area);
                g.drawImageAt (beneath, 0, 0);
            }
            if (composed)
            {
                ondrel::compose::drawComposed (g, beneath, top, topAt, area, scratch);
            }
            else
            {
                juce::Graphics::ScopedSaveState column (g);
                g.reduceClipRegion (area);
                g.drawImageAt (top, topAt.x, topAt.y);
            }
            return window;
        };

        if (!c.exact)
            continue;
        const auto expected = paint (false);
        const auto actual = paint (true);
        const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (e.getPixelColour (x, y) != a.getPixelColour (x, y) && ++differing <= 3)
                    ADD_FAILURE() << c.what << " at " << x << "," << y << ": "
                                  << e.getPixelColour (x, y).toDisplayString (true) << " drawn, "
                                  << a.getPixelColour (x, y).toDisplayString (true) << " composed";
        EXPECT_EQ (differing, 0) << c.what;
    }
}

TEST (StripCompose, BlendsEveryPairingAsThePixelFormatsDo)
{
    // Row by row against the renderer's own pixel arithmetic, every top value over every
    // level beneath: the formula written out is where a dropped clamp or a shift would show.
    // Rows of every length around the four pixels done at a time, the shortest done one by
    // one, from inside both pictures.
    constexpr int pictureWidth = (int)topPixels.size() * 7 + 9;
    constexpr int rows = (int)beneathLevels.size();
    const auto beneath = beneathPicture (pictureWidth, rows + 2);
    const auto top = topPicture (pictureWidth, rows + 1);
    const juce::Point<int> beneathAt{3, 2}, topAt{5, 1};
    constexpr std::array<int, 9> widths{1, 2, 3, 4, 5, 6, 8, 9, pictureWidth - 5};
    for (const auto width : widths)
    {
        juce::Image out (juce::Image::RGB, width, rows, false);
        {
            const juce::Image::BitmapData b (beneath, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData t (top, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData o (out, juce::Image::BitmapData::writeOnly);
            ondrel::compose::blendRows (b, beneathAt, t, topAt, o, width, rows);
        }
        const juce::Image::BitmapData b (beneath, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData t (top, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData o (out, juce::Image::BitmapData::readOnly);
        int differing = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto& under =
                    *reinterpret_cast<const juce::PixelRGB*> (b.getPixelPointer (x + beneathAt.x, y + beneathAt.y));
                const auto& over =
                    *reinterpret_cast<const juce::PixelARGB*> (t.getPixelPointer (x + topAt.x, y + topAt.y));
                auto viaRGB = under;
                viaRGB.blend (over);
                juce::PixelARGB viaARGB;
                viaARGB.set (under);
                viaARGB.blend (over);
                const auto got = reinterpret_cast<const juce::PixelRGB*> (o.getPixelPointer (x, y))->getNativeARGB();
                if ((got != viaRGB.getNativeARGB() || viaARGB.getAlpha() != 255 ||
                     (got & 0xffffff) != (viaARGB.getNativeARGB() & 0xffffff)) &&
                    ++differing <= 3)
                    ADD_FAILURE() << "width " << width << " at " << x << "," << y << ": " << std::hex << got << " for "
                                  << viaRGB.getNativeARGB() << " / " << viaARGB.getNativeARGB();
            }
        EXPECT_EQ (differing, 0) << "width " << width;
    }
}
} // namespace
