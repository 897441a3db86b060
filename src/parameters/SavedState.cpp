// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameters/SavedState.h"

#include "parameters/NumberText.h"
#include "parameters/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace ondrel::state
{
namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    // The block: magic, text length, text, zero byte.
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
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

    // Our documents nest two levels deep. The framework's XML reader recurses once per
    // level, so a damaged block nesting thousands deep would overflow the stack.
    constexpr int maxNesting = 32;

    /** Follows a text the way the framework's XML reader reads it (the same characters,
        whitespace, comments, quotes and entities, in the same order) without building
        anything, to find what that reader does not survive:
        - elements nested deeper than maxNesting;
        - a processing instruction inside an element, which, followed by text, sends the
          reader round in a loop for ever (our documents have one only in front, the XML
          declaration);
        - entities declared in a DOCTYPE, whose text the reader parses as more elements
          that no check here sees;
        - a character reference cut off by the end of the text, after which the reader
          goes on past the end.
        Comments, quoted values and character data are skipped exactly where the reader
        skips them, so none of them hides or fakes an element. Other damage the reader
        reports as a parse error, which the restore refuses anyway. */
    class ReaderWalk
    {
    public:
        explicit ReaderWalk (const juce::String& text) : input (text.getCharPointer()) {}

        bool findsDamage()
        {
            skipSpace();
            if (input.compareUpTo (juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            {
                if (declaresEntities())
                    return true;
                skipSpace();
            }
            if (outOfData || *input != '<')
                return damaged;
            ++input;
            if (readTag() != Tag::opened)
                return damaged;

            for (int depth = 1; depth > 0 && ! damaged && ! outOfData;)
            {
                const auto beforeSpace = input;
                skipSpace (inContent);
                if (outOfData || damaged)
                    break;
                if (*input != '<')
                {
                    input = beforeSpace;
                    skipText();
                }
                else if (input[1] == '/')
                {
                    if (const auto close = input.indexOf ((juce::juce_wchar) '>'); close >= 0)
                        input += close + 1;
                    --depth;
                }
                else if (input[1] == '!' && (input + 2).compareUpTo (juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    input += 9;
                    skipPast ("]]>");
                }
                else
                {
                    ++input;
                    const auto tag = readTag();
                    if (tag == Tag::opened && ++depth > maxNesting)
                        return true;
                    if (tag == Tag::nameMissing) // the reader gives up on the parent
                        --depth;
                }
            }
            return damaged;
        }

    private:
        enum class Tag
        {
            opened,
            closed,
            nameMissing
        };
        static constexpr bool inContent = true;

        juce::String::CharPointerType input;
        bool outOfData = false, damaged = false;

        static bool isIdentifierChar (juce::juce_wchar c)
        {
            return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
        }

        void skipIdentifier()
        {
            while (isIdentifierChar (*input))
                ++input;
        }

        juce::juce_wchar nextChar()
        {
            const auto c = input.getAndAdvance();
            if (c == 0)
            {
                outOfData = true;
                --input;
            }
            return c;
        }

        /** Moves past the next `end`; with none left, to the end of the text. */
        void skipPast (const char* end)
        {
            const auto at = input.indexOf (juce::CharPointer_ASCII (end));
            if (at < 0)
                outOfData = true;
            else
                input += at + (int) std::strlen (end);
        }

        /** Whitespace, comments and processing instructions, which the reader skips
            between any two parts of a document. */
        void skipSpace (bool content = false)
        {
            for (;;)
            {
                input.incrementToEndOfWhitespace();
                if (input.isEmpty())
                {
                    outOfData = true;
                    return;
                }
                if (*input != '<')
                    return;
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    skipPast ("-->");
                }
                else if (input[1] == '?')
                {
                    damaged = damaged || content;
                    input += 2;
                    skipPast ("?>");
                }
                else
                    return;
                if (outOfData)
                    return;
            }
        }

        /** The DOCTYPE, its angle brackets balanced; true when it declares entities. */
        bool declaresEntities()
        {
            input += 9;
            const auto start = input;
            for (int open = 1; open > 0;)
            {
                const auto c = nextChar();
                if (outOfData)
                    return false;
                open += c == '<' ? 1 : (c == '>' ? -1 : 0);
            }
            return juce::String (start, input).containsIgnoreCase ("<!entity");
        }

        /** After '&': the reader's five named entities, character references, and any
            other name up to the next ';'. */
        void skipEntity()
        {
            ++input;
            for (const auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (named), (int) std::strlen (named)) == 0)
                {
                    input += (int) std::strlen (named);
                    return;
                }

            if (*input != '#')
            {
                if (const auto semicolon = input.indexOf ((juce::juce_wchar) ';'); semicolon >= 0)
                    input += semicolon + 1;
                else
                    outOfData = true;
                return;
            }

            ++input;
            if (*input == 'x' || *input == 'X')
            {
                ++input;
                for (int digits = 0; *input != ';'; ++input)
                    if (juce::CharacterFunctions::getHexDigitValue (*input) < 0 || ++digits > 8)
                    {
                        // The reader steps over the character that ended the digits, even
                        // when it is the end of the text.
                        damaged = damaged || input.isEmpty();
                        break;
                    }
                ++input;
            }
            else if (*input >= '0' && *input <= '9')
            {
                for (int digits = 0; *input != ';'; ++input)
                    if (input.isEmpty())
                        return;
                    else if (++digits > 12)
                        break;
                ++input;
            }
        }

        /** Text between elements, up to the next '<' that does not open a comment. */
        void skipText()
        {
            while (! outOfData)
            {
                const auto c = *input;
                if (c == 0)
                    outOfData = true;
                else if (c == '&')
                    skipEntity();
                else if (c != '<')
                    ++input;
                else if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    skipPast ("-->");
                }
                else
                    return;
            }
        }

        /** A quoted attribute value, entities included. */
        void skipQuoted()
        {
            const auto quote = nextChar();
            while (! outOfData)
            {
                const auto c = *input;
                if (c == quote)
                {
                    ++input;
                    return;
                }
                if (c == 0)
                    outOfData = true;
                else if (c == '&')
                    skipEntity();
                else
                    ++input;
            }
        }

        /** After '<': the tag's name and attributes. Only "opened" is followed by children. */
        Tag readTag()
        {
            if (! isIdentifierChar (*input))
            {
                skipSpace();
                if (! isIdentifierChar (*input))
                    return Tag::nameMissing;
            }
            skipIdentifier();

            for (;;)
            {
                skipSpace();
                if (outOfData)
                    return Tag::closed;
                const auto c = *input;
                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    return Tag::closed;
                }
                if (c == '>')
                {
                    ++input;
                    return Tag::opened;
                }
                if (! isIdentifierChar (c))
                    return Tag::closed;

                skipIdentifier();
                skipSpace();
                if (nextChar() != '=')
                    return Tag::closed;
                skipSpace();
                if (*input != '"' && *input != '\'')
                    return Tag::closed;
                skipQuoted();
            }
        }
    };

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

    /** Turns every number the tree holds into its text, written the same whatever the
        process locale; the framework's own conversion follows the global C++ locale. */
    void writeNumbersAsText (juce::ValueTree tree)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            if (const auto& value = tree[name]; value.isDouble())
                tree.setProperty (name, text::exact ((double) value), nullptr);
        }
        for (auto child : tree)
            writeNumbersAsText (child);
    }
} // namespace

