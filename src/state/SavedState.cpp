// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/SavedState.h"

#include "parameters/NumberText.h"
#include "parameters/ParameterTable.h"

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace ondrel::state
{
namespace
{
    const juce::Identifier rootType{rootTypeName};
    const juce::Identifier paramType{"PARAM"};
    const juce::Identifier idProperty{"id"};
    const juce::Identifier valueProperty{"value"};

    // The block: magic, text length, text, zero byte.
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    constexpr int lengthOffset = 4;
    constexpr int textOffset = 8;

    // Our documents are a root and one element per parameter; room above that for what a
    // later version may add, and no more, so that no block, however made, costs more than
    // a few milliseconds or a deep recursion anywhere.
    constexpr int maxNesting = 32;
    constexpr int maxElements = 4096;
    constexpr int maxAttributes = 32;
    // The most one tag or comment may span (text between tags may run on). The reader is
    // fed in pieces and reports a tag only once it is whole, so a megabyte of attributes
    // in one tag would otherwise cost tens of milliseconds before any limit above could
    // look at it.
    constexpr int maxMarkupBytes = 64 * 1024;
    constexpr int pieceBytes = 16 * 1024;

    /** Reads a block's text into a tree with expat, the one reader that decides what the
        text means. Anything that is not plain well-formed UTF-8 XML of elements, attributes,
        text and comments is damage and gives no tree: a DOCTYPE (its declarations could
        add entities or default attribute values), an entity other than the five predefined
        ones and character references, a processing instruction, an attribute named twice,
        and anything beyond the limits above. Text is not part of a state and is dropped,
        as the framework's tree drops it. */
    class StateReader
    {
    public:
        /** The tree of the text's first `length` bytes (up to a zero byte); invalid when
            the text is damaged. */
        static juce::ValueTree read (const char* text, int length)
        {
            length = (int)(std::find (text, text + length, '\0') - text);
            StateReader reader;
            if (reader.parser == nullptr)
                return {};
            auto* p = reader.parser.get();
            for (int fed = 0;;)
            {
                const int piece = std::min (pieceBytes, length - fed);
                const bool last = fed + piece == length;
                if (XML_Parse (p, text + fed, piece, last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK || reader.damaged)
                    return {};
                fed += piece;
                if (last)
                    break;
                if (fed - reader.settled > maxMarkupBytes)
                    return {};
            }
            if (!reader.stack.empty())
                return {};
            return reader.root;
        }

    private:
        struct ParserDeleter
        {
            void operator() (XML_Parser p) const noexcept { XML_ParserFree (p); }
        };
        std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser{XML_ParserCreate ("UTF-8")};
        std::vector<juce::ValueTree> stack;
        juce::ValueTree root;
        int elements = 0;
        bool damaged = false;
        XML_Index settled = 0; // bytes up to the end of the last piece of markup or text read

        /** Notes that everything up to the end of what the reader reports now is read. */
        static void reported (void* self)
        {
            auto& r = *static_cast<StateReader*> (self);
            r.settled = XML_GetCurrentByteIndex (r.parser.get()) + XML_GetCurrentByteCount (r.parser.get());
        }

        /** The same for a tag, comment or declaration, which may span at most maxMarkupBytes:
            the check between pieces sees only what is still unread, so a tag that ends in
            the last piece is measured here. */
        static void reportedMarkup (void* self)
        {
            auto& r = *static_cast<StateReader*> (self);
            if (XML_GetCurrentByteCount (r.parser.get()) > maxMarkupBytes)
                return r.refuse();
            reported (self);
        }

        StateReader()
        {
            auto* p = parser.get();
            if (p == nullptr)
                return;
            XML_SetUserData (p, this);
#if ONDREL_EXPAT_HAS_REPARSE_DEFERRAL
            // A tag is reported as soon as it is whole, never held back for more text: the
            // check between pieces must see it as read. (The deferral guards against a
            // tag fed in many tiny pieces; ours come 16 kB at a time, and a tag cannot
            // grow past 64 kB, so reading it again costs little.)
            XML_SetReparseDeferralEnabled (p, XML_FALSE);
#endif
            XML_SetElementHandler (p, &StateReader::started, &StateReader::ended);
            XML_SetCharacterDataHandler (p, [] (void* self, const XML_Char*, int) { reported (self); });
            XML_SetCommentHandler (p, [] (void* self, const XML_Char*) { reportedMarkup (self); });
            XML_SetXmlDeclHandler (p,
                                   [] (void* self, const XML_Char*, const XML_Char*, int) { reportedMarkup (self); });
            // What no other handler reports (white space around the root) is read too.
            XML_SetDefaultHandlerExpand (p, [] (void* self, const XML_Char*, int) { reported (self); });
            XML_SetStartDoctypeDeclHandler (p, [] (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
                                            { static_cast<StateReader*> (self)->refuse(); });
            XML_SetEntityDeclHandler (p, [] (void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                             const XML_Char*, const XML_Char*, const XML_Char*)
                                      { static_cast<StateReader*> (self)->refuse(); });
            XML_SetSkippedEntityHandler (p, [] (void* self, const XML_Char*, int)
                                         { static_cast<StateReader*> (self)->refuse(); });
            XML_SetProcessingInstructionHandler (p, [] (void* self, const XML_Char*, const XML_Char*)
                                                 { static_cast<StateReader*> (self)->refuse(); });
        }

        void refuse()
        {
            damaged = true;
            XML_StopParser (parser.get(), XML_FALSE);
        }

        static void started (void* self, const XML_Char* name, const XML_Char** attributes)
        {
            auto& r = *static_cast<StateReader*> (self);
            if ((int)r.stack.size() >= maxNesting || ++r.elements > maxElements)
                return r.refuse();
            reportedMarkup (self);
            if (r.damaged)
                return;

            juce::ValueTree element{juce::Identifier (juce::String::fromUTF8 (name))};
            for (int i = 0; attributes[i] != nullptr; i += 2)
            {
                if (i / 2 >= maxAttributes)
                    return r.refuse();
                // As the framework's tree reads XML: a "base64:" name holds binary data.
                const auto attribute = juce::String::fromUTF8 (attributes[i]);
                const auto value = juce::String::fromUTF8 (attributes[i + 1]);
                juce::MemoryBlock binary;
                if (attribute.startsWith ("base64:") && binary.fromBase64Encoding (value))
                    element.setProperty (attribute.substring (7), binary, nullptr);
                else
                    element.setProperty (attribute, value, nullptr);
            }

            if (r.stack.empty())
                r.root = element;
            else
                r.stack.back().appendChild (element, nullptr);
            r.stack.push_back (element);
        }

        static void ended (void* self, const XML_Char*)
        {
            // The parser still reports the end of an element whose start was refused (an
            // empty-element tag is its own end): nothing of it was kept, so nothing is
            // taken off.
            auto& r = *static_cast<StateReader*> (self);
            if (r.damaged)
                return;
            if (r.stack.empty())
                return r.refuse();
            r.stack.pop_back();
            reportedMarkup (self);
        }
    };

    /** Turns every number the tree holds into its text, written the same whatever the
        process locale; the framework's own conversion follows the global C++ locale. */
    void writeNumbersAsText (juce::ValueTree tree)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            if (const auto& value = tree[name]; value.isDouble())
                tree.setProperty (name, text::exact ((double)value), nullptr);
        }
        for (auto child : tree)
            writeNumbersAsText (child);
    }

    /** The block of a tree: magic, the text's length, the single-line XML, a zero byte. */
    void writeBlock (const juce::ValueTree& tree, juce::MemoryBlock& dest)
    {
        const auto xml = tree.createXml();
        dest.reset();
        {
            juce::MemoryOutputStream out (dest, false);
            out.writeInt ((int)magic);
            out.writeInt (0);
            xml->writeTo (out, juce::XmlElement::TextFormat().singleLine());
            out.writeByte (0);
        }
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32)dest.getSize() - textOffset - 1);
        std::memcpy (static_cast<char*> (dest.getData()) + lengthOffset, &length, sizeof length);
    }

    /** Whether an element names one of our parameters (the framework's tree connects a
        parameter to any child with its id, whatever the child's type). */
    bool namesOurs (const juce::ValueTree& child) { return params::indexOf (child[idProperty].toString()) >= 0; }

    bool isOurs (const juce::ValueTree& child) { return child.hasType (paramType) && namesOurs (child); }

    /** The tree with only what is ours: each parameter's id and value. */
    juce::ValueTree parametersOnly (const juce::ValueTree& tree)
    {
        juce::ValueTree ours (tree.getType());
        for (const auto& child : tree)
            if (isOurs (child))
            {
                juce::ValueTree param (paramType);
                param.setProperty (idProperty, child[idProperty], nullptr);
                param.setProperty (valueProperty, child[valueProperty], nullptr);
                ours.appendChild (param, nullptr);
            }
        return ours;
    }
} // namespace

