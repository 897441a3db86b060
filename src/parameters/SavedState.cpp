#include "parameters/SavedState.h"

namespace ondrel::state
{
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

    apvts.replaceState (juce::ValueTree::fromXml (*xml));
}
} // namespace ondrel::state
