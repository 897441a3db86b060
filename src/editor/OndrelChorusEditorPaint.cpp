// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's own surface: background, header with title, hints and lamp, the three panel
// cards, the Bloom meter, the band range texts and the footer. The children paint over it.

#include "editor/OndrelChorusEditor.h"

#include "corvel/Look.h"
#include "editor/OndrelColours.h"

#include <cmath>

namespace look = corvel::look;

namespace
{
using Weight = look::Weight;

struct TextStyle
{
    float size;
    Weight weight;
    float tracking;

    juce::Font font() const { return look::font (size, weight, tracking); }
    float letterSpacing() const { return size * tracking; }
};

// Background and rules.
constexpr juce::uint32 backgroundTop = 0xff222834;
constexpr juce::uint32 backgroundBottom = 0xff0f1118;
constexpr juce::uint32 headerRuleColour = 0x59b7d5ea;
constexpr float headerRuleY = 84.0f;
constexpr juce::uint32 footerRuleColour = 0x35b7d5ea;
constexpr float footerMargin = 36.0f;
constexpr float footerRuleAboveBottom = 34.0f;

// Title: two words on one baseline, the second after a measured gap.
constexpr TextStyle titleStyle{34.0f, Weight::extraLight, 0.42f};
constexpr const char* titleFirst = "ONDREL";
constexpr const char* titleSecond = "CHORUS";
constexpr juce::uint32 titleFirstColour = 0xffe6edf3;
constexpr juce::uint32 titleSecondColour = 0xffb7d5ea;
constexpr float titleX = 40.0f;
constexpr float titleBaseline = 48.0f;
constexpr float titleWordGap = 13.94f; // added to one letter space between the words

constexpr TextStyle subtitleStyle{9.0f, Weight::medium, 0.2f};
constexpr const char* subtitle = "MULTIBAND CHORUS";
constexpr float subtitleX = 41.0f;
constexpr float subtitleBaseline = 66.0f;
constexpr juce::uint32 mutedTextColour = 0xffa0959f;

constexpr TextStyle hintStyle{8.5f, Weight::regular, 0.02f};
constexpr std::array<const char*, 2> hints{"Drag the dividers to set the bands.",
                                           "Drag a band up or down to set its amount."};
constexpr std::array<float, 2> hintBaselines{44.0f, 57.0f};
constexpr float hintRightInset = 84.0f;

// The breathing lamp.
constexpr juce::uint32 lampColour = 0xffb7d5ea;
constexpr juce::uint32 lampRingColour = 0x59b7d5ea;
constexpr float lampRingRadius = 9.0f;
constexpr float lampRingThickness = 1.0f;
constexpr float lampHaloRadius = 7.0f;
constexpr float lampHaloAlpha = 0.18f;
constexpr float lampCoreRadius = 4.5f;
constexpr float lampCoreFloor = 0.35f; // the core never goes fully dark
constexpr float lampCoreShare = 0.65f;

// Panels.
constexpr juce::uint32 panelTextColour = 0xffeee7e3;
constexpr const char* bandsCaption = "BAND AMOUNT";
constexpr const char* motionCaption = "MOTION";
constexpr const char* bloomCaption = "BLOOM";
constexpr juce::uint32 rowDividerColour = 0x0dffffff;
constexpr float rowDividerInset = 20.0f;
constexpr float rowDividerY = 120.0f;

// The Bloom meter: one bar per band, filled from the bottom to its level.
constexpr float meterBarPitch = 18.0f;
constexpr float meterBarWidth = 12.0f;
constexpr float meterCorner = 6.0f;
constexpr float meterOutlineCorner = 5.5f;
constexpr float meterOutlineThickness = 1.0f;
constexpr juce::uint8 meterTrackAlpha = 0x0f;
struct MeterAlphas
{
    juce::uint8 fill, outline;
};
constexpr MeterAlphas meterOff{0x14, 0x33};
constexpr MeterAlphas meterOn{0x38, 0x80};

constexpr TextStyle rangeStyle{8.0f, Weight::regular, 0.02f};
constexpr float rangeBaselineAbovePanelBottom = 30.0f;

// The maker's mark: two strokes drawn in a 100-unit design square, placed left of the name.
constexpr float markStroke = 1.4f;
constexpr float markOriginU = 2.0f;
constexpr float markOriginV = 16.0f;
constexpr float markScale = 11.0f / 48.0f;
constexpr float markX = 40.0f;
constexpr float markAboveBottom = 27.0f;
constexpr juce::uint32 markColour = 0xffeee7e3;

// The maker's name: two words on one baseline.
constexpr TextStyle makerFirstStyle{9.5f, Weight::regular, 0.28f};
constexpr TextStyle makerSecondStyle{9.5f, Weight::light, 0.28f};
constexpr const char* makerFirst = "QUORREL";
constexpr const char* makerSecond = "AUDIO";
constexpr float makerX = 70.0f;
constexpr float makerBaselineAboveBottom = 13.0f;
constexpr float makerGapInAs = 0.6f; // the gap between the words, in widths of an "A"

/** The width `look::drawTextAt` places a text by: the laid-out line without the letter
    space after its last glyph, never below 0. */
float measuredWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const auto trailingSpace = font.getExtraKerningFactor() * font.getHeight();
    return juce::jmax (0.0f, glyphs.getBoundingBox (0, -1, true).getWidth() - trailingSpace);
}

