#include "parameters/SavedState.h"

#include <algorithm>
#include <cmath>
#include <iterator>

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

    // Well-formed UTF-8 (the Unicode standard's table of byte sequences): for each lead
    // byte range, how many continuation bytes follow and the range of the first of them.
    // Later continuation bytes are always 0x80 to 0xbf.
    struct Utf8Lead
    {
        unsigned char first, last;
        int continuationBytes;
        unsigned char low, high;
    };
    constexpr Utf8Lead utf8Leads[] = {
        { 0xc2, 0xdf, 1, 0x80, 0xbf }, { 0xe0, 0xe0, 2, 0xa0, 0xbf }, { 0xe1, 0xec, 2, 0x80, 0xbf },
        { 0xed, 0xed, 2, 0x80, 0x9f }, { 0xee, 0xef, 2, 0x80, 0xbf }, { 0xf0, 0xf0, 3, 0x90, 0xbf },
        { 0xf1, 0xf3, 3, 0x80, 0xbf }, { 0xf4, 0xf4, 3, 0x80, 0x8f },
    };

    /** True when the text (up to `length` bytes or a zero byte) is well-formed UTF-8. The
        framework's own check lets overlong forms through, which its XML reader turns into
        names it then writes back as broken text; a sequence cut short makes it read past
        the end of the buffer. */
    bool isWellFormedUtf8 (const char* text, int length)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (text);
        for (int i = 0; i < length && bytes[i] != 0;)
        {
            if (bytes[i] < 0x80)
            {
                ++i;
                continue;
            }
            const auto c = bytes[i];
            const auto* lead = std::find_if (std::begin (utf8Leads), std::end (utf8Leads),
                                             [c] (const Utf8Lead& l) { return c >= l.first && c <= l.last; });
            if (lead == std::end (utf8Leads) || i + lead->continuationBytes >= length)
                return false;
            for (int k = 1; k <= lead->continuationBytes; ++k)
            {
                const auto low = k == 1 ? lead->low : (unsigned char) 0x80;
                const auto high = k == 1 ? lead->high : (unsigned char) 0xbf;
                if (bytes[i + k] < low || bytes[i + k] > high)
                    return false;
            }
            i += lead->continuationBytes + 1;
        }
        return true;
    }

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

    // Our documents nest two levels deep. The framework's XML reader recurses once per
    // level, so a damaged block nesting thousands deep would overflow the stack.
    constexpr int maxNesting = 32;

    /** True when elements nest deeper than maxNesting. Counts element starts and ends as
        the reader sees them: quoted attribute values, comments and declarations do not
        count. */
    bool nestsTooDeep (const char* text, int length)
    {
        enum class In
        {
            content,
            tag,
            quoted,
            declaration
        };
        auto state = In::content;
        char quote = 0;
        int depth = 0;
        for (int i = 0; i < length && text[i] != 0; ++i)
        {
            const char c = text[i];
            switch (state)
            {
                case In::quoted:
                    if (c == quote)
                        state = In::tag;
                    break;
                case In::declaration:
                    if (c == '>')
                        state = In::content;
                    break;
                case In::tag:
                    if (c == '"' || c == '\'')
                    {
                        quote = c;
                        state = In::quoted;
                    }
                    else if (c == '>')
                    {
                        state = In::content;
                        if (text[i - 1] == '/')
                            --depth;
                    }
                    break;
                case In::content:
                    if (c != '<')
                        break;
                    {
                        const char next = i + 1 < length ? text[i + 1] : 0;
                        if (next == '?' || next == '!')
                            state = In::declaration;
                        else if (next == '/')
                            --depth, state = In::tag;
                        else if (++depth > maxNesting)
                            return true;
                        else
                            state = In::tag;
                    }
                    break;
            }
        }
        return false;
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

    // Text that is not well-formed UTF-8, nests too deep or carries a stray processing instruction is damage
    // the framework's XML reader does not survive; see the helpers above.
    const auto* bytes = static_cast<const char*> (data);
    const auto textLength =
        std::min ((int) juce::ByteOrder::littleEndianInt (bytes + lengthOffset), sizeInBytes - textOffset);
    if (textLength <= 0 || ! isWellFormedUtf8 (bytes + textOffset, textLength)
        || nestsTooDeep (bytes + textOffset, textLength)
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
    {
        const auto* value = child.getPropertyPointer (valueProperty);
        if (value != nullptr && std::isnan ((double) *value))
            child.setProperty (valueProperty, 0.0, nullptr);
    }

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
