// SPDX-License-Identifier: GPL-3.0-or-later
// The cached picture of a layer against the layer drawn straight: through a clip of
// scattered areas, as a window repaints the places a tick changed, at the display scales
// whose device pixels land whole on the layer's.
#include "editor/LayerCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
/** A layer with something different on every row and column: a diagonal gradient and two
    anti-aliased shapes, transparent between them when it is not opaque. */
void paintLayer (juce::Graphics& g, juce::Rectangle<int> area, bool opaque)
{
    const auto r = area.toFloat();
    if (opaque)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), r.getX(), r.getY(),
                                                 juce::Colour (0xffd0a060), r.getRight(), r.getBottom(), false));
        g.fillRect (r);
    }
    g.setColour (juce::Colour (0xc080e0ff));
    g.fillEllipse (r.reduced (r.getWidth() * 0.2f, r.getHeight() * 0.1f));
    g.setColour (juce::Colour (0x90ff4020));
    g.drawLine (r.getX(), r.getBottom(), r.getRight(), r.getY(), 2.5f);
}

struct Case
{
    const char* what;
    float scale;
    bool opaque;
};

TEST (LayerCache, ThePictureThroughAScatteredClipIsTheLayerDrawnStraight)
{
    juce::ScopedJuceInitialiser_GUI gui;

    const juce::Rectangle<int> area{30, 20, 300, 200};
    const juce::Rectangle<int> window{0, 0, 360, 240};
    // Far apart, as the lamp and a wave are, partly outside the layer, one a single row.
    juce::RectangleList<int> dirty;
    dirty.add ({40, 25, 30, 30});
    dirty.add ({250, 150, 70, 40});
    dirty.add ({0, 100, 360, 1});
    dirty.add ({100, 190, 40, 60});

    constexpr Case cases[]{
        {"opaque at 1", 1.0f, true},       {"opaque at 2", 2.0f, true},       {"opaque at 1.5", 1.5f, true},
        {"transparent at 1", 1.0f, false}, {"transparent at 2", 2.0f, false},
    };
    for (const auto& c : cases)
    {
        const auto paint = [&] (bool cached, LayerCache& cache)
        {
            juce::Image image (juce::Image::RGB, juce::roundToInt ((float)window.getWidth() * c.scale),
                               juce::roundToInt ((float)window.getHeight() * c.scale), true);
            {
                juce::Graphics whole (image);
                whole.fillAll (juce::Colour (0xff102010));
            }
            juce::RectangleList<int> device;
            for (const auto& r : dirty)
                device.add (
                    r.toFloat().transformedBy (juce::AffineTransform::scale (c.scale)).getSmallestIntegerContainer());
            juce::LowLevelGraphicsSoftwareRenderer context (image, {}, device);
            context.addTransform (juce::AffineTransform::scale (c.scale));
            juce::Graphics g (context);
            if (cached)
                cache.draw (g, area, c.opaque, [&] (juce::Graphics& layer) { paintLayer (layer, area, c.opaque); });
            else
                paintLayer (g, area, c.opaque);
            return image;
        };

        LayerCache cache;
        const auto straight = paint (false, cache);
        // Twice: once painting the picture, once from it.
        for (int round = 0; round < 2; ++round)
        {
            const auto cached = paint (true, cache);
            int differing = 0, worst = 0;
            for (int y = 0; y < straight.getHeight(); ++y)
                for (int x = 0; x < straight.getWidth(); ++x)
                {
                    const auto a = straight.getPixelAt (x, y);
                    const auto b = cached.getPixelAt (x, y);
                    const auto d =
                        std::max ({std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                   std::abs (a.getBlue() - b.getBlue())});
                    differing += d > 0 ? 1 : 0;
                    worst = std::max (worst, d);
                }
            // An opaque picture lands pixel for pixel; a transparent one is blended once more
            // than the straight shapes are, within a level or two.
            if (c.opaque)
                EXPECT_EQ (differing, 0) << c.what << ", round " << round;
            else
                EXPECT_LE (worst, 2) << c.what << ", round " << round;
        }
    }
}
} // namespace
