// SPDX-License-Identifier: GPL-3.0-or-later
#include "corvel/Look.h"

#include <BinaryData.h>

#include <array>
#include <atomic>
#include <cmath>

namespace corvel::look
{
const juce::Colour quorrelTeal{0xff6fb1bcu};

namespace
{
    std::atomic<int> creations{0};

    struct EmbeddedFace
    {
        const char* data;
        int size;
    };

    // Index = Weight.
    const std::array<EmbeddedFace, 4> embeddedFaces{{
        {BinaryData::ReadexProExtraLight_ttf, BinaryData::ReadexProExtraLight_ttfSize},
        {BinaryData::ReadexProLight_ttf, BinaryData::ReadexProLight_ttfSize},
        {BinaryData::ReadexProRegular_ttf, BinaryData::ReadexProRegular_ttfSize},
        {BinaryData::ReadexProMedium_ttf, BinaryData::ReadexProMedium_ttfSize},
    }};

    juce::Typeface::Ptr makeFace (const EmbeddedFace& embedded)
    {
        auto made = juce::Typeface::createSystemTypefaceFor (embedded.data, (size_t)embedded.size);
        ++creations;

        // A face the font engine could not read has no name; text would vanish, so use
        // the platform's sans-serif instead.
        if (made == nullptr || made->getName().isEmpty())
            made = juce::Typeface::createSystemTypefaceFor (
                juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain));

        return made;
    }

    using Faces = std::array<juce::Typeface::Ptr, 4>;

    // All four together, in weight order, so no paint ever pays for parsing a font file.
    Faces makeAllFaces()
    {
        Faces faces;
        for (size_t i = 0; i < faces.size(); ++i)
            faces[i] = makeFace (embeddedFaces[i]);
        return faces;
    }

    // Horizontal anchors in the order of their flag values: left 1, right 2, centred 4.
    constexpr int rightFlag = juce::Justification::right;
    constexpr int centredFlag = juce::Justification::horizontallyCentred;

    constexpr juce::uint32 shadowColour = 0x1e000000;
    constexpr float shadowDrop = 3.5f;
    struct ShadowLayer
    {
        float grow, cornerRadius;
    };
    // Widest and faintest first: the overlaps make the shadow densest near the card.
    constexpr std::array<ShadowLayer, 3> shadowLayers{{{6.0f, 16.0f}, {4.0f, 14.0f}, {2.0f, 12.0f}}};

    constexpr juce::uint32 sheenTopColour = 0x16ffffff;
    constexpr juce::uint32 sheenBottomColour = 0x0affffff;
    constexpr float panelCornerRadius = 10.0f;

    constexpr juce::uint32 borderColour = 0x1cffffff;
    constexpr float borderThickness = 0.9f;

    constexpr juce::uint32 highlightColour = 0x1affffff;
    constexpr float highlightInset = 10.0f;
    constexpr float highlightTop = 1.0f;
    constexpr float highlightHeight = 1.0f;

    constexpr float captionAlpha = 0.8f;
    constexpr float captionSize = 9.69f;
    constexpr float captionTracking = 0.126f;
    constexpr float captionX = 14.0f;
    constexpr float captionBaseline = 18.0f;
} // namespace

juce::Typeface::Ptr face (Weight weight)
{
    // A function-local static: created exactly once even when two threads arrive together.
    static const Faces faces = makeAllFaces();
    return faces[(size_t)weight];
}

int typefacesCreated() noexcept { return creations.load(); }

juce::Font font (float size, Weight weight, float tracking)
{
    auto f = juce::Font (face (weight)).withPointHeight (size);

    // JUCE adds the kerning factor times the font height after every glyph; scaled this
    // way the added space is size * tracking pixels.
    if (tracking != 0.0f && std::isfinite (tracking))
        f.setExtraKerningFactor (size * tracking / f.getHeight());

    return f;
}

void drawTextAt (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x, float y,
                 juce::Justification justification)
{
    if (text.isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    // The layout puts a letter space after the last glyph too; it is not part of the text.
    const auto trailingSpace = font.getExtraKerningFactor() * font.getHeight();
    const auto width = juce::jmax (0.0f, glyphs.getBoundingBox (0, -1, true).getWidth() - trailingSpace);

    const auto horizontal = justification.getOnlyHorizontalFlags();
    auto left = x;
    if (horizontal >= centredFlag)
        left = x - width * 0.5f;
    else if (horizontal >= rightFlag)
        left = x - width;

    glyphs.moveRangeOfGlyphs (0, -1, left, y);
    glyphs.draw (g);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const Theme& theme, const juce::String& label, float)
{
    const auto shadow = bounds.translated (0.0f, shadowDrop);
    for (const auto& layer : shadowLayers)
    {
        g.setColour (juce::Colour (shadowColour));
        g.fillRoundedRectangle (shadow.expanded (layer.grow), layer.cornerRadius);
    }

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (sheenTopColour), bounds.getY(),
                                                       juce::Colour (sheenBottomColour), bounds.getBottom()));
    g.fillRoundedRectangle (bounds, panelCornerRadius);

    g.setColour (juce::Colour (borderColour));
    g.drawRoundedRectangle (bounds.reduced (borderThickness * 0.5f), panelCornerRadius, borderThickness);

    g.setColour (juce::Colour (highlightColour));
    const auto highlightWidth = bounds.getWidth() - 2.0f * highlightInset;
    if (highlightWidth > 0.0f)
        g.fillRect (juce::Rectangle<float> (bounds.getX() + highlightInset, bounds.getY() + highlightTop,
                                            highlightWidth, highlightHeight));

    if (label.isEmpty())
        return;

    g.setColour (theme.text.withAlpha (captionAlpha));
    drawTextAt (g, label, font (captionSize, Weight::medium, captionTracking), bounds.getX() + captionX,
                bounds.getY() + captionBaseline, juce::Justification::left);
}
} // namespace corvel::look
