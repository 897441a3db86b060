// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Knob.h"

#include "corvel/Look.h"

#include <array>
#include <cmath>

namespace look = corvel::look;

namespace
{
struct SizeClass
{
    float radius;
    int nameBand;  // height of the text band above the dial
    int valueBand; // and below it
};
constexpr std::array<SizeClass, 2> sizeClasses{{{15.0f, 16, 15}, {25.0f, 20, 18}}}; // regular, large

// The look and feel takes half the dial square / 1.42 as its radius; the square is sized
// so that this comes out just over `radius`.
constexpr float radiusToSquare = 1.42f;

struct TextSize
{
    float belowRadius; // applies while radius < this
    float base;
};
constexpr std::array<TextSize, 2> textSizes{{{20.0f, 8.2f}, {40.0f, 9.5f}}};
constexpr float largestBaseSize = 11.0f;

constexpr float nameSizeFactor = 1.14f;
constexpr float nameTracking = 0.7f * 0.08f;
constexpr float nameGap = 8.0f; // baseline above the dial's rim
constexpr float valueSizeFactor = 1.12f;
constexpr float valueGap = 15.0f; // baseline below the dial's rim

// 288 degrees of travel with the gap at the bottom.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;
constexpr int dragPixelsForFullRange = 220;
constexpr int maxValueTextLength = 32;

const juce::Identifier accentProperty{"accent"};

float baseTextSize (float radius)
{
    for (const auto& size : textSizes)
        if (radius < size.belowRadius)
            return size.base;
    return largestBaseSize;
}
} // namespace

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& name,
            bool isLarge, juce::Colour accent)
    : large (isLarge)
{
    param = state.getParameter (parameterID);
    jassert (param != nullptr); // only IDs from the parameter layout belong here

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (startAngle, endAngle, true);
    slider.setMouseDragSensitivity (dragPixelsForFullRange);
    slider.setVelocityBasedMode (false);
    if (param != nullptr)
        slider.setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()),
                                          juce::ModifierKeys::altModifier);
    slider.setPopupDisplayEnabled (false, false, nullptr);

    // The look and feel reads the accent back as a 64-bit integer; stored non-negative.
    slider.getProperties().set (accentProperty, (juce::int64)accent.getARGB());
    addAndMakeVisible (slider);

    radius = sizeClasses[large ? 1 : 0].radius;
    label = name.toUpperCase();
    const auto argb = accent.getARGB();
    labelColour = juce::Colour (argb == motionAccent || argb == bloomAccent ? neutralLabelColour : argb);

    if (param == nullptr)
        return;

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
    slider.onValueChange = [this] { updateValueText(); };
    // The attachment set the slider's value before the callback existed.
    updateValueText();
}

Knob::~Knob() = default;

void Knob::updateValueText()
{
    const auto value = (float)slider.getValue();
    valueText = param->getText (param->convertTo0to1 (value), maxValueTextLength);
    repaint();
}

void Knob::resized()
{
    const auto& size = sizeClasses[large ? 1 : 0];
    const auto side = 2.0f * std::ceil (radiusToSquare * radius) + 2.0f;
    const auto w = getWidth();
    const auto h = getHeight();
    const auto top = juce::jmin (h, size.nameBand);
    const auto bottom = juce::jmin (h - top, size.valueBand);

    const auto x = juce::roundToInt ((float)w * 0.5f - side * 0.5f);
    const auto y = juce::roundToInt ((float)top + (float)(h - top - bottom) * 0.5f - side * 0.5f);
    slider.setBounds (x, y, (int)side, (int)side);
}

void Knob::paint (juce::Graphics& g)
{
    const auto centre = slider.getBounds().toFloat().getCentre();
    const auto base = baseTextSize (radius);
    const auto rim = radiusToSquare * radius;

    g.setColour (labelColour);
    look::drawTextAt (g, label, look::font (base * nameSizeFactor, look::Weight::medium, nameTracking), centre.x,
                      centre.y - rim - nameGap, juce::Justification::horizontallyCentred);

    g.setColour (juce::Colour (valueTextColour));
    look::drawTextAt (g, valueText, look::font (base * valueSizeFactor, look::Weight::regular, 0.0f), centre.x,
                      centre.y + rim + valueGap, juce::Justification::horizontallyCentred);
}
