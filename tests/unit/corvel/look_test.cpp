// SPDX-License-Identifier: GPL-3.0-or-later
// The shared drawing vocabulary (embedded fonts, text at a baseline, panels) and the
// editor's look and feel, checked by recording what they draw into an offscreen image.

#include "corvel/Look.h"
#include "editor/OndrelLookAndFeel.h"
#include "support/RecordingGraphics.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace look = corvel::look;
using ondrel::test::Recording;
using ondrel::test::RecordingGraphics;

namespace
{
// The tests below index their tables of names and font data with the same i, so those tables must
// keep this order.
constexpr std::array<look::Weight, 4> allWeights{look::Weight::extraLight, look::Weight::light, look::Weight::regular,
                                                 look::Weight::medium};

/** Font-wide figures read straight from a TrueType file's own tables, independent of JUCE. */
struct SfntMetrics
{
    // A figure stays 0 when its table is not found, which the tests check before dividing by it.
    int unitsPerEm = 0;
    int ascender = 0;  // hhea
    int descender = 0; // hhea, negative
    int capHeight = 0; // OS/2
};

// Font files store numbers with the high byte first, whatever the machine's own order.
int readU16 (const unsigned char* p) { return (p[0] << 8) | p[1]; }
// Narrowing to 16 bits brings back the sign: 0xff38 reads as 65336 and becomes -200.
int readS16 (const unsigned char* p) { return (int)(juce::int16) (juce::uint16)readU16 (p); }
juce::uint32 readU32 (const unsigned char* p)
{
    // The bytes are widened to unsigned before the shift, since a byte of 0x80 or more moved up by
    // 24 would not fit a signed int.
    return ((juce::uint32)p[0] << 24) | ((juce::uint32)p[1] << 16) | ((juce::uint32)p[2] << 8) | p[3];
}

// Walks the table directory once and picks figures from three tables. Nothing is checked against
// the length of the data, so it must be a whole, well-formed font file.
SfntMetrics readMetrics (const char* data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    SfntMetrics m;
    const auto numTables = readU16 (bytes + 4);
    for (int i = 0; i < numTables; ++i)
    {
        // The directory starts after a 12-byte header and has 16 bytes per table: tag, checksum,
        // offset and length, four bytes each.
        const auto* record = bytes + 12 + 16 * i;
        const auto tag = std::string (reinterpret_cast<const char*> (record), 4);
        // The offset counts from the start of the file, not from the directory.
        const auto* table = bytes + readU32 (record + 8);
        if (tag == "head")
            m.unitsPerEm = readU16 (table + 18);
        else if (tag == "hhea")
        {
            m.ascender = readS16 (table + 4);
            m.descender = readS16 (table + 6);
        }
        else if (tag == "OS/2")
            m.capHeight = readS16 (table + 88);
    }
    return m;
}

/** Records one drawing call on a transparent image. */
template <typename Draw> Recording record (Draw&& draw, int w = 400, int h = 300)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    RecordingGraphics context (image);
    {
        // The inner scope ends the Graphics before the recording is read.
        juce::Graphics g (context);
        draw (g);
    }
    // Returned by value, because the context and the image it draws on end with this function.
    return context.recording;
}

// Lays the text out without drawing it. The list includes the glyph of a space, which the
// recordings leave out.
std::vector<int> glyphNumbers (const juce::String& text, const juce::Font& font)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);
    return {glyphs.begin(), glyphs.end()};
}

// Takes the numbers in the order the glyphs were drawn, so a comparison also checks their order.
std::vector<int> glyphNumbers (const std::vector<Recording::Glyph>& drawn)
{
    std::vector<int> numbers;
    for (const auto& g : drawn)
        numbers.push_back (g.number);
    return numbers;
}
} // namespace

// ---------------------------------------------------------------------------------------
// Embedded fonts

TEST (Fonts, FirstUseCreatesAllFourFacesOnceEvenFromManyThreads)
{
    // Run alone, the test starts at 0 and sees the faces being made. After other tests in the same
    // process it starts at 4, and the checks below still hold.
    const auto before = look::typefacesCreated();
    ASSERT_TRUE (before == 0 || before == 4) << "faces are made all together or not at all";

    // Eight threads race for the first font (each test runs in a fresh process under ctest).
    std::vector<std::thread> threads;
    // Each thread writes its own slot, so the array needs no lock; it is read after the joins.
    std::array<juce::Typeface*, 8> seen{};
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back (
            [i, &seen]
            {
                // Eight threads over four weights: threads 0 and 4 ask for the same face, 1 and 5
                // for the next, and so on. Two threads therefore compete for each face.
                const auto weight = allWeights[i % allWeights.size()];
                seen[i] = look::font (8.0f, weight, 0.0f).getTypefacePtr().get();
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (look::typefacesCreated(), 4);

    (void)look::font (12.0f, look::Weight::extraLight, 0.0f);
    // A later font with another size still uses the faces that exist.
    EXPECT_EQ (look::typefacesCreated(), 4);

    // Compares addresses, not names: a second copy of the same face made by a losing thread would
    // fail here.
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ (seen[i], look::face (allWeights[i % allWeights.size()]).get());
}

TEST (Fonts, EachWeightIsItsOwnReadexProFace)
{
    // The regular weight carries the bare family name, without a suffix.
    const std::array<const char*, 4> families{"Readex Pro ExtraLight", "Readex Pro Light", "Readex Pro",
                                              "Readex Pro Medium"};
    for (size_t i = 0; i < allWeights.size(); ++i)
    {
        const auto face = look::face (allWeights[i]);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), families[i]);
        // The font must hold the very face that look::face returns, not an equal one.
        EXPECT_EQ (look::font (10.0f, allWeights[i], 0.0f).getTypefacePtr(), face);
    }
}

