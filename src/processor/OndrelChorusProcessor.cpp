// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/OndrelChorusProcessor.h"

#include "ondrel/BuildInfo.h"
#include "parameters/FactoryPresets.h"
#include "state/SavedState.h"

// apvts is declared before engine, so the tree already exists when rawParameters reads it to build
// the engine. Swapping the two members would break that.
OndrelChorusProcessor::OndrelChorusProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, ondrel::state::rootTypeName, createLayout()), engine (rawParameters())
{
}

ondrel::params::ParameterRefs OndrelChorusProcessor::rawParameters()
{
    ondrel::params::ParameterRefs refs;
    // The slot number is the table index, so the engine depends on the table's order; each id must
    // be one the layout registered, or the lookup yields null.
    for (size_t i = 0; i < ondrel::params::table.size(); ++i)
        refs.values[i] = apvts.getRawParameterValue (ondrel::params::table[i].id);
    return refs;
}

OndrelChorusProcessor::~OndrelChorusProcessor() = default;

const juce::String OndrelChorusProcessor::getName() const { return ondrel::build::productName; }

bool OndrelChorusProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    if (out == mono || out == stereo)
        if (in == out)
            return true;
    // Besides matching mono or stereo pairs, mono in to stereo out is the one other layout
    // accepted; stereo in to mono out is refused.
    return in == mono && out == stereo;
}

void OndrelChorusProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.prepare (sampleRate, samplesPerBlock);
}

void OndrelChorusProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock (buffer, false);
}

void OndrelChorusProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock (buffer, true);
}

void OndrelChorusProcessor::runBlock (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    ondrel::ChorusEngine::Channels channels;
    // The main buses are counted apart from the totals, and a missing bus counts as 0 channels.
    channels.mainIn = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    channels.mainOut = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
    channels.totalIn = getTotalNumInputChannels();
    channels.totalOut = getTotalNumOutputChannels();
    // The host's position, asked once a block: the song's place and the transport's start.
    auto* head = getPlayHead();
    // With no play head the engine gets a default-constructed position. The head is asked here
    // because its position is valid only inside the block callback.
    const auto position = head != nullptr ? head->getPosition() : ondrel::ChorusEngine::HostPosition{};
    engine.process (buffer, bypassed, channels, position, getLatencySamples());
}

int OndrelChorusProcessor::getNumPrograms() { return (int)ondrel::presets::factoryPresets.size(); }

const juce::String OndrelChorusProcessor::getProgramName (int index)
{
    if (!juce::isPositiveAndBelow (index, getNumPrograms()))
        return {};
    return ondrel::presets::factoryPresets[(size_t)index].name;
}

void OndrelChorusProcessor::setCurrentProgram (int index)
{
    // A refused index leaves the program number and the replacement count as they were, so
    // settingReplacements reports no change.
    if (!ondrel::params::applyFactoryPreset (apvts, index))
        return;
    currentProgram = index;
    ++replacements;
    // Hosts that show the current program, or cache parameter values (VST3), reread them.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

void OndrelChorusProcessor::getStateInformation (juce::MemoryBlock& destData) { ondrel::state::save (apvts, destData); }

void OndrelChorusProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool OndrelChorusProcessor::restoreState (const void* data, int sizeInBytes)
{
    if (!ondrel::state::restore (apvts, data, sizeInBytes))
        return false;
    // Only an accepted state counts as a replacement. currentProgram isn't touched, so after a
    // restore it still holds the preset applied last.
    ++replacements;
    return true;
}
