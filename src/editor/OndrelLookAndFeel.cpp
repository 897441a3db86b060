// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/OndrelLookAndFeel.h"

#include "corvel/Look.h"

#include <array>
#include <cmath>

namespace look = corvel::look;

namespace
{
// Draws the editor's knobs, pill buttons, tooltips and menu colours from constants instead of
// images. The constructor copies the colour table into the look's own colour ids, and the tooltip
// painter later reads two of them back through findColour. JUCE calls a button's background and
// text methods separately, so both ask hasLamp and agree on whether room is kept for the lamp.
// Tooltip placement and painting share one layout function, so the window's size matches the text
// drawn in it. Nothing is cached between calls: each paint works from the component's size, state
// and properties.
struct ColourEntry
{
    int id;
    juce::uint32 argb;
};

// The array size must match the number of rows. With too few rows C++ would fill the rest with
// zeros, and the constructor would then set a colour for id 0.
constexpr std::array<ColourEntry, 9> colourTable{{
    {juce::Label::textColourId, OndrelLookAndFeel::textColour},
    {juce::Slider::textBoxOutlineColourId, 0x00000000}, // slider text boxes have no outline
    {juce::TooltipWindow::backgroundColourId, 0xf211141a},
    {juce::TooltipWindow::outlineColourId, 0x73b7d5ea},
    {juce::TooltipWindow::textColourId, OndrelLookAndFeel::textColour},
    // The preset and knob menus: the tooltip's body, the knobs' accent for the highlight.
    {juce::PopupMenu::backgroundColourId, 0xf211141a},
    {juce::PopupMenu::textColourId, OndrelLookAndFeel::textColour},
    {juce::PopupMenu::headerTextColourId, 0xffb7d5ea},
    {juce::PopupMenu::highlightedBackgroundColourId, 0x40b7d5ea},
}};

constexpr float menuTextSize = 13.0f;

// Component properties are found by this exact text, so code that sets an accent must spell it the
// same way.
const juce::Identifier accentProperty{"accent"};
const juce::Identifier noLampProperty{"noLamp"};

// Knob face, in multiples of the base radius R = half the box's smaller side / 1.42.
constexpr float radiusDivisor = 1.42f;
// The box's half side is 1.42 R, so the arc's centre line at 1.16 R and half its normal stroke,
// 0.035 R, stay inside the box.
constexpr float arcRadiusFactor = 1.16f;
constexpr float strokeFactor = 0.07f;
// Takes over from the factor once R falls below about 22.9 pixels, so small knobs keep a readable
// arc.
constexpr float minStroke = 1.6f;
constexpr float minVisibleArc = 0.005f; // below this the value arc would be a blob on the cap
constexpr juce::uint32 trackColour = 0x1affffff;
constexpr float capInset = 2.0f;
constexpr float shadowStepFactor = 0.05f;
constexpr float minShadowStep = 1.0f;
constexpr float shadowDropFactor = 0.07f;
constexpr juce::uint32 capShadowColour = 0x21000000;
// Growth is added to the diameter, so 6 steps widen the shadow by 3 steps on each side.
constexpr std::array<float, 3> capShadowGrowth{6.0f, 4.0f, 2.0f}; // in shadow steps, largest first
constexpr juce::uint32 capTopColour = 0x2affffff;
constexpr juce::uint32 capBottomColour = 0x07ffffff;
constexpr juce::uint32 capRimColour = 0x1cffffff;
constexpr float capRimThickness = 0.9f;
constexpr float dotFactor = 0.11f;
constexpr float minDotRadius = 2.0f;
constexpr float dotDistanceFactor = 0.68f;

// Pill button.
constexpr juce::uint32 pillOnColour = 0x29b7d5ea;
constexpr juce::uint32 pillOffColour = 0x0dffffff;
constexpr juce::uint32 pillDownColour = 0x0fffffff;
constexpr juce::uint32 pillHoverColour = 0x08ffffff;
constexpr juce::uint32 outlineOnColour = OndrelLookAndFeel::defaultAccent;
constexpr juce::uint32 outlineHoverColour = 0x42ffffff;
constexpr juce::uint32 outlineOffColour = 0x2effffff;
constexpr float lampDiameter = 6.0f;
constexpr float lampLeft = 10.0f;
constexpr float lampRaise = 2.0f; // top at corner radius - 2: the lamp centres on the pill's middle line
constexpr juce::uint32 lampOnColour = OndrelLookAndFeel::defaultAccent;
constexpr juce::uint32 lampOffColour = 0x24ffffff;
constexpr float lampSpace = 14.0f;
constexpr juce::uint32 captionOnColour = 0xffe6edf3;
constexpr juce::uint32 captionOffColour = 0xffa0959f;
constexpr float captionSize = 9.69f;
constexpr float captionTracking = 0.07f;
constexpr float captionBaselineOffset = 3.06f;

// Tooltip.
constexpr float tipTextSize = 11.0f;
constexpr float tipLineSpacing = 2.0f;
constexpr float tipMaxTextWidth = 340.0f;
constexpr int tipPadX = 12; // each side
constexpr int tipPadY = 7;
constexpr int tipGapLeft = 12;  // between the mouse and a tip opening to the left
constexpr int tipGapRight = 24; // clears the pointer's arrow
constexpr int tipGapY = 6;
constexpr float tipCornerRadius = 6.0f;
constexpr float tipOutlineThickness = 1.0f;

// Returns the slider's own accent, or the default when the property is absent. A colour stored as
// a signed 32-bit integer comes out right too: 0xffb7d5ea held as -4729366 widens to 64 bits with
// its sign, and the cast to uint32 keeps the low 32 bits, which are the same colour again.
juce::Colour accentOf (const juce::Slider& slider)
{
    const auto* stored = slider.getProperties().getVarPointer (accentProperty);
    if (stored == nullptr)
        return juce::Colour (OndrelLookAndFeel::defaultAccent);
    return juce::Colour ((juce::uint32) (juce::int64)*stored);
}

// Only the property's presence counts: setting it to false still removes the lamp.
bool hasLamp (const juce::Button& button) { return !button.getProperties().contains (noLampProperty); }

// Long tips wrap into lines of similar length rather than one long line and a stub.
juce::TextLayout layoutTip (const juce::String& text, float)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, look::font (tipTextSize, look::Weight::regular, 0.0f),
              juce::Colour (OndrelLookAndFeel::textColour));
    s.setLineSpacing (tipLineSpacing);

    juce::TextLayout layout;
    // The width is an upper limit, not a fixed size: a short tip yields a narrower layout, and
    // getTooltipBounds() measures that.
    layout.createLayoutWithBalancedLineLengths (s, tipMaxTextWidth);
    return layout;
}
} // namespace