TEST (Fonts, SizeIsThePointHeightTheEmSize)
{
    // The size is the em: a glyph's outline scales by size / unitsPerEm, so the capital H is
    // exactly capHeight * size / unitsPerEm tall, while JUCE's own "height" is the larger
    // ascent-plus-descent box.
    const std::array<const char*, 4> data{BinaryData::ReadexProExtraLight_ttf, BinaryData::ReadexProLight_ttf,
                                          BinaryData::ReadexProRegular_ttf, BinaryData::ReadexProMedium_ttf};
    for (size_t i = 0; i < allWeights.size(); ++i)
    {
        const auto m = readMetrics (data[i]);
        // Both figures are checked before use: a zero em size would be a division by zero, and a
        // zero cap height would ask for an outline of no height.
        ASSERT_GT (m.unitsPerEm, 0);
        ASSERT_GT (m.capHeight, 0);

        for (const auto size : {8.0f, 10.0f, 34.0f})
        {
            SCOPED_TRACE (testing::Message() << "weight " << i << " size " << size);
            const auto f = look::font (size, allWeights[i], 0.0f);
            EXPECT_NEAR (f.getHeightInPoints(), size, 1.0e-4f);
            // The descender is negative, so subtracting it adds the part below the baseline. With
            // 1000 units, 1000 up and 250 down, size 10 would give a JUCE height of 12.5.
            EXPECT_NEAR (f.getHeight(), size * float (m.ascender - m.descender) / float (m.unitsPerEm), 1.0e-4f);

            juce::GlyphArrangement glyphs;
            // H has a flat top and stands on the baseline, so its outline is as tall as the
            // capitals.
            glyphs.addLineOfText (f, "H", 0.0f, 0.0f);
            juce::Path outline;
            glyphs.createPath (outline);
            EXPECT_NEAR (outline.getBounds().getHeight(), size * float (m.capHeight) / float (m.unitsPerEm), 0.01f);
        }
    }
}

TEST (Fonts, TrackingAddsSizeTimesTrackingAfterEveryGlyph)
{
    for (const auto weight : allWeights)
    {
        // Checked exactly rather than nearly: zero tracking must not leave a rounding remainder in
        // the kerning factor.
        for (const auto size : {7.5f, 10.0f, 34.0f})
            EXPECT_EQ (look::font (size, weight, 0.0f).getExtraKerningFactor(), 0.0f);

        const juce::String text ("AVATAR");
        const auto plain = look::font (10.0f, weight, 0.0f).getStringWidthFloat (text);
        const auto tracked = look::font (10.0f, weight, 0.1f).getStringWidthFloat (text);
        // Tracking 0.1 at size 10 adds 1 px after each of the six letters, the last one included,
        // so the widths differ by 6.
        EXPECT_NEAR (tracked - plain, 1.0f * (float)text.length(), 1.0e-3f);

        // The same rule at a large size: 34 * 0.42 is 14.28 px per letter, 85.68 over the word.
        const auto wide = look::font (34.0f, weight, 0.42f).getStringWidthFloat (text);
        EXPECT_NEAR (wide - look::font (34.0f, weight, 0.0f).getStringWidthFloat (text),
                     34.0f * 0.42f * (float)text.length(), 1.0e-3f);
    }
}

