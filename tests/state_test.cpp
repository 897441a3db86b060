/*
 * Checks the saved-state block from both sides: the exact bytes getStateInformation writes, and
 * what setStateInformation makes of good, damaged and partial blocks. blockAround assembles blocks
 * by hand, so a test can compare one with a real save or spoil a single part of it. The effect of
 * a restore is then read from the parameters or from another save.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
using ondrel::test::setParam;

juce::MemoryBlock save (OndrelChorusProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A block in the saved-state format around an arbitrary text, with a chosen length field.
constexpr int trueLength = std::numeric_limits<int>::min();

// The layout is two little-endian 32-bit integers, a fixed marker and the text length, followed by
// the UTF-8 text and a zero byte that the length does not count. The default length field is a
// sentinel meaning the real size; INT_MIN cannot collide with the false lengths used below, which
// are 0, -5 and 100000.
juce::MemoryBlock blockAround (const juce::String& xml, int lengthField = trueLength)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto utf8 = xml.toRawUTF8();
    const auto size = (int) xml.getNumBytesAsUTF8();
    out.writeInt (lengthField == trueLength ? size : lengthField);
    out.write (utf8, (size_t) size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Joins the normalised values in parameter order, so two processors can be compared with a single
// string comparison.
juce::String values (OndrelChorusProcessor& p)
{
    juce::String s;
    for (auto* param : p.getParameters())
        s << param->getValue() << ";";
    return s;
}

// The skewed parameters (rate, split2, split3) hold their defaults as the framework's
// round trip through the normalised value leaves them, to the last bit of a float.
TEST (SavedState, FreshInstanceBlockByteForByte)
{
    // The PARAM elements are expected in alphabetical order of ID, not in the order the host sees.
    // Values are floats printed as doubles, which is why 0.8 appears as 0.800000011920929.
    OndrelChorusProcessor p;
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
        "<PARAM id=\"width\" value=\"0.800000011920929\"/></OndrelChorus>";

    const auto expected = blockAround (expectedXml);
    // In the failure message, 8 skips the two integers, and 9 also drops the closing zero byte,
    // leaving just the XML text.
    ASSERT_EQ (block.getSize(), expected.getSize()) << juce::String::fromUTF8 ((const char*) block.getData() + 8, (int) block.getSize() - 9);
    EXPECT_EQ (block, expected) << juce::String::fromUTF8 ((const char*) block.getData() + 8, (int) block.getSize() - 9);
    EXPECT_EQ (((const char*) block.getData())[block.getSize() - 1], 0);
}

// The values set here differ from the defaults, so b can match only if the restore took effect.
// Saving b again must give the same bytes, which shows that repeated save and load cycles do not
// drift.
TEST (SavedState, RoundTripIsByteIdentical)
{
    OndrelChorusProcessor a;
    setParam (a, "rate", 1.7f);
    setParam (a, "split2", 2222.0f);
    setParam (a, "output", -7.5f);
    setParam (a, "bloomon", 1.0f);
    setParam (a, "amtlow", 0.33f);
    const auto first = save (a);

    OndrelChorusProcessor b;
    b.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (values (a), values (b));
    EXPECT_EQ (save (b), first);
}

TEST (SavedState, DamagedBlocksChangeNothing)
{
    OndrelChorusProcessor p;
    // The damaged blocks carry a depth of 0.1, so one that is wrongly accepted shows up against
    // 0.9.
    setParam (p, "depth", 0.9f);
    const auto before = save (p);
    const juce::String good = "<OndrelChorus><PARAM id=\"depth\" value=\"0.1\"/></OndrelChorus>";

    auto wrongMagic = blockAround (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    // Eight bytes are just the two integers, with no text after them.
    juce::MemoryBlock shortBlock (before.getData(), 8);

    // In the last entry, the quoted "/>" could make a simple scan take each tag for self-closing,
    // and the lone quote inside the comment could upset its quote tracking. The 30000 elements are
    // nevertheless opened and never closed, so the nesting is real.
    const juce::MemoryBlock cases[] = {
        shortBlock,
        wrongMagic,
        blockAround (good, 0),
        blockAround (good, -5),
        blockAround ("<SomethingElse><PARAM id=\"depth\" value=\"0.1\"/></SomethingElse>"),
        blockAround ("not xml at all"),
        blockAround ("<OndrelChorus><PARAM id=\"depth\" value=\"0.1\"/>"), // truncated document
        // Nesting deep enough to exhaust the parser's stack, plain and hidden behind
        // quoted "/>" and comments.
        blockAround ("<OndrelChorus><PARAM id=\"depth\" value=\"0.1\"/>" + juce::String::repeatedString ("<a>", 30000)
                     + juce::String::repeatedString ("</a>", 30000) + "</OndrelChorus>"),
        blockAround ("<OndrelChorus>" + juce::String::repeatedString ("<a x=\"/>\"><!-- \" -->", 30000)
                     + "</OndrelChorus>"),
    };
    for (const auto& block : cases)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (save (p), before);
    }
    // A null pointer with size zero has to be ignored as well.
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (save (p), before);
}

TEST (SavedState, RestoreRules)
{
    // A length larger than the data is cut to the data; the complete document still restores.
    {
        OndrelChorusProcessor p;
        const auto block = blockAround ("<OndrelChorus><PARAM id=\"depth\" value=\"0.25\"/></OndrelChorus>", 100000);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("depth")->load(), 0.25f);
    }
    // The root tag is matched without regard to case.
    {
        OndrelChorusProcessor p;
        const auto block = blockAround ("<ondrelCHORUS><PARAM id=\"mix\" value=\"0.2\"/></ondrelCHORUS>");
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("mix")->load(), 0.2f);
    }
    // A partial document restores what it names, clamps out-of-range values, and the
    // next save lists all seventeen again plus the unknown child it carried.
    {
        OndrelChorusProcessor p;
        // Both values are moved off their defaults first, so the checks can tell a parameter that
        // was kept from one that was reset.
        setParam (p, "width", 0.1f);
        setParam (p, "rate", 2.0f);
        const auto block = blockAround ("<OndrelChorus><PARAM id=\"split1\" value=\"900\"/>"
                                        "<PARAM id=\"output\" value=\"abc\"/><PARAM id=\"rate\"/>"
                                        "<PARAM id=\"future\" value=\"3\"/></OndrelChorus>");
        p.setStateInformation (block.getData(), (int) block.getSize());
        // 900 lies above the range of split1 and is clamped to its upper end, 500.
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("split1")->load(), 500.0f);
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("output")->load(), 0.0f);
        // An element without a value resets rate to its default instead of keeping the 2.0 set
        // above. EXPECT_FLOAT_EQ tolerates the last-bit error of the skewed range.
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("rate")->load(), 0.5f);
        // The document does not mention width, so it keeps 0.1, unlike rate.
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("width")->load(), 0.1f);

        const auto saved = save (p);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        juce::StringArray ids;
        for (auto* child : xml->getChildIterator())
            ids.add (child->getStringAttribute ("id"));
        // Seventeen parameters and one unknown child make 18. Together with the checks below, this
        // count also rules out duplicates.
        EXPECT_EQ (ids.size(), 18);
        for (auto* param : p.getParameters())
            EXPECT_TRUE (ids.contains (dynamic_cast<juce::HostedAudioProcessorParameter*> (param)->getParameterID()));
        EXPECT_TRUE (ids.contains ("future"));
    }
}
} // namespace
