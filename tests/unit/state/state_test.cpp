// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameters/NumberText.h"
#include "parameters/ParameterStore.h"
#include "state/SavedState.h"
#include "support/Locales.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using ondrel::params::table;

/** The parameters and their saved state as every format holds them: a parameter store
    with its state (the adapter matches it to the bit, adapter_test). The calls are those
    a host makes of the plug-in. */
struct StoredChorus
{
    ondrel::params::ParameterStore store;
    ondrel::state::StoreState state;

    void getStateInformation (juce::MemoryBlock& block) { state.save (store, block); }
    void setStateInformation (const void* data, int size) { state.restore (store, data, size); }
    /** A parameter's value in its own units, as the signal path reads it. */
    float value (const char* id) const { return store.get (ondrel::params::indexOf (id)); }
};

/** Sets a parameter to a value in its own units, as automation would. */
void setParam (StoredChorus& p, const char* id, float value) { p.store.setPlain (ondrel::params::indexOf (id), value); }

juce::MemoryBlock save (StoredChorus& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A block in the saved-state format around an arbitrary text, with a chosen length field.
constexpr int trueLength = std::numeric_limits<int>::min();

juce::MemoryBlock blockAround (const std::string& bytes, int lengthField = trueLength)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto size = (int)bytes.size();
    out.writeInt (lengthField == trueLength ? size : lengthField);
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockAround (const juce::String& xml, int lengthField = trueLength)
{
    return blockAround (xml.toStdString(), lengthField);
}

juce::MemoryBlock blockAround (const char* xml, int lengthField = trueLength)
{
    return blockAround (std::string (xml), lengthField);
}

/** n attributes with distinct names, a0="" a1="" ... */
std::string attributeRun (int n)
{
    std::string run;
    for (int i = 0; i < n; ++i)
        run += "a" + std::to_string (i) + "=\"\" ";
    return run;
}

juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 ((const char*)block.getData() + 8, (int)block.getSize() - 9);
}

juce::String values (StoredChorus& p)
{
    juce::String s;
    for (int i = 0; i < ondrel::params::numParameters; ++i)
        s << p.store.normalised (i) << ";";
    return s;
}

// The skewed parameters (rate, split2, split3) hold their defaults as the framework's
// round trip through the normalised value leaves them, to the last bit of a float.
TEST (SavedState, FreshInstanceBlockByteForByte)
{
    StoredChorus p;
    const auto block = save (p);
    const juce::String expectedXml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OndrelChorus>"
        "<PARAM id=\"amtair\" value=\"0.800000011920929\"/><PARAM id=\"amtbody\" value=\"0.75\"/>"
        "<PARAM id=\"amtlow\" value=\"0.0\"/><PARAM id=\"amtmids\" value=\"1.0\"/>"
        "<PARAM id=\"bloom\" value=\"0.5\"/><PARAM id=\"bloomon\" value=\"0.0\"/>"
        "<PARAM id=\"depth\" value=\"0.5\"/><PARAM id=\"lush\" value=\"0.6000000238418579\"/>"
        "<PARAM id=\"mix\" value=\"0.5\"/><PARAM id=\"output\" value=\"0.0\"/>"
        "<PARAM id=\"rate\" value=\"0.4999999701976776\"/><PARAM id=\"split1\" value=\"200.0\"/>"
        "<PARAM id=\"split2\" value=\"1000.000061035156\"/><PARAM id=\"split3\" value=\"3999.999755859375\"/>"
        "<PARAM id=\"spread\" value=\"0.4000000059604645\"/><PARAM id=\"swirl\" value=\"0.5\"/>"
        "<PARAM id=\"sync\" value=\"0.0\"/><PARAM id=\"syncnote\" value=\"3.0\"/>"
        "<PARAM id=\"width\" value=\"0.800000011920929\"/></OndrelChorus>";

    const auto expected = blockAround (expectedXml);
    ASSERT_EQ (block.getSize(), expected.getSize())
        << juce::String::fromUTF8 ((const char*)block.getData() + 8, (int)block.getSize() - 9);
    EXPECT_EQ (block, expected) << juce::String::fromUTF8 ((const char*)block.getData() + 8, (int)block.getSize() - 9);
    EXPECT_EQ (((const char*)block.getData())[block.getSize() - 1], 0);
}