TEST (Fonts, NonFiniteTrackingMeansNone)
{
    // A NaN that got through would fail the comparison too, since NaN equals nothing, not even
    // itself.
    EXPECT_EQ (look::font (10.0f, look::Weight::regular, std::nanf ("")).getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (look::font (10.0f, look::Weight::regular, INFINITY).getExtraKerningFactor(), 0.0f);
}

TEST (Fonts, ResourceTableNamesFilesAndBytes)
{
    struct Entry
    {
        const char* name;
        const char* file;
        const char* data;
        int size;
    };
    // The rows follow the order of the generated resource list, because the loop compares them by
    // index.
    const std::array<Entry, 4> table{{
        {"ReadexProExtraLight_ttf", "ReadexPro-ExtraLight.ttf", BinaryData::ReadexProExtraLight_ttf,
         BinaryData::ReadexProExtraLight_ttfSize},
        {"ReadexProLight_ttf", "ReadexPro-Light.ttf", BinaryData::ReadexProLight_ttf,
         BinaryData::ReadexProLight_ttfSize},
        {"ReadexProRegular_ttf", "ReadexPro-Regular.ttf", BinaryData::ReadexProRegular_ttf,
         BinaryData::ReadexProRegular_ttfSize},
        {"ReadexProMedium_ttf", "ReadexPro-Medium.ttf", BinaryData::ReadexProMedium_ttf,
         BinaryData::ReadexProMedium_ttfSize},
    }};

    // Stops the test here on a different count, before the loop indexes the generated arrays.
    ASSERT_EQ (BinaryData::namedResourceListSize, 4);
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& e = table[i];
        SCOPED_TRACE (e.name);
        EXPECT_STREQ (BinaryData::namedResourceList[i], e.name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], e.file);

        // Starts at a value no size can have, so a lookup that leaves it untouched is noticed.
        int n = -1;
        // Compares pointers: the lookup must return the embedded bytes themselves.
        EXPECT_EQ (BinaryData::getNamedResource (e.name, n), e.data);
        EXPECT_EQ (n, e.size);
        // A rough floor that an empty or cut-off font would miss.
        EXPECT_GT (n, 10000);
        // 0x00010000 is the version tag of a font with TrueType outlines; one with CFF outlines
        // begins with OTTO.
        EXPECT_EQ (readU32 (reinterpret_cast<const unsigned char*> (e.data)), 0x00010000u) << "plain TrueType";
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (e.name), e.file);
    }

    // Near misses: a name without its suffix, one in lower case and a file name. The cast gives
    // the list one element type, as a bare nullptr beside string literals would not let it be
    // deduced.
    for (const char* unknown :
         {(const char*)nullptr, "", "ReadexProMedium", "readexpromedium_ttf", "ReadexPro-Medium.ttf"})
    {
        // A nonzero start shows that a failed lookup sets the size to 0 rather than leaving it
        // alone.
        int n = 12345;
        EXPECT_EQ (BinaryData::getNamedResource (unknown, n), nullptr);
        EXPECT_EQ (n, 0);
        // The file name lookup is left out for null; null is tried on the data lookup alone.
        if (unknown != nullptr)
        {
            EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (unknown), nullptr);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Text at a baseline

TEST (DrawTextAt, AnchorsTheMeasuredTextAtXWithItsBaselineAtY)
{
    // The start of the text is x less the fraction times its width: a text 80 px wide anchored
    // right at 200 starts at 120, and centred at 160.
    struct Case
    {
        juce::Justification justification;
        float tracking;
        float fractionLeftOfX; // of the measured width
    };
    const std::array<Case, 7> cases{{
        {juce::Justification::left, 0.0f, 0.0f},
        {juce::Justification::right, 0.0f, 1.0f},
        {juce::Justification::horizontallyCentred, 0.0f, 0.5f},
        {juce::Justification::left, 0.2f, 0.0f},
        {juce::Justification::right, 0.2f, 1.0f},
        {juce::Justification::horizontallyCentred, 0.2f, 0.5f},
        // Vertical flags play no part: only the horizontal anchor counts.
        {juce::Justification::centredRight, 0.0f, 1.0f},
    }};

    const juce::String text ("MOTION 42%");
    const float x = 200.0f, y = 120.0f, size = 12.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "justification " << c.justification.getFlags() << " tracking "
                                         << c.tracking);
        // The font is made anew for each case because the tracking is part of it.
        const auto f = look::font (size, look::Weight::regular, c.tracking);
        // The text's own extent: all advances and letter spaces but the one after the last glyph.
        const auto measured = f.getStringWidthFloat (text) - size * c.tracking;
        const auto rec = record ([&] (juce::Graphics& g) { look::drawTextAt (g, text, f, x, y, c.justification); });

        // Ten characters with one space leave nine glyphs. The check also has to pass before
        // front() may be read.
        ASSERT_EQ (rec.glyphs.size(), (size_t)text.length() - 1) << "every glyph but the space";
        // The first glyph sits at the start of the line, so its position shows where the anchor
        // put the whole text.
        EXPECT_NEAR (rec.glyphs.front().position.x, x - c.fractionLeftOfX * measured, 1.0e-3f);
        for (const auto& g : rec.glyphs)
            EXPECT_FLOAT_EQ (g.position.y, y);
        EXPECT_EQ (glyphNumbers (rec.glyphs),
                   [&]
                   {
                       // The full layout has the space at its index in the text, as this text
                       // gives one glyph per character. It is taken out to match the recording.
                       auto all = glyphNumbers (text, f);
                       all.erase (all.begin() + text.indexOfChar (' '));
                       return all;
                   }());
    }
}

TEST (DrawTextAt, RightAnchorPutsTheLastGlyphsEdgeOnXAndTheTrailingSpaceBeyond)
{
    // Half a pixel off the grid, so an anchor rounded to whole pixels would show.
    const float x = 150.5f;
    for (const auto tracking : {0.0f, 0.3f})
    {
        const auto f = look::font (20.0f, look::Weight::medium, tracking);
        const auto rec =
            record ([&] (juce::Graphics& g) { look::drawTextAt (g, "AIR", f, x, 50.0f, juce::Justification::right); });

        // Lay the same text out independently at the recorded start: its bounding box,
        // without the letter space after the last glyph, ends exactly at x.
        juce::GlyphArrangement check;
        check.addLineOfText (f, "AIR", rec.glyphs.front().position.x, 50.0f);
        // From the first glyph to the last (-1 means to the end), with white space counted.
        const auto box = check.getBoundingBox (0, -1, true);
        // At tracking 0.3 the box runs 20 * 0.3 = 6 px past the anchor; at 0 it ends on it.
        EXPECT_NEAR (box.getRight() - 20.0f * tracking, x, 1.0e-3f);
        if (tracking > 0.0f)
        {
            EXPECT_GT (box.getRight(), x);
        }
    }
}

