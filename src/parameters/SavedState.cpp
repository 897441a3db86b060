#include "parameters/SavedState.h"

#include <cmath>

namespace ondrel::state
{
namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    // The block: magic, text length, text, zero byte.
    constexpr int lengthOffset = 4;
    constexpr int textOffset = 8;

    /** True when a processing instruction ("<?...?>") appears anywhere but at the start,
        where our documents have their XML declaration. Inside an element and followed by
        text, one sends the framework's parser round in a loop for ever. */
    bool hasStrayProcessingInstruction (const juce::String& text)
    {
        auto rest = text.trimStart();
        if (rest.startsWith ("<?"))
            rest = rest.fromFirstOccurrenceOf ("?>", false, false);
        return rest.contains ("<?");
    }

    /** True when an element names an attribute twice, which well-formed XML never does.
        The framework keeps both: its tree reads the first and writes back the last. */
    bool repeatsAnAttribute (const juce::XmlElement& element)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            for (int j = i + 1; j < element.getNumAttributes(); ++j)
                if (element.getAttributeName (i) == element.getAttributeName (j))
                    return true;
        for (const auto* child : element.getChildIterator())
            if (repeatsAnAttribute (*child))
                return true;
        return false;
    }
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
    if (data == nullptr || sizeInBytes <= textOffset)
        return;

    // The framework's text reading assumes valid UTF-8: a sequence cut short at the end of
    // the text makes it step past the end of the buffer. Such a block is damaged anyway.
    const auto* bytes = static_cast<const char*> (data);
    const auto textLength =
        std::min ((int) juce::ByteOrder::littleEndianInt (bytes + lengthOffset), sizeInBytes - textOffset);
    if (textLength <= 0 || ! juce::CharPointer_UTF8::isValidString (bytes + textOffset, textLength)
        || hasStrayProcessingInstruction (juce::String::fromUTF8 (bytes + textOffset, textLength)))
        return;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString())
        || repeatsAnAttribute (*xml))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    // "nan" reads as a number and slips through the range clamping into the parameter;
    // like any other value that is not a number it counts as 0.
    for (auto child : tree)
        if (const auto* value = child.getPropertyPointer (valueProperty); value != nullptr && std::isnan ((double) *value))
            child.setProperty (valueProperty, 0.0, nullptr);

    // The framework would reset a parameter the document does not name to its default;
    // a state from a build with fewer parameters must leave the others as they are, so
    // name them here with their current values.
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