juce::ValueTree readTree (const char* text, int length)
{
    if (text == nullptr || length <= 0)
        return {};
    return StateReader::read (text, length);
}

void write (juce::ValueTree tree, juce::MemoryBlock& dest)
{
    writeNumbersAsText (tree);
    writeBlock (tree, dest);

    // What a restore kept that is not ours can come back past the reader's limits: written
    // escaped, one tag up to six times longer ("&quot;" for '"'), and with the parameters a
    // document lacked added to its elements. The project would then not load its own
    // settings again, so the block is read back as a restore reads it, and if refused,
    // saved with the parameters alone.
    if (!StateReader::read (static_cast<const char*> (dest.getData()) + textOffset,
                            (int)dest.getSize() - textOffset - 1)
             .isValid())
        writeBlock (parametersOnly (tree), dest);
}

juce::ValueTree read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= textOffset || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto textLength =
        std::min ((int)juce::ByteOrder::littleEndianInt (bytes + lengthOffset), sizeInBytes - textOffset);
    if (textLength <= 0)
        return {};
    auto tree = StateReader::read (bytes + textOffset, textLength);
    if (!tree.isValid() || !tree.getType().toString().equalsIgnoreCase (rootType.toString()))
        return {};

    // Accepted in any letter case, saved back as our own.
    if (tree.getType() != rootType)
    {
        juce::ValueTree renamed (rootType);
        renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
        tree = renamed;
    }

    // "nan" reads as a number and slips through the range clamping into the parameter;
    // like any other value that is not a number it counts as 0. A child for no parameter
    // of ours is kept as it came.
    for (auto child : tree)
    {
        const auto* value = child.getPropertyPointer (valueProperty);
        if (value != nullptr && std::isnan ((double)*value) && namesOurs (child))
            child.setProperty (valueProperty, 0.0, nullptr);
    }
    return tree;
}