TEST (DrawTextAt, HeavyTrackingNeverCountsTheTrailingSpace)
{
    // One narrow glyph followed by a letter space many times its size: only the glyph's own
    // advance is measured, never less than nothing and never the space after it.
    const auto f = look::font (10.0f, look::Weight::regular, 5.0f);
    // Measured with a font without tracking, since the width from the tracked one would include
    // the space after the glyph.
    const auto advance = look::font (10.0f, look::Weight::regular, 0.0f).getStringWidthFloat ("i");
    // Secures the premise: the space of 50 px must exceed ten advances, so counting it by mistake
    // would move the glyph far beyond the tolerance.
    ASSERT_GT (10.0f * 5.0f, 10.0f * advance);

    struct Case
    {
        juce::Justification justification;
        float fractionLeftOfX;
    };
    for (const auto c : {Case{juce::Justification::left, 0.0f}, Case{juce::Justification::right, 1.0f},
                         Case{juce::Justification::horizontallyCentred, 0.5f}})
    {
        const auto rec =
            record ([&] (juce::Graphics& g) { look::drawTextAt (g, "i", f, 80.0f, 40.0f, c.justification); });
        ASSERT_EQ (rec.glyphs.size(), 1u);
        // For the left anchor the glyph starts at 80 whatever the width; the right and centred
        // cases are the ones that reveal a counted space.
        EXPECT_NEAR (rec.glyphs[0].position.x, 80.0f - c.fractionLeftOfX * advance, 1.0e-3f);
    }
}

TEST (DrawTextAt, EmptyTextDrawsNothing)
{
    // Uses its own image instead of record, because the pixels are checked as well as the recorded
    // calls.
    juce::Image image (juce::Image::ARGB, 50, 20, true);
    RecordingGraphics context (image);
    {
        juce::Graphics g (context);
        // White on a transparent image makes a stray mark visible to the pixel check.
        g.setColour (juce::Colours::white);
        look::drawTextAt (g, {}, look::font (12.0f, look::Weight::regular, 0.1f), 25.0f, 10.0f,
                          juce::Justification::horizontallyCentred);
    }
    EXPECT_TRUE (context.recording.glyphs.empty());
    EXPECT_TRUE (context.recording.shapes.empty());
    // A pixel of 0 is fully transparent, the state the image was created in.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), 0u);
}

// ---------------------------------------------------------------------------------------
// Panels

TEST (DrawPanel, DrawsShadowSheenBorderHighlightAndCaption)
{
    const juce::Rectangle<float> r (30.0f, 40.0f, 200.0f, 120.0f);
    const look::Theme theme;
    const auto rec = record ([&] (juce::Graphics& g) { look::drawPanel (g, r, theme, "MOTION", 1.0f); });

    // The shadow layers are found by their colour, so a change of tint makes this count fail
    // first.
    const auto shadows = rec.shapesIn (juce::Colour (0x1e000000));
    ASSERT_EQ (shadows.size(), 3u);
    // The layers grow by 6, 4 and 2 px on each side around the lowered panel: the widest starts at
    // (24, 37.5) and is 212 by 132.
    const auto dropped = r.translated (0.0f, 3.5f);
    for (size_t i = 0; i < shadows.size(); ++i)
        EXPECT_EQ (shadows[i].bounds, dropped.expanded (6.0f - 2.0f * (float)i)) << "widest first";

    // Three shadows, the sheen, the border and the highlight. The total also rules out shapes in
    // colours the test does not look for, and makes index 3 valid.
    ASSERT_EQ (rec.shapes.size(), 6u);
    // The sheen is found by its place in the drawing order, right after the shadows, because a
    // gradient has no single colour to search for.
    EXPECT_TRUE (rec.shapes[3].gradient);
    EXPECT_EQ (rec.shapes[3].bounds, r);

    const auto border = rec.shapesIn (juce::Colour (0x1cffffff));
    ASSERT_EQ (border.size(), 1u);
    // A 0.9 px line on a rectangle 0.45 px inside: its outer edge is the panel's edge.
    EXPECT_NEAR (border[0].bounds.getX(), r.getX(), 0.01f);
    // Right and bottom are checked along with the left, so a border of the wrong size cannot pass
    // by starting in the right place.
    EXPECT_NEAR (border[0].bounds.getRight(), r.getRight(), 0.01f);
    EXPECT_NEAR (border[0].bounds.getBottom(), r.getBottom(), 0.01f);

    const auto highlight = rec.shapesIn (juce::Colour (0x1affffff));
    ASSERT_EQ (highlight.size(), 1u);
    EXPECT_TRUE (highlight[0].isRect);
    // Inset 10 px from both sides and 1 px from the top: 30 + 10 = 40, 40 + 1 = 41 and 200 - 20 =
    // 180.
    EXPECT_EQ (highlight[0].bounds, juce::Rectangle<float> (40.0f, 41.0f, 180.0f, 1.0f));

    ASSERT_EQ (rec.glyphs.size(), 6u);
    // The caption starts 14 px in from the panel's left, and its baseline lies 18 px below the
    // top: 30 + 14 and 40 + 18.
    EXPECT_FLOAT_EQ (rec.glyphs[0].position.x, 44.0f);
    EXPECT_FLOAT_EQ (rec.glyphs[0].position.y, 58.0f);
    for (const auto& g : rec.glyphs)
    {
        EXPECT_EQ (g.colour.getARGB(), 0xcceee7e3u);
        EXPECT_NEAR (g.font.getHeightInPoints(), 9.69f, 1.0e-4f);
        EXPECT_EQ (g.font.getTypefacePtr(), look::face (look::Weight::medium));
        // The kerning factor is relative to JUCE's height, not the point size. Multiplied by that
        // height it gives the letter space in pixels, 9.69 * 0.126, about 1.22.
        EXPECT_NEAR (g.font.getExtraKerningFactor() * g.font.getHeight(), 9.69f * 0.126f, 1.0e-4f);
    }
}