/** The mark's two strokes, in design units (0..100 on both axes): an open ring, and a wave
    that starts inside it and runs out through the ring's opening to the right. */
std::array<juce::Path, 2> markPaths()
{
    constexpr float ringCentreU = 40.0f;
    constexpr float ringCentreV = 60.0f;
    constexpr float ringRadius = 28.0f;
    constexpr float openingAngle = juce::MathConstants<float>::pi * 0.75f; // towards the lower right
    constexpr float openingHalfWidth = 0.42f;

    juce::Path ring;
    ring.addCentredArc (ringCentreU, ringCentreV, ringRadius, ringRadius, 0.0f, openingAngle + openingHalfWidth,
                        openingAngle + juce::MathConstants<float>::twoPi - openingHalfWidth, true);

    juce::Path wave;
    wave.startNewSubPath (46.0f, 66.0f);
    wave.cubicTo (54.0f, 66.0f, 56.0f, 84.0f, 64.0f, 84.0f);
    wave.cubicTo (72.0f, 84.0f, 74.0f, 70.0f, 82.0f, 70.0f);
    wave.cubicTo (88.0f, 70.0f, 90.0f, 78.0f, 96.0f, 78.0f);

    return {ring, wave};
}
} // namespace

void OndrelChorusEditor::paint (juce::Graphics& g)
{
    if (!contentOffset.isOrigin())
    {
        // The margins of a size the host would not keep at our proportions.
        g.setColour (juce::Colour (backgroundBottom));
        g.fillAll();
    }
    g.addTransform (contentTransform());
    paintStillSurface (g);

    // What the tick moves or rewrites, over the still surface. None of the three overlaps
    // anything else the window draws, so the order matches drawing it all in one go. Each is
    // drawn clipped to its own area: the renderer sizes its work for every shape by the clip's
    // extent, which a tick's scattered areas make far larger than the shape.
    const auto paintWithin = [&g] (juce::Rectangle<int> area, auto&& paintPart)
    {
        if (!g.clipRegionIntersects (area))
            return;
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area);
        paintPart();
    };
    paintWithin (lampArea(), [&] { paintLamp (g); });
    paintWithin (meterArea(), [&] { paintBloomMeter (g); });
    paintWithin (bandsPanel.toNearestInt(), [&] { paintRangeTexts (g); });
}

