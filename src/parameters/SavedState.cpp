#include "parameters/SavedState.h"

namespace ondrel::state
{
namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };
} // namespace

void save (juce::AudioProcessorValueTreeState& apvts, juce::MemoryBlock& dest)
{
    // copyState flushes every parameter into its PARAM child under the tree's lock.
    const auto xml = apvts.copyState().createXml();
    dest.reset();
    juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

void restore (juce::AudioProcessorValueTreeState& apvts, const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // The framework would reset a parameter the document does not name to its default;
    // a state from a build with fewer parameters must leave the others as they are, so
    // name them here with their current values.
    auto tree = juce::ValueTree::fromXml (*xml);
    for (auto* parameter : apvts.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || tree.getChildWithProperty (idProperty, ranged->paramID).isValid())
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, ranged->paramID, nullptr);
        child.setProperty (valueProperty, apvts.getRawParameterValue (ranged->paramID)->load(), nullptr);
        tree.appendChild (child, nullptr);
    }

    apvts.replaceState (tree);
}
} // namespace ondrel::state