TEST (DrawPanel, EmptyCaptionAndNarrowPanelsDrawLess)
{
    struct Case
    {
        float width;
        bool highlight;
    };
    for (const auto c : {Case{21.0f, true}, Case{20.0f, false}, Case{8.0f, false}, Case{0.0f, false}})
    {
        SCOPED_TRACE (c.width);
        const auto rec = record (
            [&] (juce::Graphics& g) {
                look::drawPanel (g, {10.0f, 10.0f, c.width, 50.0f}, look::Theme{}, {}, 0.0f);
            });
        EXPECT_TRUE (rec.glyphs.empty());
        const auto highlight = rec.shapesIn (juce::Colour (0x1affffff));
        EXPECT_EQ (highlight.size(), c.highlight ? 1u : 0u);
        if (c.highlight)
        {
            // The panel starts at (10, 10), so the single pixel of line lies at 20 across and 11
            // down.
            EXPECT_EQ (highlight[0].bounds, juce::Rectangle<float> (20.0f, 11.0f, 1.0f, 1.0f));
        }
    }
}

TEST (Look, QuorrelTeal) { EXPECT_EQ (look::quorrelTeal.getARGB(), 0xff6fb1bcu); }

// ---------------------------------------------------------------------------------------
// Look and feel

namespace
{
// JUCE measures rotary angles clockwise from the top, so the knob runs from 216 to 504 degrees, a
// sweep of 288. Halfway is 2 pi, straight up.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;
// The colour expected of a slider that has no accent property.
const juce::Colour defaultAccent (0xffb7d5ea);

// The default box has its centre at (23, 23), which the dot positions below use.
Recording recordKnob (OndrelLookAndFeel& lf, juce::Slider& slider, float pos, juce::Rectangle<int> box = {0, 0, 46, 46})
{
    return record (
        [&] (juce::Graphics& g)
        {
            lf.drawRotarySlider (g, box.getX(), box.getY(), box.getWidth(), box.getHeight(), pos, startAngle, endAngle,
                                 slider);
        });
}

// Background first, then text, the order in which a button paints itself. Red is none of the
// expected colours, so a body drawn with the colour passed in would not be found.
Recording recordButton (OndrelLookAndFeel& lf, juce::TextButton& button, bool over = false, bool down = false)
{
    return record (
        [&] (juce::Graphics& g)
        {
            lf.drawButtonBackground (g, button, juce::Colours::red, over, down);
            lf.drawButtonText (g, button, over, down);
        });
}
} // namespace

TEST (LookAndFeel, ColourTable)
{
    OndrelLookAndFeel lf;
    // The top byte is the alpha: 0xf2 is nearly opaque, 0x40 a quarter, and 0x00 hides the text
    // box outline.
    const std::array<std::pair<int, juce::uint32>, 9> expected{{
        {juce::Label::textColourId, 0xffeee7e3},
        {juce::Slider::textBoxOutlineColourId, 0x00000000},
        {juce::TooltipWindow::backgroundColourId, 0xf211141a},
        {juce::TooltipWindow::outlineColourId, 0x73b7d5ea},
        {juce::TooltipWindow::textColourId, 0xffeee7e3},
        {juce::PopupMenu::backgroundColourId, 0xf211141a},
        {juce::PopupMenu::textColourId, 0xffeee7e3},
        {juce::PopupMenu::headerTextColourId, 0xffb7d5ea},
        {juce::PopupMenu::highlightedBackgroundColourId, 0x40b7d5ea},
    }};
    // Prints the id in hex on a failure, the form in which JUCE's colour ids are written.
    for (const auto& [id, argb] : expected)
        EXPECT_EQ (lf.findColour (id).getARGB(), argb) << std::hex << id;
}

