// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's one look and feel: the rotary knob face, the pill toggle button with its
    status lamp, button captions, the tooltip's placement and body, and the menus' face and
    colours. Everything else is
    JUCE's V4 look. All text goes through `corvel::look`.

    Properties it reads from components:
    - "accent" on a slider: the ARGB colour of the value arc and pointer dot, stored as an
      integer (the low 32 bits are used); without it the arc is `defaultAccent`.
    - "noLamp" on a button: present with any value, the button has no lamp and its caption
      is centred over the full width.

    Message thread only. Must outlive every component it is set on. */
class OndrelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OndrelLookAndFeel();

    static constexpr juce::uint32 defaultAccent = 0xffb7d5ea;
    static constexpr juce::uint32 textColour = 0xffeee7e3;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    juce::Font getLabelFont (juce::Label& label) override;
    /** The menus' text in the house face. */
    juce::Font getPopupMenuFont() override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;
};