TEST (SavedState, RoundTripIsByteIdentical)
{
    StoredChorus a;
    setParam (a, "rate", 1.7f);
    setParam (a, "split2", 2222.0f);
    setParam (a, "output", -7.5f);
    setParam (a, "bloomon", 1.0f);
    setParam (a, "amtlow", 0.33f);
    const auto first = save (a);

    StoredChorus b;
    b.setStateInformation (first.getData(), (int)first.getSize());
    EXPECT_EQ (values (a), values (b));
    EXPECT_EQ (save (b), first);
}

// A host may leave any parameter at any normalised value, a switch at 0.131 (which reads
// as off) among them, and then restore a state: every parameter must come back to the
// value it had when saved, as the host's automation lanes and controls read it, not just
// to a value that sounds the same. Switches and choices exactly.
TEST (SavedState, RestoreSetsEveryParameterExactlyWhateverItWasBefore)
{
    const std::vector<std::pair<const char*, float>> savedSettings[] = {
        {}, // the defaults: both switches off
        {{"bloomon", 1.0f}, {"sync", 1.0f}, {"syncnote", 5.0f}, {"rate", 2.7f}, {"split2", 1234.5f}},
    };
    juce::Random random (20240611);
    for (const auto& settings : savedSettings)
    {
        StoredChorus p;
        for (const auto& [id, value] : settings)
            setParam (p, id, value);
        const auto block = save (p);
        std::vector<float> saved;
        for (int i = 0; i < ondrel::params::numParameters; ++i)
            saved.push_back (p.store.normalised (i));

        for (int round = 0; round < 40; ++round)
        {
            // Values a host sends: anything in 0..1, and now and then a switch just off
            // or on, or a choice just beside one of its steps.
            for (int i = 0; i < ondrel::params::numParameters; ++i)
            {
                float v = random.nextFloat();
                if (round % 4 == 1)
                    v = std::nextafter (0.0f, 1.0f) * (float)(1 + random.nextInt (1000));
                else if (round % 4 == 3)
                    v = 1.0f - 0.0001f * random.nextFloat();
                p.store.setNormalised (i, v);
            }
            p.setStateInformation (block.getData(), (int)block.getSize());
            for (int i = 0; i < ondrel::params::numParameters; ++i)
            {
                const float expected = saved[(size_t)i];
                SCOPED_TRACE (juce::String (table[(size_t)i].id) + " in round " + juce::String (round) +
                              " of the settings with " + juce::String (settings.size()) + " changes");
                // A state holds values in the parameters' own units: a continuous one comes
                // back through its range's mapping, to within a float's rounding.
                if (p.store.range (i).interval > 0.0f)
                    EXPECT_EQ (p.store.normalised (i), expected);
                else
                    EXPECT_NEAR (p.store.normalised (i), expected, 1.0e-6f);
            }
        }
    }
}

