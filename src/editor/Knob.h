// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A labelled rotary control for one parameter: the name in capitals above the dial, the
    parameter's own value text below it. The dial is a `juce::Slider` drawn by the editor's
    look and feel, which reads the slider's "accent" property; all gestures go to the slider.

    Two size classes: regular (dial radius 15) and large (radius 25, taller text bands). The
    owner may change `radius` afterwards and then call `resized()`.

    Message thread only. The parameter tree must outlive the knob. */
class Knob : public juce::Component, private juce::KeyListener
{
public:
    /** `parameterID` must exist in `state`; `name` may be in any case; `accent` colours the
        dial's value arc and pointer, and the name too unless it is one of the two neutral
        accents of the global controls. */
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& name,
          bool large, juce::Colour accent);
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The two accents whose knobs show their name in the neutral text colour. */
    static constexpr juce::uint32 motionAccent = 0xff9cc0e0;
    static constexpr juce::uint32 bloomAccent = 0xffb7d5ea;
    static constexpr juce::uint32 neutralLabelColour = 0xffeee7e3;
    static constexpr juce::uint32 valueTextColour = 0xe0eee7e3;

    /** The dial: a slider that leaves a right-click to the knob's menu. */
    class Dial : public juce::Slider
    {
    public:
        explicit Dial (Knob& k) : knob (k) {}
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        Knob& knob;
    };

    /** Public so the owner can set its tooltip: tips show over the dial, not the text. */
    Dial slider{*this};

    /** A click on the value text opens the field for typing a value. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Opens the field over the value text, filled with the value's text and selected. */
    void showValueField();
    /** Reads `text` with the parameter's own parser and sets the parameter to it, as one
        gesture; empty text changes nothing. The field closes. */
    void applyTypedValue (const juce::String& text);
    /** Closes the field without changing anything. */
    void closeValueField();
    bool isTypingValue() const noexcept { return valueField.isVisible(); }
    juce::TextEditor& getValueField() noexcept { return valueField; }

    /** Moves the parameter one step up (1) or down (-1): a hundredth of its travel, a
        thousandth when `fine`, one choice for a list of choices. One gesture. */
    void nudge (int direction, bool fine);

    /** Arrow keys nudge (Shift for fine steps); the rest goes on to the window. */
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    using juce::Component::keyPressed;

    /** Opens the host's context menu for the parameter where the host offers one, else a
        menu of our own: type a value, back to default. */
    void showContextMenu();

    /** Shows our own menu; the window's tests put their own in. */
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> showMenu;
    static constexpr int typeValueID = 1, defaultValueID = 2;

    juce::RangedAudioParameter* getParameter() const noexcept { return param; }

private:
    void updateValueText();
    void setNormalised (float value);
    juce::Rectangle<int> valueTextArea() const;

    juce::RangedAudioParameter* param = nullptr;
    juce::String label;
    juce::String valueText;
    juce::Colour labelColour;

public:
    /** Dial radius in pixels; call `resized()` after changing it. */
    float radius = 15.0f;

private:
    bool large = false;
    juce::TextEditor valueField;
    // Declared last so it is destroyed first: it must never outlive the slider.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
