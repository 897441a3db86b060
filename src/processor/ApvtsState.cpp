// SPDX-License-Identifier: GPL-3.0-or-later
// The saved state and user presets applied to the framework's parameter tree: the
// adapter's side of src/state, which itself never sees the framework's parameters.
#include "parameters/Parameters.h"
#include "state/SavedState.h"
#include "state/UserPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondrel::state
{
namespace
{
    const juce::Identifier paramType{"PARAM"};
    const juce::Identifier idProperty{"id"};
    const juce::Identifier valueProperty{"value"};
} // namespace

void save (juce::AudioProcessorValueTreeState& apvts, juce::MemoryBlock& dest)
{
    // copyState flushes every parameter into its PARAM child under the tree's lock; the
    // copy is ours to change.
    save (apvts, apvts.copyState(), dest);
}

void save (juce::AudioProcessorValueTreeState&, juce::ValueTree tree, juce::MemoryBlock& dest) { write (tree, dest); }

bool restore (juce::AudioProcessorValueTreeState& apvts, const void* data, int sizeInBytes)
{
    auto tree = read (data, sizeInBytes);
    if (!tree.isValid())
        return false;
    jassert (tree.getType() == apvts.state.getType());

    // The framework would reset a parameter the document does not name to its default;
    // a state from a build with fewer parameters must leave the others as they are, so
    // name them here with their current values. A parameter added after 0.5.2 is the
    // exception: a document without it was made before it existed, and sounds as made
    // only with its default (tempo sync off).
    for (auto* parameter : apvts.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || tree.getChildWithProperty (idProperty, ranged->paramID).isValid())
            continue;

        const bool newerThanDocument = parameter->getParameterIndex() >= params::numParametersIn052;
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, ranged->paramID, nullptr);
        child.setProperty (valueProperty,
                           newerThanDocument ? ranged->convertFrom0to1 (ranged->getDefaultValue())
                                             : apvts.getRawParameterValue (ranged->paramID)->load(),
                           nullptr);
        tree.appendChild (child, nullptr);
    }

    apvts.replaceState (tree);

    // The framework sets only the parameters whose value in their own units differs from
    // the saved one. A switch a host left at 0.131 reads as off, so restoring "off" left it
    // there, and the host's automation lane and controls kept showing 0.131. A parameter
    // in steps now holds exactly the normalised form of its step: what it does is the same,
    // and what the host reads back is what was saved.
    for (auto* parameter : apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ranged->getNormalisableRange().interval <= 0.0f)
            continue;
        const float now = ranged->getValue();
        const float exact = ranged->convertTo0to1 (ranged->convertFrom0to1 (now));
        if (now != exact)
            ranged->setValueNotifyingHost (exact);
    }
    return true;
}
} // namespace ondrel::state

namespace ondrel::presets
{
Values currentValues (juce::AudioProcessorValueTreeState& apvts)
{
    std::array<float, params::numParameters> plain{};
    const auto& all = apvts.processor.getParameters();
    jassert (all.size() == params::numParameters);
    for (int i = 0; i < all.size() && i < params::numParameters; ++i)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[i]))
            plain[(size_t)i] = ranged->convertFrom0to1 (ranged->getValue());
    return valuesOf (plain);
}

void applyValues (juce::AudioProcessorValueTreeState& apvts, const Values& values)
{
    for (auto* parameter : apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto found = values.find (ranged->paramID);
        const auto target = found != values.end() ? ranged->convertTo0to1 (found->second) : ranged->getDefaultValue();
        if (ranged->getValue() == target)
            continue;
        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (target);
        ranged->endChangeGesture();
    }
}

bool holdsValues (juce::AudioProcessorValueTreeState& apvts, const Values& values)
{
    for (auto* parameter : apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto found = values.find (ranged->paramID);
        const auto wanted = found != values.end() ? ranged->convertTo0to1 (found->second) : ranged->getDefaultValue();
        // Both in the parameter's own units, the wanted one as the parameter would hold it;
        // a step of rounding apart is the same setting.
        const auto& range = ranged->getNormalisableRange();
        const auto tolerance = 1.0e-5f * (range.end - range.start);
        if (std::abs (ranged->convertFrom0to1 (ranged->getValue()) - ranged->convertFrom0to1 (wanted)) > tolerance)
            return false;
    }
    return true;
}
} // namespace ondrel::presets