TEST (LookAndFeel, ValueArcOnlyAboveTheThresholdAndDotAlwaysOnTheValue)
{
    OndrelLookAndFeel lf;
    juce::Slider slider;
    // The radius is about 16.2 px and the cap about 14.2.
    const float radius = 23.0f / 1.42f, capRadius = radius - 2.0f;

    struct Case
    {
        float pos;
        bool arc;
    };
    // The threshold itself draws no arc: 0.005 has the dot alone, 0.0051 has both. The two ends of
    // the range are included.
    for (const auto c : {Case{0.0f, false}, Case{0.003f, false}, Case{0.005f, false}, Case{0.0051f, true},
                         Case{0.5f, true}, Case{1.0f, true}})
    {
        SCOPED_TRACE (c.pos);
        const auto rec = recordKnob (lf, slider, c.pos);
        const auto accentShapes = rec.shapesIn (defaultAccent);
        // Arc and dot share the accent colour, so the count tells whether the arc was drawn.
        ASSERT_EQ (accentShapes.size(), c.arc ? 2u : 1u);

        // The dot comes last, at 0.68 of the cap radius along the value angle.
        const auto angle = startAngle + c.pos * (endAngle - startAngle);
        const auto dot = accentShapes.back().bounds;
        // At 0.5 the angle is 2 pi, so the dot sits straight above the centre, at about (23,
        // 13.35). Sine goes with x and cosine with y because the angle starts at the top.
        EXPECT_NEAR (dot.getCentreX(), 23.0f + 0.68f * capRadius * std::sin (angle), 1.0e-3f);
        EXPECT_NEAR (dot.getCentreY(), 23.0f - 0.68f * capRadius * std::cos (angle), 1.0e-3f);

        if (c.arc)
        {
            EXPECT_GT (accentShapes.front().bounds.getWidth(), 0.0f);
        }
    }

    // A barely-there value still shows a sliver of arc, starting where the track starts.
    const auto sliver = recordKnob (lf, slider, 0.0051f).shapesIn (defaultAccent).front().bounds;
    // 0.0051 of the 288 degrees is about 1.5 degrees, so the box must stay a few pixels wide; an
    // arc drawn over the whole track would be far larger.
    EXPECT_LT (sliver.getWidth(), 3.5f);
    EXPECT_LT (sliver.getHeight(), 3.5f);
}

TEST (LookAndFeel, AccentComesFromTheSliderPropertyOrFallsBack)
{
    OndrelLookAndFeel lf;
    struct Case
    {
        juce::var stored;
        juce::uint32 expected;
    };
    // A void value means the property is not set at all. The third value is negative as a 32-bit
    // int, so its low 32 bits are what must survive the reading.
    const std::array<Case, 4> cases{{
        {juce::var(), 0xffb7d5ea},
        {juce::var ((juce::int64)0xff9cc0e0), 0xff9cc0e0}, // as the knob stores it: 4288463072
        {juce::var ((int)0xffa49bd6u), 0xffa49bd6},        // a 32-bit store reads back the same
        {juce::var ((juce::int64)0x7f7cc6cf), 0x7f7cc6cf}, // its alpha is kept
    }};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << std::hex << c.expected);
        juce::Slider slider;
        if (!c.stored.isVoid())
            slider.getProperties().set ("accent", c.stored);
        const auto rec = recordKnob (lf, slider, 0.7f);
        // At 0.7 the arc is drawn, so both shapes must have taken the accent.
        EXPECT_EQ (rec.shapesIn (juce::Colour (c.expected)).size(), 2u) << "arc and dot";
        // The first case expects the fallback itself; for the others no shape may still use it.
        if (c.expected != 0xffb7d5ea)
        {
            EXPECT_TRUE (rec.shapesIn (defaultAccent).empty());
        }
    }
}

TEST (LookAndFeel, NarrowBoxUsesItsSmallerSideAndTheFloors)
{
    // 20 x 100 at (5, 7): R = 10 / 1.42 = 7.04, so 0.07 R and 0.11 R fall below the 1.6 px
    // stroke and 2 px dot floors.
    OndrelLookAndFeel lf;
    juce::Slider slider;
    // At position 0 no arc is drawn, so the accent colour marks the dot alone.
    const auto rec = recordKnob (lf, slider, 0.0f, {5, 7, 20, 100});
    const float radius = 10.0f / 1.42f, arc = 1.16f * radius, stroke = 1.6f;

    const auto track = rec.shapesIn (juce::Colour (0x1affffff));
    ASSERT_EQ (track.size(), 1u);
    // The sweep passes both the leftmost and the rightmost point of the circle, so the track is a
    // full diameter wide plus the stroke: 2 * 8.17 + 1.6, about 17.9.
    EXPECT_NEAR (track[0].bounds.getWidth(), 2.0f * arc + stroke, 0.02f);
    // 5 + 20 / 2 across; the centre down is 7 + 100 / 2 = 57, so the knob sits in the middle of
    // the long side.
    EXPECT_NEAR (track[0].bounds.getCentreX(), 15.0f, 1.0e-3f);
    EXPECT_NEAR (track[0].bounds.getY(), 57.0f - arc - 0.5f * stroke, 0.02f);

    const auto dot = rec.shapesIn (defaultAccent);
    ASSERT_EQ (dot.size(), 1u);
    // Twice the 2 px floor of the dot's radius.
    EXPECT_NEAR (dot[0].bounds.getWidth(), 4.0f, 1.0e-4f);
    EXPECT_NEAR (dot[0].bounds.getHeight(), 4.0f, 1.0e-4f);

    // Cap shadow: three circles around a point 0.07 R below the centre, 1 px steps apart (the floor).
    const auto shadows = rec.shapesIn (juce::Colour (0x21000000));
    ASSERT_EQ (shadows.size(), 3u);
    const float cap = 2.0f * (radius - 2.0f);
    for (size_t i = 0; i < 3; ++i)
    {
        // The cap is about 10.1 px wide, so the circles are about 16.1, 14.1 and 12.1, the widest
        // drawn first.
        EXPECT_NEAR (shadows[i].bounds.getWidth(), cap + 6.0f - 2.0f * (float)i, 1.0e-3f);
        EXPECT_NEAR (shadows[i].bounds.getCentreY(), 57.0f + 0.07f * radius, 1.0e-3f);
    }
}