TEST (SavedState, DamagedBlocksChangeNothing)
{
    StoredChorus p;
    setParam (p, "depth", 0.9f);
    const auto before = save (p);
    // Each damaged document also names depth, so a block that got through would show.
    const juce::String param = "<PARAM id=\"depth\" value=\"0.1\"/>";
    const juce::String good = "<OndrelChorus>" + param + "</OndrelChorus>";
    const auto inRoot = [&param] (const std::string& inner)
    { return "<OndrelChorus>" + param.toStdString() + inner + "</OndrelChorus>"; };

    auto wrongMagic = blockAround (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock shortBlock (before.getData(), 8);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"8 bytes", shortBlock},
        {"another magic", wrongMagic},
        {"length 0", blockAround (good, 0)},
        {"negative length", blockAround (good, -5)},
        {"another root", blockAround ("<SomethingElse>" + param + "</SomethingElse>")},
        {"not XML", blockAround ("not xml at all")},
        {"cut off", blockAround ("<OndrelChorus>" + param)},
        // Text the XML reader would take apart wrongly: not UTF-8, and an overlong form
        // of "R" that it would read as a name and save back as broken text.
        {"not UTF-8", blockAround (inRoot ("<X a=\"\xff\xfe\"/>"))},
        {"cut-off UTF-8", blockAround (inRoot ("<X a=\"\xe2\x82\"/>"))},
        {"overlong UTF-8", blockAround (inRoot ("<PA\xc1\x92"
                                                "AM id=\"mix\" value=\"0.2\"/>"))},
        {"surrogate in UTF-8", blockAround (inRoot ("<X a=\"\xed\xa0\x80\"/>"))},
        // The tree would read one value and save the other.
        {"repeated attribute",
         blockAround ("<OndrelChorus><PARAM id=\"depth\" value=\"0.1\" value=\"0.2\"/></OndrelChorus>")},
        // Inside an element, a processing instruction before text sends the reader into a
        // loop for ever; our documents never have one there.
        {"processing instruction", blockAround ("<OndrelChorus><?x?>" + param + "</OndrelChorus>")},
        {"processing instruction before text", blockAround (inRoot ("<?x?>a"))},
        // Entities declared in a DOCTYPE expand to elements no check sees.
        {"declared entity",
         blockAround ("<!DOCTYPE OndrelChorus [<!ENTITY e \"<PARAM id='mix' value='0.2'/>\">]>" + inRoot ("&e;"))},
        // A character reference cut off by the end of the text makes the reader go past it.
        {"cut-off character reference", blockAround (inRoot ("&#x"))},
        // Nesting deep enough to exhaust the reader's stack: plain, and behind quoted
        // "/>", comments, comments inside tags and character references that swallow
        // the closing tags as the reader reads them.
        {"deep nesting", blockAround (inRoot ((juce::String::repeatedString ("<a>", 30000) +
                                               juce::String::repeatedString ("</a>", 30000))
                                                  .toStdString()))},
        {"deep nesting behind quotes",
         blockAround (inRoot (juce::String::repeatedString ("<a x=\"/>\"><!-- \" -->", 30000).toStdString()))},
        {"deep nesting behind comments in tags",
         blockAround (inRoot (juce::String::repeatedString ("<a <!-- /> -->>", 30000).toStdString()))},
        {"deep nesting behind character references",
         blockAround (inRoot (juce::String::repeatedString ("<a>&#1234567890</a>", 30000).toStdString()))},
        {"33 levels",
         blockAround (inRoot (
             (juce::String::repeatedString ("<a>", 32) + juce::String::repeatedString ("</a>", 32)).toStdString()))},
        // An entity name is no place for markup: neither elements nested past any limit
        // nor a parameter smuggled in may come out of one (mix must stay where it was).
        {"elements inside an entity",
         blockAround (inRoot ("&" + juce::String::repeatedString ("<a>", 100000).toStdString() + ";"))},
        {"parameter inside an entity", blockAround (inRoot ("&<PARAM id=\"mix\" value=\"0.123\"/>;"))},
        {"undeclared entity", blockAround (inRoot ("<X a=\"&e;\"/>"))},
        // Declarations could define entities or default attribute values; our blocks
        // never have any.
        {"DOCTYPE", blockAround ("<!DOCTYPE OndrelChorus>" + inRoot (""))},
        {"attribute default from a DOCTYPE",
         blockAround ("<!DOCTYPE OndrelChorus [<!ATTLIST PARAM value CDATA \"0.2\">]>" +
                      inRoot ("<PARAM id=\"mix\"/>"))},
        {"external DOCTYPE and an entity", blockAround ("<!DOCTYPE OndrelChorus SYSTEM \"x.dtd\">" + inRoot ("&e;"))},
        // Attribute runs and element counts far past anything a state holds.
        {"4000 attributes",
         blockAround ("<OndrelChorus><PARAM id=\"depth\" value=\"0.1\" " + attributeRun (4000) + "/></OndrelChorus>")},
        {"100000 elements", blockAround (inRoot (juce::String::repeatedString ("<a/>", 100000).toStdString()))},
        {"a tag of 100 kB", blockAround (inRoot ("<X a=\"" + std::string (100000, 'x') + "\"/>"))},
        {"a comment of 100 kB", blockAround (inRoot ("<!--" + std::string (100000, 'x') + "-->"))},
        {"text after the root",
         blockAround ("<OndrelChorus>" + param + "</OndrelChorus><PARAM id=\"mix\" value=\"0.2\"/>")},
    };
    for (const auto& [name, block] : cases)
    {
        p.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_EQ (save (p), before) << name;
        p.setStateInformation (before.getData(), (int)before.getSize()); // so one failure shows once
    }
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (save (p), before);
}

