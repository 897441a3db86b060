// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Our parameter set on its own, straight from the layout the plug-in is built from: the
// skewed ranges and value texts a test needs to speak to a hosted plug-in in a host's
// terms, without linking the processor into a program that hosts the built one.
#include "parameters/Parameters.h"
#include "processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondrel::test
{
class ParameterSet : public juce::AudioProcessor
{
public:
    ParameterSet() : state (*this, nullptr, "OndrelChorus", ondrel::params::createLayout()) {}

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};
} // namespace ondrel::test