OndrelLookAndFeel::OndrelLookAndFeel()
{
    for (const auto& entry : colourTable)
        setColour (entry.id, juce::Colour (entry.argb));
}

// The colour JUCE passes in is ignored, so setting a button's background colour has no effect
// here. The layers go down in order: base, hover or press tint, outline, lamp.
void OndrelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = (float)button.getWidth();
    const auto h = (float)button.getHeight();
    const auto on = button.getToggleState();

    const juce::Rectangle<float> body (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
    // Half the body's height as corner radius makes the ends full half circles.
    const auto corner = body.getHeight() * 0.5f;

    g.setColour (juce::Colour (on ? pillOnColour : pillOffColour));
    g.fillRoundedRectangle (body, corner);

    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
    {
        // Pressed wins over hover. The tint is a translucent second fill, so the on or off base
        // still shows through.
        g.setColour (juce::Colour (shouldDrawButtonAsDown ? pillDownColour : pillHoverColour));
        g.fillRoundedRectangle (body, corner);
    }

    // On wins over hover here, so a lit button keeps its accent outline under the mouse.
    g.setColour (juce::Colour (on                              ? outlineOnColour
                               : shouldDrawButtonAsHighlighted ? outlineHoverColour
                                                               : outlineOffColour));
    // Inset by 1.5 so the one-pixel line covers 1 to 2 pixels from the edge, flush with the body's
    // rim.
    g.drawRoundedRectangle ({1.5f, 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f)}, corner, 1.0f);

    if (hasLamp (button))
    {
        g.setColour (juce::Colour (on ? lampOnColour : lampOffColour));
        // At height 20 the corner is 9, the lamp's top 7 and its centre 10, half the height.
        g.fillEllipse (lampLeft, corner - lampRaise, lampDiameter, lampDiameter);
    }
}

void OndrelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The lamp's space moves the centre of the caption: at width 80 it lies at 33 + 14 = 47 with a
    // lamp and at 40 without.
    const auto lamp = hasLamp (button) ? lampSpace : 0.0f;
    const auto w = (float)button.getWidth();
    const auto h = (float)button.getHeight();

    g.setColour (juce::Colour (button.getToggleState() ? captionOnColour : captionOffColour));
    look::drawTextAt (g, button.getButtonText().toUpperCase(),
                      look::font (captionSize, look::Weight::medium, captionTracking), (w - lamp) * 0.5f + lamp,
                      h * 0.5f + captionBaselineOffset, juce::Justification::horizontallyCentred);
}

juce::Font OndrelLookAndFeel::getLabelFont (juce::Label& label) { return label.getFont(); }

juce::Font OndrelLookAndFeel::getPopupMenuFont() { return look::font (menuTextSize, look::Weight::regular, 0.0f); }