void save (juce::AudioProcessorValueTreeState& apvts, juce::MemoryBlock& dest)
{
    // copyState flushes every parameter into its PARAM child under the tree's lock; the
    // copy is ours to change.
    auto tree = apvts.copyState();
    writeNumbersAsText (tree);
    const auto xml = tree.createXml();
    dest.reset();
    juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

void restore (juce::AudioProcessorValueTreeState& apvts, const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= textOffset || juce::ByteOrder::littleEndianInt (data) != magic)
        return;

    // Text that is not well-formed UTF-8, or that the framework's XML reader would not
    // survive, is damage; see the helpers above.
    const auto* bytes = static_cast<const char*> (data);
    const auto textLength =
        std::min ((int) juce::ByteOrder::littleEndianInt (bytes + lengthOffset), sizeInBytes - textOffset);
    if (textLength <= 0 || ! isWellFormedUtf8 (bytes + textOffset, textLength))
        return;
    const auto text = juce::String::fromUTF8 (bytes + textOffset, textLength);
    if (ReaderWalk (text).findsDamage())
        return;

    const auto xml = juce::parseXML (text);
    const auto type = apvts.state.getType().toString();
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (type) || repeatsAnAttribute (*xml))
        return;

    // Accepted in any letter case, saved back as our own.
    xml->setTagName (type);
    auto tree = juce::ValueTree::fromXml (*xml);

    // "nan" reads as a number and slips through the range clamping into the parameter;
    // like any other value that is not a number it counts as 0. A child for no parameter
    // of ours is kept as it came.
    for (auto child : tree)
    {
        const auto* value = child.getPropertyPointer (valueProperty);
        if (value != nullptr && std::isnan ((double) *value)
            && apvts.getParameter (child[idProperty].toString()) != nullptr)
            child.setProperty (valueProperty, 0.0, nullptr);
    }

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
}
} // namespace ondrel::state