StoreState::StoreState() { reset(); }

void StoreState::reset()
{
    // A fresh framework tree names its parameters in the order of their IDs, each with
    // its id and then its value.
    tree = juce::ValueTree (rootType);
    std::array<int, params::numParameters> order{};
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int)i;
    std::sort (order.begin(), order.end(),
               [] (int a, int b)
               { return std::strcmp (params::table[(size_t)a].id, params::table[(size_t)b].id) < 0; });
    for (const int i : order)
    {
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, juce::String (params::table[(size_t)i].id), nullptr);
        tree.appendChild (child, nullptr);
        bound[(size_t)i] = child;
    }
}

void StoreState::flush (params::ParameterStore& store)
{
    // As the framework's tree flushes: a parameter that changed writes its value unless
    // the element's text already reads as it.
    for (size_t i = 0; i < bound.size(); ++i)
    {
        if (!store.takeChange ((int)i))
            continue;
        auto& child = bound[i];
        const float value = store.get ((int)i);
        const auto* held = child.getPropertyPointer (valueProperty);
        if (held == nullptr || (float)*held != value)
            child.setProperty (valueProperty, value, nullptr);
    }
}

juce::ValueTree StoreState::copyState (params::ParameterStore& store)
{
    flush (store);
    return tree.createCopy();
}

void StoreState::save (params::ParameterStore& store, juce::MemoryBlock& dest) { write (copyState (store), dest); }

bool StoreState::restore (params::ParameterStore& store, const void* data, int sizeInBytes)
{
    auto restored = read (data, sizeInBytes);
    if (!restored.isValid())
        return false;

    // Every parameter the document does not name keeps its value; one added after 0.5.2
    // takes its default (the adapter does the same on the framework's tree).
    for (size_t i = 0; i < params::table.size(); ++i)
    {
        const auto id = juce::String (params::table[i].id);
        if (restored.getChildWithProperty (idProperty, id).isValid())
            continue;
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty,
                           (int)i >= params::numParametersIn052 ? store.toPlain ((int)i, store.freshNormalised ((int)i))
                                                                : store.get ((int)i),
                           nullptr);
        restored.appendChild (child, nullptr);
    }

    // Each element naming a parameter (the last of several) holds its value: set where it
    // differs from the value held, through the normalised value, as the framework sets it.
    // Changes not yet saved go into the new tree.
    tree = restored;
    for (auto child : tree)
    {
        const int i = params::indexOf (child[idProperty].toString());
        if (i < 0)
            continue;
        bound[(size_t)i] = child;
        const float value = child.getProperty (valueProperty, store.toPlain (i, store.freshNormalised (i)));
        if (value != store.get (i))
            store.setNormalised (i, store.toNormalised (i, value));
    }
    flush (store);

    // A parameter in steps holds exactly the normalised form of its step.
    for (size_t i = 0; i < params::table.size(); ++i)
    {
        if (store.range ((int)i).interval <= 0.0f)
            continue;
        const float now = store.normalised ((int)i);
        const float exact = store.toNormalised ((int)i, store.toPlain ((int)i, now));
        if (now != exact)
            store.setNormalised ((int)i, exact);
    }
    return true;
}
} // namespace ondrel::state