// Paints from back to front: track, value arc, cap shadow, cap, rim, dot. All sizes derive from
// the box's smaller side. A 71-pixel box gives radius 25, arc radius 29, stroke 1.75, cap radius
// 23 and dot radius 2.75.
void OndrelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto accent = accentOf (slider);
    const auto w = (float)width;
    const auto h = (float)height;

    const auto cx = (float)x + 0.5f * w;
    const auto cy = (float)y + 0.5f * h;
    const auto radius = 0.5f * juce::jmin (w, h) / radiusDivisor;
    const auto arcRadius = arcRadiusFactor * radius;
    const juce::PathStrokeType stroke (juce::jmax (strokeFactor * radius, minStroke), juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (juce::Colour (trackColour));
    g.strokePath (track, stroke);

    // Worked out before the arc test because the dot needs it even when no value arc is drawn.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    if (sliderPos > minVisibleArc)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
        g.setColour (accent);
        g.strokePath (value, stroke);
    }

    const auto capRadius = radius - capInset;
    const auto capDiameter = 2.0f * capRadius;
    const auto shadowStep = juce::jmax (shadowStepFactor * radius, minShadowStep);
    const auto shadowCentreY = cy + shadowDropFactor * radius;
    // The three translucent discs overlap, so the shadow is darkest near the cap and fades
    // outwards. With radius 25 the step is 1.25 and the diameters are 53.5, 51 and 48.5.
    for (const auto growth : capShadowGrowth)
    {
        const auto d = juce::jmax (capDiameter + growth * shadowStep, 0.0f);
        g.setColour (juce::Colour (capShadowColour));
        g.fillEllipse (cx - d * 0.5f, shadowCentreY - d * 0.5f, d, d);
    }

    // The gradient runs down the cap's full height, from the stronger white at the top to the
    // fainter at the bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colour (capTopColour), cx, cy - capRadius,
                                             juce::Colour (capBottomColour), cx, cy + capRadius, false));
    g.fillEllipse (cx - capRadius, cy - capRadius, capDiameter, capDiameter);

    const auto rim = juce::jmax (capDiameter - 1.0f, 0.0f);
    g.setColour (juce::Colour (capRimColour));
    g.drawEllipse (cx - capRadius + 0.5f, cy - capRadius + 0.5f, rim, rim, capRimThickness);

    const auto dotRadius = juce::jmax (dotFactor * radius, minDotRadius);
    // Angles run clockwise from twelve o'clock, as in JUCE's arcs, hence sine for x and minus
    // cosine for y. With a range of 1.2 pi to 2.8 pi, position 0.5 gives 2 pi and the dot sits
    // straight above the centre.
    const auto dotCentre = juce::Point<float> (cx + dotDistanceFactor * capRadius * std::sin (angle),
                                               cy - dotDistanceFactor * capRadius * std::cos (angle));
    g.setColour (accent);
    g.fillEllipse (dotCentre.x - dotRadius, dotCentre.y - dotRadius, 2.0f * dotRadius, 2.0f * dotRadius);
}

juce::Rectangle<int> OndrelLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTip (tipText, 0.0f);
    // Rounded up, since cutting off a fraction of a pixel could clip the text.
    const auto w = (int)std::ceil (layout.getWidth() + (float)(2 * tipPadX));
    const auto h = (int)std::ceil (layout.getHeight() + (float)(2 * tipPadY));

    // Open away from the middle of the screen area so the tip never covers the pointer's way in.
    const auto centreX = parentArea.getX() + parentArea.getWidth() / 2;
    const auto centreY = parentArea.getY() + parentArea.getHeight() / 2;
    // A pointer right of the centre gets the tip on its left, otherwise on its right. In an 800 by
    // 600 area at the origin, a 124 by 28 tip for a pointer at (700, 500) starts at (564, 466),
    // and for one at (100, 100) at (124, 106).
    const auto x = screenPos.x > centreX ? screenPos.x - w - tipGapLeft : screenPos.x + tipGapRight;
    const auto y = screenPos.y > centreY ? screenPos.y - h - tipGapY : screenPos.y + tipGapY;

    // Near an edge this shifts the tip back inside the area, and it shrinks a tip larger than the
    // area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void OndrelLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> body (0.0f, 0.0f, (float)width, (float)height);

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (body, tipCornerRadius);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // A stroke straddles its path, so half the thickness is taken off to keep the outline inside
    // the window.
    g.drawRoundedRectangle (body.reduced (tipOutlineThickness * 0.5f), tipCornerRadius, tipOutlineThickness);

    // The text keeps the layout's own colour.
    layoutTip (text, 0.0f)
        .draw (g, {(float)tipPadX, (float)tipPadY, juce::jmax ((float)(width - 2 * tipPadX), 0.0f),
                   juce::jmax ((float)(height - 2 * tipPadY), 0.0f)});
}