void OndrelChorusEditor::paintStillSurface (juce::Graphics& g)
{
    if (cacheSurface)
        surfaceLayer.draw (g, {windowWidth, windowHeight}, true,
                           [this] (juce::Graphics& layer) { paintSurface (layer); });
    else
        paintSurface (g);
}

void OndrelChorusEditor::paintSurface (juce::Graphics& g) const
{
    const auto width = (float)windowWidth;
    const auto height = (float)windowHeight;

    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (backgroundTop), 0.0f, juce::Colour (backgroundBottom), height));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, width, height));

    paintHeader (g, width);
    paintPanels (g);

    g.setColour (juce::Colour (rowDividerColour));
    g.fillRect (juce::Rectangle<float> (motionPanel.getX() + rowDividerInset, motionPanel.getY() + rowDividerY,
                                        motionPanel.getWidth() - 2.0f * rowDividerInset, 1.0f));

    paintFooter (g, width, height);
}

void OndrelChorusEditor::paintHeader (juce::Graphics& g, float width) const
{
    g.setColour (juce::Colour (headerRuleColour));
    g.fillRect (juce::Rectangle<float> (0.0f, headerRuleY, width, 1.0f));

    const auto title = titleStyle.font();
    const auto secondX = titleX + measuredWidth (title, titleFirst) + titleStyle.letterSpacing() + titleWordGap;
    g.setColour (juce::Colour (titleFirstColour));
    look::drawTextAt (g, titleFirst, title, titleX, titleBaseline, juce::Justification::left);
    g.setColour (juce::Colour (titleSecondColour));
    look::drawTextAt (g, titleSecond, title, secondX, titleBaseline, juce::Justification::left);

    g.setColour (juce::Colour (mutedTextColour));
    look::drawTextAt (g, subtitle, subtitleStyle.font(), subtitleX, subtitleBaseline, juce::Justification::left);

    const auto hintFont = hintStyle.font();
    for (size_t i = 0; i < hints.size(); ++i)
        look::drawTextAt (g, hints[i], hintFont, width - hintRightInset, hintBaselines[i], juce::Justification::right);
}

OndrelChorusEditor::LampLook OndrelChorusEditor::lampLook() const noexcept
{
    LampLook look;
    if (lampGlow > 0.0f)
        look.halo = juce::Colour (lampColour).withAlpha (lampHaloAlpha * lampGlow).getAlpha();
    const auto glow = juce::jlimit (0.0f, 1.0f, lampGlow);
    look.core = (juce::uint8)juce::jmin (255, juce::roundToInt (255.0f * (lampCoreFloor + lampCoreShare * glow)));
    return look;
}

void OndrelChorusEditor::paintLamp (juce::Graphics& g) const
{
    const auto circle = [this] (float radius)
    { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (lampCentre); };

    g.setColour (juce::Colour (lampRingColour));
    g.drawEllipse (circle (lampRingRadius), lampRingThickness);

    const auto look = lampLook();
    if (look.halo)
    {
        g.setColour (juce::Colour (lampColour).withAlpha (*look.halo));
        g.fillEllipse (circle (lampHaloRadius));
    }

    g.setColour (juce::Colour (lampColour).withAlpha (look.core));
    g.fillEllipse (circle (lampCoreRadius));
}

void OndrelChorusEditor::paintPanels (juce::Graphics& g) const
{
    look::Theme theme;
    theme.text = juce::Colour (panelTextColour);

    look::drawPanel (g, bandsPanel, theme, bandsCaption);
    look::drawPanel (g, motionPanel, theme, motionCaption);
    look::drawPanel (g, bloomPanel, theme, bloomCaption);
}

OndrelChorusEditor::MeterLook OndrelChorusEditor::meterLook() const noexcept
{
    MeterLook look;
    look.on = bloomButton.getToggleState();
    const auto y = bloomMeter.getY();
    const auto h = bloomMeter.getHeight();
    for (size_t b = 0; b < bloomLevels.size(); ++b)
    {
        // The level's share of the track, from the bottom, in whole rows.
        const auto level = juce::jlimit (0.0f, 1.0f, bloomLevels[b]);
        look.fillRows[b] = juce::Range<int>::withStartAndLength (juce::roundToInt (y + h - level * h),
                                                                 juce::jmax (0, juce::roundToInt (level * h)));
    }
    return look;
}