// Every limit of the reader holds exactly wherever it is met: on the root, on an element
// inside it, early in a long state and in its last piece (a long state is read in 16 kB
// pieces). At the limit the state restores; one past it, it is refused and nothing changes.
TEST (SavedState, LimitsHoldExactlyWherever)
{
    constexpr int levels = 32, elements = 4096, attributes = 32, markupBytes = 64 * 1024;
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const std::string depth = "<PARAM id=\"depth\" value=\"0.1\"/>";
    // Text may run on between tags; 40 kB of it puts what follows into a later piece.
    const std::string longText (40 * 1024, 't');
    const auto repeated = [] (const std::string& s, int n)
    {
        std::string r;
        for (int i = 0; i < n; ++i)
            r += s;
        return r;
    };
    const auto doc = [&] (const std::string& rootAttributes, const std::string& inner)
    { return header + "<OndrelChorus" + rootAttributes + ">" + inner + "</OndrelChorus>"; };
    // Levels counted from the root's, elements with the root and the depth parameter.
    const auto nestedTo = [&] (int level) { return repeated ("<a>", level - 1) + repeated ("</a>", level - 1); };
    const auto emptyUpTo = [&] (int count) { return repeated ("<a/>", count - 2); };
    const auto spaced = [] (int n) { return " " + attributeRun (n); };
    // Markup of exactly `bytes` bytes, from its '<' to its '>'.
    const auto tagOf = [] (int bytes) { return "<X a=\"" + std::string ((size_t)bytes - 9, 'x') + "\"/>"; };
    const auto commentOf = [] (int bytes) { return "<!--" + std::string ((size_t)bytes - 7, 'c') + "-->"; };
    const auto rootTagOf = [] (int bytes) { return " a=\"" + std::string ((size_t)bytes - 19, 'x') + "\""; };
    const auto endTagOf = [&] (int bytes)
    {
        return header + "<OndrelChorus>" + longText + depth + "</OndrelChorus" + std::string ((size_t)bytes - 15, ' ') +
               ">";
    };

    const struct
    {
        const char* name;
        std::function<std::string (int)> document; // the document with the limit's value at n
        int limit;
        bool namesDepth;
    } cases[] = {
        {"attributes on an empty root", [&] (int n) { return header + "<OndrelChorus " + attributeRun (n) + "/>"; },
         attributes, false},
        {"attributes on the root", [&] (int n) { return doc (spaced (n), depth); }, attributes, true},
        {"attributes on a parameter",
         [&] (int n) { return doc ("", "<PARAM id=\"depth\" value=\"0.1\" " + attributeRun (n - 2) + "/>"); },
         attributes, true},
        {"attributes in the last piece", [&] (int n) { return doc ("", longText + depth + "<X" + spaced (n) + "/>"); },
         attributes, true},
        {"levels", [&] (int n) { return doc ("", depth + nestedTo (n)); }, levels, true},
        {"levels ending in an empty element",
         [&] (int n) { return doc ("", depth + repeated ("<a>", n - 2) + "<a/>" + repeated ("</a>", n - 2)); }, levels,
         true},
        {"levels in the last piece", [&] (int n) { return doc ("", longText + depth + nestedTo (n)); }, levels, true},
        {"elements", [&] (int n) { return doc ("", depth + emptyUpTo (n)); }, elements, true},
        {"elements in the last piece", [&] (int n) { return doc ("", longText + depth + emptyUpTo (n)); }, elements,
         true},
        {"the root's tag, in the last piece", [&] (int n) { return doc (rootTagOf (n), depth); }, markupBytes, true},
        {"the root's tag, early", [&] (int n) { return doc (rootTagOf (n), depth + longText); }, markupBytes, true},
        {"a tag, early", [&] (int n) { return doc ("", depth + tagOf (n) + longText); }, markupBytes, true},
        {"a tag, in the last piece", [&] (int n) { return doc ("", depth + longText + tagOf (n)); }, markupBytes, true},
        {"the closing tag, in the last piece", endTagOf, markupBytes, true},
        {"a comment, early", [&] (int n) { return doc ("", depth + commentOf (n) + longText); }, markupBytes, true},
        {"a comment, in the last piece", [&] (int n) { return doc ("", depth + longText + commentOf (n)); },
         markupBytes, true},
        {"a comment before the root",
         [&] (int n) { return header + commentOf (n) + doc ("", depth).substr (header.size()); }, markupBytes, true},
    };
    for (const auto& c : cases)
    {
        StoredChorus p;
        setParam (p, "depth", 0.9f);
        const auto before = save (p);
        const auto refused = blockAround (c.document (c.limit + 1));
        EXPECT_FALSE (p.state.restore (p.store, refused.getData(), (int)refused.getSize())) << c.name;
        EXPECT_EQ (save (p), before) << c.name << ": one past the limit changed the setting";

        const auto taken = blockAround (c.document (c.limit));
        EXPECT_TRUE (p.state.restore (p.store, taken.getData(), (int)taken.getSize())) << c.name;
        if (c.namesDepth)
        {
            EXPECT_FLOAT_EQ (p.value ("depth"), 0.1f) << c.name;
        }
    }
}