TEST (LookAndFeel, ToggleButtonPillLampAndCaption)
{
    OndrelLookAndFeel lf;
    juce::TextButton button ("On");
    button.setBounds (0, 0, 68, 20);
    const auto captionFont = look::font (9.69f, look::Weight::medium, 0.07f);
    // The width without the letter space after the N, which the centring must not count.
    const auto measured = captionFont.getStringWidthFloat ("ON") - 9.69f * 0.07f;

    struct Case
    {
        bool on;
        bool over;
        bool down;
        // An overlay of 0 means that none is expected.
        juce::uint32 body, overlay, outline, lamp, caption;
    };
    // Hovering brightens the outline of an "off" button and lays a faint overlay on it. An "on"
    // button keeps its accent outline, and pressing it gives a stronger overlay.
    const std::array<Case, 4> cases{{
        {false, false, false, 0x0dffffff, 0, 0x2effffff, 0x24ffffff, 0xffa0959f},
        {false, true, false, 0x0dffffff, 0x08ffffff, 0x42ffffff, 0x24ffffff, 0xffa0959f},
        {true, false, false, 0x29b7d5ea, 0, 0xffb7d5ea, 0xffb7d5ea, 0xffe6edf3},
        {true, true, true, 0x29b7d5ea, 0x0fffffff, 0xffb7d5ea, 0xffb7d5ea, 0xffe6edf3},
    }};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "on " << c.on << " over " << c.over << " down " << c.down);
        // Set without notification, so no click handlers run.
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto rec = recordButton (lf, button, c.over, c.down);

        const auto body = rec.shapesIn (juce::Colour (c.body));
        ASSERT_FALSE (body.empty());
        // The body is inset by 1 px on each side of the 68 by 20 button.
        EXPECT_EQ (body[0].bounds, juce::Rectangle<float> (1.0f, 1.0f, 66.0f, 18.0f));
        EXPECT_EQ (rec.shapesIn (juce::Colour (c.overlay)).size(), c.overlay != 0 ? 1u : 0u);
        EXPECT_FALSE (rec.shapesIn (juce::Colour (c.outline)).empty());

        // Lamp: a 6 px circle centred at (13, h / 2); the outline of an "on" button shares its colour.
        const auto lamp = rec.shapesIn (juce::Colour (c.lamp));
        ASSERT_FALSE (lamp.empty());
        // Taken from the back because the outline, which may have the same colour, is drawn before
        // the lamp.
        EXPECT_EQ (lamp.back().bounds, juce::Rectangle<float> (10.0f, 7.0f, 6.0f, 6.0f));

        ASSERT_EQ (rec.glyphs.size(), 2u);
        EXPECT_EQ (glyphNumbers (rec.glyphs), glyphNumbers ("ON", captionFont)) << "caption in capitals";
        for (const auto& g : rec.glyphs)
        {
            EXPECT_EQ (g.colour.getARGB(), c.caption);
            // The baseline lies 3.06 px below the middle of the button, which puts the capitals
            // about halfway up.
            EXPECT_FLOAT_EQ (g.position.y, 10.0f + 3.06f);
        }
        // Centred in the part right of the lamp.
        EXPECT_NEAR (rec.glyphs[0].position.x, (68.0f - 14.0f) * 0.5f + 14.0f - measured * 0.5f, 1.0e-3f);
    }
}

TEST (LookAndFeel, NoLampPropertyRemovesTheLampWhateverItsValue)
{
    OndrelLookAndFeel lf;
    const auto captionFont = look::font (9.69f, look::Weight::medium, 0.07f);
    const auto measured = captionFont.getStringWidthFloat ("ON") - 9.69f * 0.07f;
    // Even false and a void value count: the test is whether the property exists, not what it
    // holds.
    for (const auto& value : {juce::var (true), juce::var (false), juce::var()})
    {
        juce::TextButton button ("On");
        button.setBounds (0, 0, 68, 20);
        button.getProperties().set ("noLamp", value);
        const auto rec = recordButton (lf, button);
        // Looks for the lamp colour of a button that is off, the state a new button has.
        EXPECT_TRUE (rec.shapesIn (juce::Colour (0x24ffffff)).empty()) << value.toString();
        ASSERT_EQ (rec.glyphs.size(), 2u);
        // 34 is half of 68; with a lamp the caption would be centred at 41.
        EXPECT_NEAR (rec.glyphs[0].position.x, 34.0f - measured * 0.5f, 1.0e-3f) << "centred over the full width";
    }
}

TEST (LookAndFeel, LabelFontIsTheLabelsOwn)
{
    OndrelLookAndFeel lf;
    juce::Label label;
    const auto f = look::font (13.0f, look::Weight::light, 0.05f);
    label.setFont (f);
    // Compares whole fonts, so size, face and tracking must all come through unchanged.
    EXPECT_EQ (lf.getLabelFont (label), f);
}

