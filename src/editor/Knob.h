// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A labelled rotary control for one parameter: the name in capitals above the dial, the
    parameter's own value text below it. The dial is a `juce::Slider` drawn by the editor's
    look and feel, which reads the slider's "accent" property; all gestures go to the slider.

    Two size classes: regular (dial radius 15) and large (radius 25, taller text bands). The
    owner may change `radius` afterwards and then call `resized()`.

    Message thread only. The parameter tree must outlive the knob. */
class Knob : public juce::Component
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

    /** Public so the owner can set its tooltip: tips show over the dial, not the text. */
    juce::Slider slider;

private:
    void updateValueText();

    juce::RangedAudioParameter* param = nullptr;
    juce::String label;
    juce::String valueText;
    juce::Colour labelColour;

public:
    /** Dial radius in pixels; call `resized()` after changing it. */
    float radius = 15.0f;

private:
    bool large = false;
    // Declared last so it is destroyed first: it must never outlive the slider.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
