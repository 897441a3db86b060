// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/ParameterHolder.h"

#include "ondrel/BuildInfo.h"
#include "parameters/FactoryPresets.h"
#include "processor/ParameterLayout.h"
#include "state/SavedState.h"

namespace ondrel
{
// Takes the same root type name and layout function as the plug-in's processor, so both trees
// carry the same parameters.
ParameterHolder::ParameterHolder() : apvts (*this, nullptr, state::rootTypeName, params::createLayout()) {}

ParameterHolder::~ParameterHolder() = default;

const juce::String ParameterHolder::getName() const { return build::productName; }

int ParameterHolder::getNumPrograms() { return (int)presets::factoryPresets.size(); }

const juce::String ParameterHolder::getProgramName (int index)
{
    if (!juce::isPositiveAndBelow (index, getNumPrograms()))
        return {};
    return presets::factoryPresets[(size_t)index].name;
}

void ParameterHolder::setCurrentProgram (int index)
{
    // A refused index leaves the program number and the count alone. Unlike the plug-in's version,
    // success sends no separate program-changed notice to the host.
    if (!params::applyFactoryPreset (apvts, index))
        return;
    currentProgram = index;
    ++replacements;
}
} // namespace ondrel