TEST (LookAndFeel, TooltipOpensAwayFromTheCentreAndStaysInside)
{
    OndrelLookAndFeel lf;
    const juce::String tip ("Speed of the chorus movement.");
    // An odd-sized area away from the origin: its centre is (10 + 500, 20 + 300) by integer division.
    const juce::Rectangle<int> parent (10, 20, 1001, 601);
    // The first call is made for the size alone, which depends on the font. The expected corners
    // below are worked out from it.
    const auto size = lf.getTooltipBounds (tip, {100, 100}, parent);
    const auto w = size.getWidth(), h = size.getHeight();
    // 24 and 14 px are the padding; a tip with text must be larger both ways.
    ASSERT_GT (w, 24);
    ASSERT_GT (h, 14);

    struct Case
    {
        juce::Point<int> mouse;
        juce::Point<int> topLeft;
    };
    // To the right the tip starts 24 px from the mouse, to the left it ends 12 px before it; above
    // and below the gap is 6 px. The two axes are decided separately, as the fourth and fifth
    // cases show. In the last, -300 + 24 = -276 is moved to the area's left edge at 10.
    const std::array<Case, 6> cases{{
        {{100, 100}, {124, 106}},                  // upper left: below and to the right
        {{510, 320}, {534, 326}},                  // exactly on the centre still counts as upper left
        {{511, 321}, {511 - w - 12, 321 - h - 6}}, // just past it: above and to the left
        {{900, 100}, {900 - w - 12, 106}},
        {{100, 500}, {124, 500 - h - 6}},
        {{-300, 30}, {10, 36}}, // would start left of the area: moved, not cut
    }};
    for (const auto& c : cases)
    {
        const auto b = lf.getTooltipBounds (tip, c.mouse, parent);
        EXPECT_EQ (b, juce::Rectangle<int> (c.topLeft.x, c.topLeft.y, w, h)) << c.mouse.toString();
        // Holds the tip to the area on every side, beyond the corner checked above.
        EXPECT_TRUE (parent.contains (b));
    }
}

TEST (LookAndFeel, TooltipSizeWrapsLongTipsAndHasAFloor)
{
    OndrelLookAndFeel lf;
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);

    // An empty tip still gets the room of its padding.
    const auto empty = lf.getTooltipBounds ({}, {10, 10}, screen);
    EXPECT_GE (empty.getWidth(), 24);
    EXPECT_GE (empty.getHeight(), 14);

    const juce::String shortTip ("Overall output level.");
    const juce::String longTip ("Speed differences between bands. 0 = all bands move together; higher = each band "
                                "moves at its own speed. Works in mono too.");
    const auto one = lf.getTooltipBounds (shortTip, {10, 10}, screen);
    const auto many = lf.getTooltipBounds (longTip, {10, 10}, screen);
    // The text may be 340 px wide at most, plus 12 px of padding on each side.
    EXPECT_LE (many.getWidth(), 340 + 24);
    // Without the 14 px of padding a short tip's height is one line, so this asks for at least two
    // lines.
    EXPECT_GE (many.getHeight(), 2 * (one.getHeight() - 14) + 14) << "wrapped onto several lines";

    // A tip wider than the area is narrowed to it and placed at its left edge.
    const juce::Rectangle<int> narrow (50, 0, 120, 600);
    const auto squeezed = lf.getTooltipBounds (longTip, {60, 10}, narrow);
    // The area's 120 px win over the 340 px limit.
    EXPECT_EQ (squeezed.getWidth(), 120);
    EXPECT_EQ (squeezed.getX(), 50);
}

TEST (LookAndFeel, TooltipBodyAndText)
{
    OndrelLookAndFeel lf;
    const juce::String tip ("Overall output level.");
    // The size is taken from getTooltipBounds, so the text is laid out in the very box it was
    // measured for.
    const auto b = lf.getTooltipBounds (tip, {0, 0}, {0, 0, 1000, 1000});
    const auto rec = record ([&] (juce::Graphics& g) { lf.drawTooltip (g, tip, b.getWidth(), b.getHeight()); });

    const auto body = rec.shapesIn (juce::Colour (0xf211141a));
    ASSERT_EQ (body.size(), 1u);
    // The body must fill the box from its origin, leaving no uncovered strip.
    EXPECT_EQ (body[0].bounds, b.withZeroOrigin().toFloat());
    EXPECT_EQ (rec.shapesIn (juce::Colour (0x73b7d5ea)).size(), 1u);

    ASSERT_FALSE (rec.glyphs.empty());
    // The left padding is 12 px; the half pixel of tolerance allows for how the text layout places
    // its first glyph.
    EXPECT_NEAR (rec.glyphs[0].position.x, 12.0f, 0.5f);
    for (const auto& g : rec.glyphs)
    {
        EXPECT_EQ (g.colour.getARGB(), 0xffeee7e3u);
        EXPECT_NEAR (g.font.getHeightInPoints(), 11.0f, 1.0e-4f);
        // No glyph may start inside the right padding, so a line too long for the box is caught.
        EXPECT_LE (g.position.x, (float)b.getWidth() - 12.0f);
    }
}