void OndrelChorusEditor::paintBloomMeter (juce::Graphics& g) const
{
    const auto look = meterLook();
    const auto& alphas = look.on ? meterOn : meterOff;
    const auto y = bloomMeter.getY();
    const auto h = bloomMeter.getHeight();

    for (size_t b = 0; b < bloomLevels.size(); ++b)
    {
        const auto rgb = juce::Colour (OndrelColours::band[b]);
        const auto x = bloomMeter.getX() + meterBarPitch * (float)b;
        const juce::Rectangle<float> track (x, y, meterBarWidth, h);

        g.setColour (rgb.withAlpha (meterTrackAlpha));
        g.fillRoundedRectangle (track, meterCorner);

        // The full bar, clipped to the level's rows.
        {
            juce::Graphics::ScopedSaveState saved (g);
            const auto rows = look.fillRows[b];
            g.reduceClipRegion (juce::roundToInt (x), rows.getStart(), (int)meterBarWidth, rows.getLength());
            g.setColour (rgb.withAlpha (alphas.fill));
            g.fillRoundedRectangle (track, meterCorner);
        }

        g.setColour (rgb.withAlpha (alphas.outline));
        g.drawRoundedRectangle ({x + 0.5f, y + 0.5f, meterBarWidth - 1.0f, juce::jmax (0.0f, h - 1.0f)},
                                meterOutlineCorner, meterOutlineThickness);
    }
}

void OndrelChorusEditor::paintRangeTexts (juce::Graphics& g) const
{
    const auto font = rangeStyle.font();
    const auto baseline = bandsPanel.getBottom() - rangeBaselineAbovePanelBottom;

    for (size_t b = 0; b < bandKnobs.size(); ++b)
    {
        const auto knob = bandKnobs[b]->getBounds().toFloat();
        g.setColour (juce::Colour (OndrelColours::band[b]));
        look::drawTextAt (g, rangeTexts[b], font, knob.getCentreX(), baseline,
                          juce::Justification::horizontallyCentred);
    }
}

void OndrelChorusEditor::paintFooter (juce::Graphics& g, float width, float height) const
{
    g.setColour (juce::Colour (footerRuleColour));
    g.fillRect (
        juce::Rectangle<float> (footerMargin, height - footerRuleAboveBottom, width - 2.0f * footerMargin, 1.0f));

    // Only the points move; the stroke stays 1.4 pixels wide at any scale.
    const auto toScreen = juce::AffineTransform::translation (-markOriginU, -markOriginV)
                              .scaled (markScale)
                              .translated (markX, height - markAboveBottom);
    const juce::PathStrokeType stroke (markStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const std::array<juce::Colour, 2> markColours{juce::Colour (markColour), look::quorrelTeal};
    auto paths = markPaths();
    for (size_t i = 0; i < paths.size(); ++i)
    {
        paths[i].applyTransform (toScreen);
        g.setColour (markColours[i]);
        g.strokePath (paths[i], stroke);
    }

    const auto first = makerFirstStyle.font();
    const auto baseline = height - makerBaselineAboveBottom;
    const auto secondX = makerX + measuredWidth (first, makerFirst) + makerFirstStyle.letterSpacing() +
                         makerGapInAs * measuredWidth (first, "A");
    g.setColour (juce::Colour (markColour));
    look::drawTextAt (g, makerFirst, first, makerX, baseline, juce::Justification::left);
    g.setColour (look::quorrelTeal);
    look::drawTextAt (g, makerSecond, makerSecondStyle.font(), secondX, baseline, juce::Justification::left);
}