// Comments are no damage, whatever they hold and wherever the reader allows them: each
// document restores like the same one without its comments.
TEST (SavedState, CommentsRestoreLikeTheDocumentWithout)
{
    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const juce::String depth = "<PARAM id=\"depth\" value=\"0.1\"/>", mix = "<PARAM id=\"mix\" value=\"0.2\"/>";
    const juce::String plain = "<OndrelChorus>" + depth + mix + "</OndrelChorus>";
    const juce::String elementLike = "<!-- <a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>"
                                     "<a><a><a><a><a><a><a><a><a> -->";

    const juce::String withComments[] = {
        "<OndrelChorus><!-- <?x?> -->" + depth + mix + "</OndrelChorus>",
        "<OndrelChorus>" + depth + "<!-- a > b -->" + mix + "</OndrelChorus>",
        "<OndrelChorus>" + depth + "<!-- > <PARAM id=\"mix\" value=\"0.9\"/> -->" + mix + "</OndrelChorus>",
        "<OndrelChorus>" + elementLike + depth + mix + "</OndrelChorus>",
        "<OndrelChorus>" + depth + mix + "<!-- after the last parameter --></OndrelChorus>",
        "<OndrelChorus>" + depth + mix + "<!-- <? --></OndrelChorus>",
        "<!-- <?x?> <a> --> <OndrelChorus>" + depth + mix + "</OndrelChorus> <!-- end -->",
        "<OndrelChorus><!-- \" -->" + depth + "<!-- ' -->" + mix + "</OndrelChorus>",
    };

    StoredChorus reference;
    const auto plainBlock = blockAround (header + plain);
    reference.setStateInformation (plainBlock.getData(), (int)plainBlock.getSize());
    ASSERT_FLOAT_EQ (reference.value ("depth"), 0.1f);
    ASSERT_FLOAT_EQ (reference.value ("mix"), 0.2f);

    for (const auto& xml : withComments)
        for (const auto& text : {xml, header + xml})
        {
            StoredChorus p;
            const auto block = blockAround (text);
            p.setStateInformation (block.getData(), (int)block.getSize());
            EXPECT_EQ (textOf (save (p)), textOf (save (reference))) << text;
        }
}

