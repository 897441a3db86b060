// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ondrel
{
/** The plug-in's parameters and programs, and nothing of its signal path: no engine, no
    delay lines, no buses' audio. For a window apart from the plug-in that runs the sound
    (the LV2's, whose host runs the plug-in's own binary): the framework's parameter tree
    needs an AudioProcessor to hold it, and this is the least one that can.

    Its tree is the plug-in's, built from the same table in host order; its programs are
    the factory presets, chosen as the plug-in chooses them. It processes nothing: a block
    given to it passes through untouched. Message thread, except where a member says
    otherwise. */
class ParameterHolder final : public juce::AudioProcessor
{
public:
    ParameterHolder();
    ~ParameterHolder() override;

    /** How many times a program has replaced the whole setting. Any thread. */
    unsigned int settingReplacements() const noexcept { return replacements.load(); }

    const juce::String getName() const override;
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    /** Its window is made by whoever holds it, on its tree. */
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    /** Applies factory preset `index` to every parameter, notifying the host and every
        listener; any other index changes nothing. Message thread. */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    /** The values live with the plug-in that runs them: nothing to save here. */
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState apvts;

private:
    int currentProgram = 0;
    std::atomic<unsigned int> replacements{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterHolder)
};
} // namespace ondrel