TEST (SavedState, RestoreRules)
{
    // A length larger than the data is cut to the data; the complete document still restores.
    {
        StoredChorus p;
        const auto block = blockAround ("<OndrelChorus><PARAM id=\"depth\" value=\"0.25\"/></OndrelChorus>", 100000);
        p.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_FLOAT_EQ (p.value ("depth"), 0.25f);
    }
    // Character references and the five predefined entities read as XML reads them.
    {
        StoredChorus p;
        const auto block = blockAround ("<OndrelChorus><PARAM id=\"d&#101;pt&#x68;\" value=\"&#48;.3\"/>"
                                        "<PARAM id=\"future\" value=\"&lt;&gt;&amp;&quot;&apos;\"/></OndrelChorus>");
        p.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_FLOAT_EQ (p.value ("depth"), 0.3f);
        EXPECT_TRUE (textOf (save (p)).contains ("value=\"&lt;&gt;&amp;&quot;'\"")) << textOf (save (p));
    }
    // The root tag is matched without regard to case, and saved back as our own.
    {
        StoredChorus p;
        const auto block = blockAround ("<ondrelCHORUS><PARAM id=\"mix\" value=\"0.2\"/></ondrelCHORUS>");
        p.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_FLOAT_EQ (p.value ("mix"), 0.2f);
        EXPECT_TRUE (textOf (save (p)).contains ("?> <OndrelChorus><PARAM ")) << textOf (save (p));
        EXPECT_TRUE (textOf (save (p)).endsWith ("/></OndrelChorus>")) << textOf (save (p));
    }
    // A value that is not a number counts as 0 before clamping, "nan" included; a child
    // for no parameter of ours is kept as it came, and saved again.
    {
        StoredChorus p;
        setParam (p, "depth", 0.7f);
        setParam (p, "split1", 300.0f);
        const juce::String future = "<PARAM id=\"future\" value=\"nan\" unit=\"1,5\"/>";
        const auto block = blockAround ("<OndrelChorus><PARAM id=\"depth\" value=\"nan\"/>"
                                        "<PARAM id=\"split1\" value=\"NaN\"/>" +
                                        future + "</OndrelChorus>");
        p.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_EQ (p.value ("depth"), 0.0f);
        EXPECT_EQ (p.value ("split1"), 60.0f);
        EXPECT_TRUE (textOf (save (p)).contains (future)) << textOf (save (p));
    }
    // A partial document restores what it names, clamps out-of-range values, and the
    // next save lists every parameter again plus the unknown child it carried.
    {
        StoredChorus p;
        setParam (p, "width", 0.1f);
        setParam (p, "rate", 2.0f);
        const auto block = blockAround ("<OndrelChorus><PARAM id=\"split1\" value=\"900\"/>"
                                        "<PARAM id=\"output\" value=\"abc\"/><PARAM id=\"rate\"/>"
                                        "<PARAM id=\"future\" value=\"3\"/></OndrelChorus>");
        p.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_FLOAT_EQ (p.value ("split1"), 500.0f);
        EXPECT_FLOAT_EQ (p.value ("output"), 0.0f);
        EXPECT_FLOAT_EQ (p.value ("rate"), 0.5f);
        EXPECT_FLOAT_EQ (p.value ("width"), 0.1f);

        const auto saved = save (p);
        const auto xml = juce::parseXML (textOf (saved));
        ASSERT_NE (xml, nullptr);
        juce::StringArray ids;
        for (auto* child : xml->getChildIterator())
            ids.add (child->getStringAttribute ("id"));
        EXPECT_EQ (ids.size(), ondrel::params::numParameters + 1);
        for (const auto& parameter : table)
            EXPECT_TRUE (ids.contains (parameter.id)) << parameter.id;
        EXPECT_TRUE (ids.contains ("future"));
    }
}

// What a restore keeps is saved escaped, so an element the reader took can come back several
// times longer: the save must still be a block the plug-in restores, or the project loses
// its settings on the next load.
TEST (SavedState, EverySaveRestores)
{
    const struct
    {
        std::string extra;
        bool keptInTheSave; // else the save holds the parameters alone
    } cases[]{
        {"<Later note=\"" + std::string (30000, '>') + "\"/>", false},                // as &gt;: 120 KB
        {"<Later note='" + std::string (20000, '"') + "'/>", false},                  // as &quot;: 120 KB
        {"<Later><Deeper note=\"" + std::string (10000, '>') + "\"/></Later>", true}, // 40 KB
        {juce::String::repeatedString ("<Later/>", 4090).toStdString(), false},       // + 17 parameters: 4108 elements
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extra.substr (0, 30));
        StoredChorus p;
        const auto block = blockAround ("<OndrelChorus><PARAM id=\"depth\" value=\"0.25\"/>" + c.extra +
                                        "<PARAM id=\"mix\" value=\"0.6\"/></OndrelChorus>");
        p.setStateInformation (block.getData(), (int)block.getSize());
        ASSERT_FLOAT_EQ (p.value ("depth"), 0.25f);

        const auto saved = save (p);
        EXPECT_EQ (textOf (saved).contains ("<Later"), c.keptInTheSave);
        StoredChorus again;
        setParam (again, "depth", 0.9f);
        again.setStateInformation (saved.getData(), (int)saved.getSize());
        EXPECT_EQ (values (again), values (p));
    }
}

// Hosts may install a locale of their own at any time; a saved state must not follow it.
// Depth 0.3 and width 0.8 come back as 0 if saved with a decimal comma, and split 1500 Hz
// as 300 Hz if saved with digit grouping.
juce::MemoryBlock localeExample()
{
    StoredChorus p;
    setParam (p, "depth", 0.3f);
    setParam (p, "width", 0.8f);
    setParam (p, "split2", 1500.0f);
    setParam (p, "output", 6.0f);
    setParam (p, "rate", 1.25f);
    return save (p);
}

// `reference` is the example saved under the classic locale.
void expectBlockIgnoresLocale (const juce::MemoryBlock& reference, const std::string& where)
{
    EXPECT_EQ (textOf (localeExample()), textOf (reference)) << where;

    StoredChorus restored;
    restored.setStateInformation (reference.getData(), (int)reference.getSize());
    EXPECT_FLOAT_EQ (restored.value ("depth"), 0.3f) << where;
    EXPECT_FLOAT_EQ (restored.value ("split2"), 1500.0f) << where;

    // Save, restore, save: byte-identical.
    setParam (restored, "width", 0.45f);
    const auto first = save (restored);
    StoredChorus second;
    second.setStateInformation (first.getData(), (int)first.getSize());
    EXPECT_FLOAT_EQ (second.value ("width"), 0.45f) << where;
    EXPECT_EQ (save (second), first) << where;
}

TEST (SavedState, BlockIgnoresACommaDecimalLocale)
{
    const auto reference = localeExample();
    EXPECT_TRUE (textOf (reference).contains ("<PARAM id=\"split2\" value=\"1500.000122070312\"/>"))
        << textOf (reference);
    ondrel::test::underCommaLocales (false,
                                     [&] (const std::string& where) { expectBlockIgnoresLocale (reference, where); });
}

TEST (SavedState, BlockIgnoresAnInstalledCommaLocale)
{
    if (ondrel::test::systemCommaLocaleName().empty())
        GTEST_SKIP() << "no comma-decimal system locale is installed (scripts/setup.sh generates de_DE.UTF-8)";
    const auto reference = localeExample();
    ondrel::test::underCommaLocales (true,
                                     [&] (const std::string& where) { expectBlockIgnoresLocale (reference, where); });
}

// The number text is the framework's own conversion of a stored double, digit for digit,
// only never in a locale's style. Compared here with the framework's under the classic
// locale, across every range of magnitudes its rule treats differently.
TEST (SavedState, NumberTextMatchesTheFrameworksConversion)
{
    std::vector<double> cases{0.0,
                              -0.0,
                              1.0,
                              -24.0,
                              200.0,
                              0.8f,
                              0.6f,
                              1e6,
                              -1e6,
                              999999.0,
                              999999.5,
                              1e-5,
                              1.5e-5,
                              9.99e-6,
                              1e-7,
                              2.5e-300,
                              1e300,
                              123456.789,
                              3999.999755859375,
                              0.1,
                              0.01,
                              0.001,
                              1e-4,
                              10.0 / 3.0,
                              1000.000061035156,
                              12000.0,
                              2147483647.0,
                              -0.4999999701976776};
    juce::Random random (7);
    for (int i = 0; i < 20000; ++i)
    {
        const float magnitude = std::pow (10.0f, random.nextFloat() * 16.0f - 8.0f);
        cases.push_back ((double)((random.nextBool() ? -1.0f : 1.0f) * magnitude * random.nextFloat()));
    }
    for (const double value : cases)
        ASSERT_EQ (ondrel::text::exact (value), juce::var (value).toString()) << value;
}
} // namespace

namespace
{
// Every number has a text, however long: the extremes of a double in each notation.
TEST (NumberText, ExtremesHaveTheirWholeText)
{
    const auto fixedMax = ondrel::text::fixed (1e308, 95);
    EXPECT_EQ (fixedMax.length(), 309 + 1 + 95);
    EXPECT_TRUE (fixedMax.startsWith ("1000000000000000010979")) << fixedMax;
    EXPECT_EQ (ondrel::text::fixed (-std::numeric_limits<double>::max(), 2).length(), 1 + 309 + 1 + 2);
    EXPECT_EQ (ondrel::text::fixed (std::numeric_limits<double>::denorm_min(), 400).length(), 402);
    EXPECT_EQ (ondrel::text::general (-std::numeric_limits<double>::max(), 17), "-1.7976931348623157e+308");
    EXPECT_EQ (ondrel::text::exact (std::numeric_limits<double>::max()), "1.797693134862316e308");
}
} // namespace
