// SPDX-License-Identifier: GPL-3.0-or-later
// The band display: its log-frequency geometry, hit testing, hover and cursors, the split
// and amount drags as the host sees them, double-click resets, tooltips and what it paints.
// Ends with pictures of the display for a look by eye.

#include "corvel/Look.h"
#include "editor/BandDisplay.h"
#include "editor/BandDisplayGeometry.h"
#include "editor/OndrelColours.h"
#include "processor/OndrelChorusProcessor.h"
#include "support/Mouse.h"
#include "support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <vector>

namespace look = corvel::look;
using Geometry = ondrel::BandDisplayGeometry;
using ondrel::test::Recording;
using ondrel::test::RecordingGraphics;

namespace
{
constexpr int displayWidth = 908; // the size the editor gives the display
constexpr int displayHeight = 162;

// What the host sees of the parameters: gestures and value changes, in order.
struct HostLog : public juce::AudioProcessorListener
{
    enum class Kind
    {
        begin,
        change,
        end
    };
    struct Event
    {
        Kind kind;
        int index;
        float value;
    };
    std::vector<Event> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({Kind::change, index, value});
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({Kind::begin, index, 0.0f});
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({Kind::end, index, 0.0f});
    }

    int count (Kind kind) const
    {
        return (int)std::count_if (events.begin(), events.end(), [kind] (const Event& e) { return e.kind == kind; });
    }
};

/** Exactly one gesture on `index`, with every value change inside it and nothing else. */
void expectOneGesture (const HostLog& log, int index, bool withChanges = true)
{
    ASSERT_GE (log.events.size(), 2u);
    EXPECT_EQ (log.count (HostLog::Kind::begin), 1);
    EXPECT_EQ (log.count (HostLog::Kind::end), 1);
    EXPECT_EQ (log.events.front().kind, HostLog::Kind::begin);
    EXPECT_EQ (log.events.back().kind, HostLog::Kind::end);
    for (const auto& e : log.events)
        EXPECT_EQ (e.index, index);
    EXPECT_EQ (log.count (HostLog::Kind::change) > 0, withChanges);
}

struct BandDisplayFixture : public testing::Test
{
    OndrelChorusProcessor processor;
    BandDisplay display{ondrel::EditorModel::of (processor)};
    HostLog log;
    const Geometry geo{(float)displayWidth, (float)displayHeight};

    BandDisplayFixture()
    {
        display.setSize (displayWidth, displayHeight);
        // Straight drawing, so a recording sees every shape and glyph; the cached picture is
        // held to it below.
        display.setLayerCaching (false);
    }
    ~BandDisplayFixture() override { processor.removeListener (&log); }

    /** Starts recording what the host sees; set-up before this stays out of the log. */
    void listen() { processor.addListener (&log); }

    juce::RangedAudioParameter& param (const char* id) { return *processor.apvts.getParameter (id); }
    int indexOf (const char* id) { return param (id).getParameterIndex(); }

    void set (const char* id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float valueOf (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }

    float dividerX (int k) { return geo.xForHz (valueOf (ParamIDs::split[(size_t)k])); }

    /** A point in the middle of band b's column, at height y. */
    juce::Point<float> inBand (int b, float y = 90.0f)
    {
        const auto x0 = b == 0 ? geo.plotLeft() : dividerX (b - 1);
        const auto x1 = b == 3 ? geo.plotRight() : dividerX (b);
        return {0.5f * (x0 + x1), y};
    }

    juce::MouseEvent event (juce::Point<float> position, juce::Point<float> downAt, int clicks = 1)
    {
        return ondrel::test::mouseEvent (display, position, downAt, clicks);
    }

    void move (juce::Point<float> p) { display.mouseMove (event (p, p)); }

    /** Press at `from`, drag through every point of `path`, release at the last one. */
    void drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> path)
    {
        display.mouseDown (event (from, from));
        auto at = from;
        for (const auto p : path)
        {
            display.mouseDrag (event (p, from));
            at = p;
        }
        display.mouseUp (event (at, from));
    }

    /** A double-click as the framework delivers it: two clicks, then the double-click. */
    void doubleClick (juce::Point<float> p)
    {
        display.mouseDown (event (p, p, 1));
        display.mouseUp (event (p, p, 1));
        display.mouseDown (event (p, p, 2));
        display.mouseUp (event (p, p, 2));
        display.mouseDoubleClick (event (p, p, 2));
    }

    Recording record()
    {
        juce::Image image (juce::Image::ARGB, displayWidth, displayHeight, true);
        RecordingGraphics context (image);
        {
            juce::Graphics g (context);
            display.paint (g);
        }
        return context.recording;
    }

    /** The display over the editor's background, as the window shows it; `area` magnified
        by `scale` for a closer look. */
    juce::Image render (std::optional<juce::Rectangle<int>> area = {}, int scale = 1)
    {
        const auto region = area.value_or (display.getLocalBounds());
        juce::Image image (juce::Image::ARGB, region.getWidth() * scale, region.getHeight() * scale, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::translation (-region.getPosition().toFloat()).scaled ((float)scale));
        constexpr float displayTop = 108.0f, windowHeight = 570.0f;
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff222834), -displayTop,
                                                           juce::Colour (0xff0f1118), windowHeight - displayTop));
        g.fillAll();
        display.paintEntireComponent (g, false);
        return image;
    }
};

juce::Colour bandColour (int b) { return juce::Colour (OndrelColours::band[(size_t)b]); }

/** The glyphs `look::drawTextAt` lays down for this text, for comparison with a recording. */
std::vector<Recording::Glyph> expectedGlyphs (const juce::String& text, const juce::Font& font, float x, float y,
                                              juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 1024, 256, true);
    RecordingGraphics context (image);
    {
        juce::Graphics g (context);
        g.setColour (colour);
        look::drawTextAt (g, text, font, x, y, juce::Justification::horizontallyCentred);
    }
    return context.recording.glyphs;
}

/** The glyphs drawn in `colour` on the baseline `y` between x0 and x1. */
std::vector<Recording::Glyph> glyphsIn (const Recording& r, juce::Colour colour, float y, float x0, float x1)
{
    std::vector<Recording::Glyph> found;
    for (const auto& g : r.glyphs)
        if (g.colour == colour && g.position.y == y && g.position.x >= x0 && g.position.x < x1)
            found.push_back (g);
    return found;
}

/** The same glyphs at the same places: the text, its spacing and its anchoring. */
void expectSameText (const std::vector<Recording::Glyph>& drawn, const std::vector<Recording::Glyph>& expected,
                     const juce::String& what)
{
    ASSERT_EQ (drawn.size(), expected.size()) << what;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        EXPECT_EQ (drawn[i].number, expected[i].number) << what << " glyph " << i;
        EXPECT_NEAR (drawn[i].position.x, expected[i].position.x, 1.0e-3f) << what << " glyph " << i;
    }
}

float brightness (juce::Colour c) { return (float)c.getRed() + (float)c.getGreen() + (float)c.getBlue(); }

/** The row of the brightest pixel in column x between rows y0 and y1. */
int brightestRow (const juce::Image& image, int x, int y0, int y1)
{
    int best = y0;
    for (int y = y0; y < y1; ++y)
        if (brightness (image.getPixelAt (x, y)) > brightness (image.getPixelAt (x, best)))
            best = y;
    return best;
}
} // namespace

// ---------------------------------------------------------------------------------------
// Geometry

TEST (BandDisplayGeometry, EditorSizeGivesThePlotAndAxis)
{
    const Geometry geo (908.0f, 162.0f);
    EXPECT_FLOAT_EQ (geo.plotWidth, 892.0f);
    EXPECT_FLOAT_EQ (geo.plotHeight, 104.0f);
    EXPECT_FLOAT_EQ (geo.floorY(), 142.0f);
    EXPECT_FLOAT_EQ (geo.plotRight(), 900.0f);
    EXPECT_NEAR (geo.pixelsPerAmount(), 70.72f, 1.0e-4f);

    struct Case
    {
        float hz, x;
    };
    constexpr std::array<Case, 7> cases{{{20.0f, 8.0f},
                                         {50.0f, 126.32f},
                                         {200.0f, 305.33f},
                                         {1000.0f, 513.16f},
                                         {4000.0f, 692.17f},
                                         {10000.0f, 810.49f},
                                         {20000.0f, 900.0f}}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR (geo.xForHz (c.hz), c.x, 0.005f) << c.hz << " Hz";
        EXPECT_NEAR (geo.hzAtX (geo.xForHz (c.hz)), c.hz, c.hz * 1.0e-5f) << c.hz << " Hz back";
    }

    // Off the plot the frequency stops at the axis ends.
    EXPECT_FLOAT_EQ (geo.hzAtX (-500.0f), 20.0f);
    EXPECT_FLOAT_EQ (geo.hzAtX (7.99f), 20.0f);
    EXPECT_NEAR (geo.hzAtX (5000.0f), 20000.0f, 0.01f);
}

TEST (BandDisplayGeometry, SmallSizesClampThePlotToNothing)
{
    struct Case
    {
        float w, h, plotWidth, plotHeight;
    };
    constexpr std::array<Case, 5> cases{{{16.0f, 58.0f, 0.0f, 0.0f},
                                         {10.0f, 40.0f, 0.0f, 0.0f},
                                         {0.0f, 0.0f, 0.0f, 0.0f},
                                         {17.0f, 59.0f, 1.0f, 1.0f},
                                         {908.0f, 50.0f, 892.0f, 0.0f}}};
    for (const auto& c : cases)
    {
        const Geometry geo (c.w, c.h);
        EXPECT_EQ (geo.plotWidth, c.plotWidth) << c.w << " x " << c.h;
        EXPECT_EQ (geo.plotHeight, c.plotHeight) << c.w << " x " << c.h;
        EXPECT_EQ (geo.hasAxis(), c.plotWidth > 0.0f);
    }
}

TEST_F (BandDisplayFixture, DragsOnADisplayWithoutPlotChangeNothing)
{
    // Below the editor's size the mappings would divide by zero; nothing may reach the host.
    const auto before =
        std::array<float, 7>{valueOf ("split1"),  valueOf ("split2"),  valueOf ("split3"), valueOf ("amtlow"),
                             valueOf ("amtbody"), valueOf ("amtmids"), valueOf ("amtair")};
    listen();

    // No width: all three dividers stand at x = 8; the first one is grabbed and dragged.
    display.setSize (12, 40);
    drag ({8.0f, 20.0f}, {{0.0f, 20.0f}, {11.0f, 0.0f}});
    EXPECT_FALSE (render().isNull());

    // No plot height: a band can still be pressed in the header, but an amount drag has no travel.
    display.setSize (displayWidth, 40);
    drag (inBand (2, 20.0f), {{600.0f, -50.0f}, {600.0f, 300.0f}});
    EXPECT_FALSE (render().isNull());

    EXPECT_EQ (log.count (HostLog::Kind::change), 0);
    EXPECT_EQ (log.count (HostLog::Kind::begin), 2);
    EXPECT_EQ (log.count (HostLog::Kind::end), 2);
    const std::array<const char*, 7> ids{"split1", "split2", "split3", "amtlow", "amtbody", "amtmids", "amtair"};
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ (valueOf (ids[i]), before[i]) << ids[i];
}

// ---------------------------------------------------------------------------------------
// Hit testing

TEST_F (BandDisplayFixture, DividersAreGrabbedStrictlyWithinEightPixelsAtAnyHeight)
{
    struct Case
    {
        int divider;
        float dx, y;
        int expected;
    };
    constexpr std::array<Case, 9> cases{{{0, 0.0f, 90.0f, 0},
                                         {0, 7.9f, 90.0f, 0},
                                         {0, -7.9f, 90.0f, 0},
                                         {0, 8.0f, 90.0f, -1},
                                         {0, -8.0f, 90.0f, -1},
                                         {1, 3.0f, -200.0f, 1}, // above the component
                                         {1, -3.0f, 150.0f, 1}, // over the scale strip
                                         {2, 7.9f, 1000.0f, 2},
                                         {2, 8.0f, 5.0f, -1}}};
    for (const auto& c : cases)
    {
        const juce::Point<float> p (dividerX (c.divider) + c.dx, c.y);
        EXPECT_EQ (display.handleAt (p), c.expected) << "divider " << c.divider << " dx " << c.dx << " y " << c.y;
    }
    EXPECT_EQ (display.handleAt ({400.0f, 90.0f}), -1);
}

TEST (BandDisplayGeometry, EqualDistancesPickTheLowerDivider)
{
    struct Case
    {
        Geometry::Boundaries x;
        float at;
        int expected;
    };
    constexpr std::array<Case, 5> cases{{
        {{8.0f, 400.0f, 400.0f, 600.0f, 900.0f}, 395.0f, 0}, // two dividers on one spot
        {{8.0f, 400.0f, 400.0f, 600.0f, 900.0f}, 405.0f, 0},
        {{8.0f, 300.0f, 410.0f, 420.0f, 900.0f}, 415.0f, 1}, // exactly halfway
        {{8.0f, 300.0f, 410.0f, 420.0f, 900.0f}, 415.5f, 2}, // nearer wins
        {{8.0f, 300.0f, 306.0f, 600.0f, 900.0f}, 303.0f, 0},
    }};
    for (const auto& c : cases)
        EXPECT_EQ (Geometry::dividerAt (c.at, c.x), c.expected) << c.at;
}

TEST_F (BandDisplayFixture, BandsCoverHeaderAndPlotButNotTheScaleStrip)
{
    struct Case
    {
        const char* what;
        juce::Point<float> p;
        int expected;
    };
    const auto x1 = dividerX (0), x2 = dividerX (1), x3 = dividerX (2);
    const std::vector<Case> cases{
        {"left plot edge", {8.0f, 90.0f}, 0},
        {"left of the plot", {7.99f, 90.0f}, -1},
        {"on divider 1", {x1, 90.0f}, 0},
        {"just right of divider 1", {std::nextafter (x1, 1000.0f), 90.0f}, 1},
        {"on divider 2", {x2, 90.0f}, 1},
        {"on divider 3", {x3, 90.0f}, 2},
        {"just right of divider 3", {std::nextafter (x3, 1000.0f), 90.0f}, 3},
        {"right plot edge", {900.0f, 90.0f}, -1},
        {"just inside the right edge", {899.99f, 90.0f}, 3},
        {"top of the header", {600.0f, 0.0f}, 2},
        {"above the component", {600.0f, -0.01f}, -1},
        {"last plot row", {600.0f, 141.99f}, 2},
        {"floor", {600.0f, 142.0f}, -1},
        {"scale strip", {600.0f, 155.0f}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ (display.bandAt (c.p), c.expected) << c.what;
}

// ---------------------------------------------------------------------------------------
// Hover, cursor, tooltips

TEST_F (BandDisplayFixture, HoverSetsCursorTooltipAndHighlight)
{
    struct Case
    {
        const char* what;
        juce::Point<float> p;
        juce::MouseCursor::StandardCursorType cursor;
        const char* tooltip;
        int highlightedBand; // -1: no column highlighted
        int activeDivider;   // -1: all dividers idle
    };
    const std::vector<Case> cases{
        {"divider 0",
         {dividerX (0) + 2.0f, 60.0f},
         juce::MouseCursor::LeftRightResizeCursor,
         "Drag to move the split between LOW and BODY. Double-click to reset.",
         -1,
         0},
        {"divider 2",
         {dividerX (2) - 6.0f, 150.0f},
         juce::MouseCursor::LeftRightResizeCursor,
         "Drag to move the split between MIDS and AIR. Double-click to reset.",
         -1,
         2},
        {"LOW column", inBand (0), juce::MouseCursor::UpDownResizeCursor,
         "Drag up or down to set how much chorus LOW gets. Double-click to reset.", 0, -1},
        {"AIR header", inBand (3, 10.0f), juce::MouseCursor::UpDownResizeCursor,
         "Drag up or down to set how much chorus AIR gets. Double-click to reset.", 3, -1},
        {"scale strip", inBand (2, 150.0f), juce::MouseCursor::NormalCursor, "", -1, -1},
        {"BODY column", inBand (1), juce::MouseCursor::UpDownResizeCursor,
         "Drag up or down to set how much chorus BODY gets. Double-click to reset.", 1, -1},
    };

    for (const auto& c : cases)
    {
        move (c.p);
        EXPECT_TRUE (display.getMouseCursor() == c.cursor) << c.what;
        EXPECT_EQ (display.getTooltip(), juce::String (c.tooltip)) << c.what;

        const auto r = record();
        const auto highlights = r.shapesIn (juce::Colour (BandDisplay::columnHighlightColour));
        if (c.highlightedBand < 0)
        {
            EXPECT_TRUE (highlights.empty()) << c.what;
        }
        else
        {
            ASSERT_EQ (highlights.size(), 1u) << c.what;
            const auto b = c.highlightedBand;
            EXPECT_FLOAT_EQ (highlights[0].bounds.getX(), b == 0 ? 8.0f : dividerX (b - 1)) << c.what;
            EXPECT_FLOAT_EQ (highlights[0].bounds.getRight(), b == 3 ? 900.0f : dividerX (b)) << c.what;
            EXPECT_FLOAT_EQ (highlights[0].bounds.getY(), 38.0f);
            EXPECT_FLOAT_EQ (highlights[0].bounds.getHeight(), 104.0f);
        }

        // An active divider draws its line and its tag's rim in the bright colour.
        const auto bright = r.shapesIn (juce::Colour (BandDisplay::dividerActiveColour));
        const auto dim = r.shapesIn (juce::Colour (BandDisplay::dividerColour));
        EXPECT_EQ (bright.size(), c.activeDivider < 0 ? 0u : 2u) << c.what;
        EXPECT_EQ (dim.size(), c.activeDivider < 0 ? 6u : 4u) << c.what;
        for (const auto& s : bright)
            EXPECT_NEAR (s.bounds.getCentreX(), dividerX (c.activeDivider), 0.01f) << c.what;
    }

    // Leaving clears the hover but keeps the cursor.
    display.mouseExit (event ({-10.0f, -10.0f}, {-10.0f, -10.0f}));
    EXPECT_EQ (display.getTooltip(), juce::String());
    EXPECT_TRUE (record().shapesIn (juce::Colour (BandDisplay::columnHighlightColour)).empty());
    EXPECT_TRUE (display.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);
}

TEST_F (BandDisplayFixture, DraggingKeepsItsHighlightAndOffersNoTooltip)
{
    // A band drag: the column stays lit even when the pointer leaves it.
    const auto start = inBand (2);
    move (start);
    display.mouseDown (event (start, start));
    EXPECT_EQ (display.getTooltip(), juce::String());
    display.mouseDrag (event ({-300.0f, -300.0f}, start));
    display.mouseExit (event ({-300.0f, -300.0f}, start));
    EXPECT_EQ (display.getTooltip(), juce::String());
    auto lit = record().shapesIn (juce::Colour (BandDisplay::columnHighlightColour));
    ASSERT_EQ (lit.size(), 1u);
    EXPECT_FLOAT_EQ (lit[0].bounds.getX(), dividerX (1));

    // The release recomputes the hover where the pointer is: over AIR now.
    display.mouseUp (event (inBand (3), start));
    lit = record().shapesIn (juce::Colour (BandDisplay::columnHighlightColour));
    ASSERT_EQ (lit.size(), 1u);
    EXPECT_FLOAT_EQ (lit[0].bounds.getX(), dividerX (2));
    EXPECT_TRUE (display.getTooltip().contains ("AIR"));

    // A divider drag: the divider stays active outside the display, the tooltip stays empty.
    const juce::Point<float> onDivider (dividerX (1), 60.0f);
    move (onDivider);
    display.mouseDown (event (onDivider, onDivider));
    display.mouseDrag (event ({800.0f, 400.0f}, onDivider));
    display.mouseExit (event ({800.0f, 400.0f}, onDivider));
    EXPECT_EQ (display.getTooltip(), juce::String());
    const auto bright = record().shapesIn (juce::Colour (BandDisplay::dividerActiveColour));
    ASSERT_EQ (bright.size(), 2u);
    EXPECT_NEAR (bright[0].bounds.getCentreX(), dividerX (1), 0.01f);
    display.mouseUp (event ({800.0f, 400.0f}, onDivider));
    EXPECT_TRUE (record().shapesIn (juce::Colour (BandDisplay::dividerActiveColour)).empty());
}

// ---------------------------------------------------------------------------------------
// Gestures as the host sees them

TEST_F (BandDisplayFixture, SplitDragsKeepTheirSpacingAndRange)
{
    struct Case
    {
        const char* what;
        int divider;
        std::array<float, 3> splits; // before the drag
        float toX;
        float expected;
    };
    const std::vector<Case> cases{
        {"split2 far left stops at 1.5 x split1", 1, {250.0f, 1000.0f, 4000.0f}, -100.0f, 375.0f},
        {"split2 far left stops at its range start", 1, {150.0f, 1000.0f, 4000.0f}, -100.0f, 300.0f},
        {"split2 far right stops at split3 / 1.5", 1, {200.0f, 1000.0f, 4000.0f}, 2000.0f, 4000.0f / 1.5f},
        {"split2 far right stops at its range end", 1, {200.0f, 1000.0f, 6000.0f}, 2000.0f, 3000.0f},
        {"split2 follows the axis in between", 1, {200.0f, 1000.0f, 4000.0f}, geo.xForHz (1500.0f), 1500.0f},
        {"split1 far left stops at its range start", 0, {200.0f, 1000.0f, 4000.0f}, -100.0f, 60.0f},
        {"split1 far right stops at split2 / 1.5", 0, {200.0f, 600.0f, 4000.0f}, 2000.0f, 400.0f},
        {"split1 far right stops at its range end", 0, {200.0f, 3000.0f, 4000.0f}, 2000.0f, 500.0f},
        {"split3 far left stops at 1.5 x split2", 2, {200.0f, 2000.0f, 4000.0f}, -100.0f, 3000.0f},
        {"split3 far left stops at its range start", 2, {200.0f, 600.0f, 4000.0f}, -100.0f, 1500.0f},
        {"split3 far right stops at its range end", 2, {200.0f, 1000.0f, 4000.0f}, 2000.0f, 12000.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (size_t k = 0; k < 3; ++k)
            set (ParamIDs::split[k], c.splits[k]);
        log.events.clear();
        listen();

        const auto id = ParamIDs::split[(size_t)c.divider];
        const juce::Point<float> press (dividerX (c.divider) + 1.0f, 70.0f);
        drag (press, {{press.x + 0.5f * (c.toX - press.x), 75.0f}, {c.toX, 80.0f}});
        processor.removeListener (&log);

        EXPECT_NEAR (valueOf (id), c.expected, c.expected * 2.0e-5f);
        expectOneGesture (log, indexOf (id));
        EXPECT_EQ (log.count (HostLog::Kind::change), 2);
        // The neighbours never move.
        for (size_t k = 0; k < 3; ++k)
        {
            if ((int)k != c.divider)
            {
                EXPECT_NEAR (valueOf (ParamIDs::split[k]), c.splits[k], c.splits[k] * 1.0e-5f);
            }
        }
    }
}

TEST_F (BandDisplayFixture, AmountDragsFollowThePointerAndClamp)
{
    struct Case
    {
        const char* what;
        int band;
        float start;
        std::vector<float> dys; // successive pointer offsets from the press, + is down
        float expected;
    };
    // 0.68 x 104 = 70.72 px span the whole range; offsets are rounded to whole pixels.
    const std::vector<Case> cases{
        {"a full span up from 0 gives 1", 2, 0.0f, {-35.0f, -70.72f}, 1.0f},
        {"further up stays at 1", 2, 0.0f, {-70.72f, -200.0f}, 1.0f},
        {"back down after overshooting", 2, 0.0f, {-200.0f, -35.0f}, 35.0f / 70.72f},
        {"down from 0.75", 1, 0.75f, {10.0f}, 0.75f - 10.0f / 70.72f},
        {"far down stays at 0", 3, 0.8f, {30.0f, 300.0f}, 0.0f},
        {"offsets round to whole pixels", 0, 0.0f, {-10.4f}, 10.0f / 70.72f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto id = ParamIDs::amount[(size_t)c.band];
        set (id, c.start);
        log.events.clear();
        listen();

        const auto press = inBand (c.band, 100.0f);
        display.mouseDown (event (press, press));
        for (const auto dy : c.dys)
            display.mouseDrag (event ({press.x + 40.0f, press.y + dy}, press)); // sideways does not matter
        display.mouseUp (event ({press.x, press.y + c.dys.back()}, press));
        processor.removeListener (&log);

        EXPECT_NEAR (valueOf (id), c.expected, 1.0e-6f);
        expectOneGesture (log, indexOf (id));
        EXPECT_EQ (log.count (HostLog::Kind::change), (int)c.dys.size());
    }
}

TEST_F (BandDisplayFixture, PressesOutsideTheBandsStartNothing)
{
    listen();
    for (const auto p : {juce::Point<float> (600.0f, 150.0f), juce::Point<float> (3.0f, 90.0f)})
    {
        drag (p, {{p.x, p.y - 80.0f}});
        display.mouseDoubleClick (event (p, p, 2));
    }
    EXPECT_TRUE (log.events.empty());
}

TEST_F (BandDisplayFixture, DoubleClickResetsOnlyTheItemUnderThePointer)
{
    struct Case
    {
        const char* what;
        const char* id;
        float value;
        bool onDivider; // else the band's column
        int item;
        float expected;
    };
    const std::vector<Case> cases{
        {"AIR amount", "amtair", 0.3f, false, 3, 0.8f},
        {"LOW amount", "amtlow", 0.5f, false, 0, 0.0f},
        {"split1", "split1", 90.0f, true, 0, 200.0f},
        // The default 4000 Hz lands closer than 1.5 x to split2 at 3000 Hz: a reset ignores that.
        {"split3 next to a high split2", "split3", 9000.0f, true, 2, 4000.0f},
    };

    set ("split2", 3000.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set (c.id, c.value);
        const std::array<float, 3> splitsBefore{valueOf ("split1"), valueOf ("split2"), valueOf ("split3")};
        log.events.clear();
        listen();

        doubleClick (c.onDivider ? juce::Point<float> (dividerX (c.item) - 2.0f, 100.0f) : inBand (c.item));
        processor.removeListener (&log);

        EXPECT_NEAR (valueOf (c.id), c.expected, 1.0e-3f);

        // Three gestures that never overlap: the two clicks (no change) and the reset.
        ASSERT_EQ (log.count (HostLog::Kind::change), 1);
        EXPECT_EQ (log.count (HostLog::Kind::begin), 3);
        int open = 0;
        for (const auto& e : log.events)
        {
            EXPECT_EQ (e.index, indexOf (c.id));
            if (e.kind == HostLog::Kind::begin)
                EXPECT_EQ (++open, 1);
            else if (e.kind == HostLog::Kind::end)
                EXPECT_EQ (--open, 0);
            else
                EXPECT_EQ (open, 1) << "value change outside a gesture";
        }
        EXPECT_EQ (open, 0);

        for (int k = 0; k < 3; ++k)
        {
            if (juce::String (ParamIDs::split[(size_t)k]) != c.id)
            {
                EXPECT_FLOAT_EQ (valueOf (ParamIDs::split[(size_t)k]), splitsBefore[(size_t)k]);
            }
        }
    }
}

TEST_F (BandDisplayFixture, ClosingDuringADragClosesTheGesture)
{
    auto other = std::make_unique<BandDisplay> (ondrel::EditorModel::of (processor));
    other->setSize (displayWidth, displayHeight);
    listen();
    const juce::Point<float> p (dividerX (1), 60.0f);
    other->mouseDown (event (p, p));
    other.reset();
    expectOneGesture (log, indexOf ("split2"), false);
}

TEST_F (BandDisplayFixture, CrossedSplitsFromTheHostAreShownAsTheyAreAndADragReordersThem)
{
    // The split ranges overlap, so automation can put split1 above split2.
    set ("split1", 500.0f);
    set ("split2", 300.0f);
    ASSERT_GT (dividerX (0), dividerX (1));

    // BODY's column ends before it starts: it draws no wave; the others still do.
    const auto r = record();
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (r.shapesIn (bandColour (b).withAlpha (0.45f + 0.55f * valueOf (ParamIDs::amount[(size_t)b]))).size(),
                   b == 1 ? 0u : 1u)
            << "band " << b;
    EXPECT_EQ (display.bandAt ({dividerX (0) + 1.0f, 90.0f}), 2);

    // Touching divider 2 applies the spacing again: it jumps to 1.5 x split1.
    const juce::Point<float> press (dividerX (1), 90.0f);
    drag (press, {{press.x + 1.0f, 90.0f}});
    EXPECT_NEAR (valueOf ("split2"), 750.0f, 0.01f);
}

// ---------------------------------------------------------------------------------------
// Painting

TEST_F (BandDisplayFixture, GridFloorAndScaleLabels)
{
    const auto r = record();

    std::vector<float> lines;
    std::optional<Recording::Shape> floor;
    for (const auto& s : r.shapesIn (juce::Colour (BandDisplay::gridColour)))
        if (s.bounds.getWidth() == 1.0f)
            lines.push_back (s.bounds.getX());
        else
            floor = s;

    const std::array<float, 8> hz{50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f};
    const std::array<const char*, 8> labels{"50", "100", "200", "500", "1k", "2k", "5k", "10k"};
    ASSERT_EQ (lines.size(), hz.size());
    EXPECT_EQ (lines.front(), 126.0f); // 50 Hz at 126.32
    EXPECT_EQ (lines.back(), 810.0f);  // 10 kHz at 810.49

    const auto font = look::font (7.5f, look::Weight::regular, 0.0f);
    const auto grey = juce::Colour (BandDisplay::scaleTextColour);
    for (size_t i = 0; i < hz.size(); ++i)
    {
        const auto x = geo.xForHz (hz[i]);
        EXPECT_EQ (lines[i], std::round (x)) << hz[i];
        expectSameText (glyphsIn (r, grey, 154.0f, x - 20.0f, x + 20.0f),
                        expectedGlyphs (labels[i], font, x, 154.0f, grey), labels[i]);
    }

    ASSERT_TRUE (floor.has_value());
    EXPECT_EQ (floor->bounds, juce::Rectangle<float> (8.0f, 142.0f, 892.0f, 1.0f));

    // The rounded background comes first, under everything.
    ASSERT_FALSE (r.shapes.empty());
    EXPECT_EQ (r.shapes.front().colour, juce::Colour (BandDisplay::backgroundColour));
    EXPECT_EQ (r.shapes.front().bounds, juce::Rectangle<float> (0.0f, 0.0f, 908.0f, 162.0f));
}

TEST_F (BandDisplayFixture, ABandAtZeroLiesFlatAboveTheFloorAndReadsOff)
{
    // LOW starts at 0.
    ASSERT_EQ (valueOf ("amtlow"), 0.0f);
    const auto r = record();
    const auto low = bandColour (0);

    // Main line and voice line lie flat at 4 px above the floor; the body is only 4 px deep.
    for (const auto& [alpha, thickness] : {std::pair{0.45f, 1.6f}, std::pair{0.12f, 1.0f}})
    {
        const auto lines = r.shapesIn (low.withAlpha (alpha));
        ASSERT_EQ (lines.size(), 1u) << alpha;
        EXPECT_NEAR (lines[0].bounds.getCentreY(), 138.0f, 1.0e-3f);
        EXPECT_NEAR (lines[0].bounds.getHeight(), thickness, 1.0e-3f);
    }
    const auto body = r.shapesIn (low.withAlpha (0.03f));
    ASSERT_EQ (body.size(), 1u);
    EXPECT_NEAR (body[0].bounds.getY(), 138.0f, 1.0e-3f);
    EXPECT_NEAR (body[0].bounds.getBottom(), 142.0f, 1.0e-3f);

    // The header: the name dimmed, "off" below it.
    const auto x1 = dividerX (0);
    const auto cx = 8.0f + 3.0f + 0.5f * (x1 - 8.0f - 6.0f);
    expectSameText (glyphsIn (r, low.withAlpha (0.6f), 18.0f, 8.0f, x1),
                    expectedGlyphs ("LOW", look::font (10.26f, look::Weight::medium, 0.084f), cx, 18.0f, low), "name");
    const auto grey = juce::Colour (BandDisplay::headerDetailColour);
    expectSameText (glyphsIn (r, grey, 32.0f, 8.0f, x1),
                    expectedGlyphs ("off", look::font (8.0f, look::Weight::regular, 0.02f), cx, 32.0f, grey), "off");

    // In pixels: the line row is lit, the rows above it are not.
    const auto image = render();
    EXPECT_GT (brightness (image.getPixelAt (150, 137)), brightness (image.getPixelAt (150, 130)) + 60.0f);
    EXPECT_GT (brightness (image.getPixelAt (150, 138)), brightness (image.getPixelAt (150, 130)) + 60.0f);
}

TEST_F (BandDisplayFixture, HeadersShowTheBandsRateAndAmount)
{
    struct Case
    {
        const char* what;
        float rate, spread, split3;
        std::array<const char*, 4> lines; // nullptr: no second line
        float sync = 0.0f, syncNote = 3.0f;
    };
    const std::vector<Case> cases{
        // 0.5 Hz at spread 0.4: LOW is off, BODY 0.5 x 0.7^0.8, MIDS 0.5, AIR 0.5 x 1.6^0.8.
        {"defaults", 0.5f, 0.4f, 4000.0f, {"off", "0.38 Hz  75%", "0.50 Hz  100%", "0.73 Hz  80%"}},
        {"one decimal from 1 Hz up", 2.0f, 0.0f, 4000.0f, {"off", "2.0 Hz  75%", "2.0 Hz  100%", "2.0 Hz  80%"}},
        // AIR's column is 60 px wide once split3 sits at 12 kHz: no room for the second line.
        {"narrow AIR", 1.2f, 1.0f, 12000.0f, {"off", "0.59 Hz  75%", "1.2 Hz  100%", nullptr}},
        // Synced: the note, times the band's share of its rate where that is not 1
        // (0.7^0.8 = 0.752, 1.6^0.8 = 1.457); the rate knob's value plays no part.
        {"synced",
         3.0f,
         0.4f,
         4000.0f,
         {"off",
          "1/8T \xc3\x97"
          "0.75  75%",
          "1/8T  100%",
          "1/8T \xc3\x97"
          "1.46  80%"},
         1.0f,
         13.0f},
        {"synced in lockstep", 0.5f, 0.0f, 4000.0f, {"off", "2 bars  75%", "2 bars  100%", "2 bars  80%"}, 1.0f, 2.0f},
    };

    const auto font = look::font (8.0f, look::Weight::regular, 0.02f);
    const auto grey = juce::Colour (BandDisplay::headerDetailColour);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set ("rate", c.rate);
        set ("spread", c.spread);
        set ("split3", c.split3);
        set ("sync", c.sync);
        set ("syncnote", c.syncNote);
        const auto r = record();
        for (int b = 0; b < 4; ++b)
        {
            const auto x0 = b == 0 ? 8.0f : dividerX (b - 1);
            const auto x1 = b == 3 ? 900.0f : dividerX (b);
            const auto cx = x0 + 3.0f + 0.5f * std::max (x1 - x0 - 6.0f, 0.0f);
            const auto drawn = glyphsIn (r, grey, 32.0f, x0 - 40.0f, x1);
            if (c.lines[(size_t)b] == nullptr)
            {
                EXPECT_TRUE (drawn.empty()) << "band " << b;
            }
            else
            {
                const juce::String line (juce::CharPointer_UTF8 (c.lines[(size_t)b]));
                expectSameText (drawn, expectedGlyphs (line, font, cx, 32.0f, grey), line);
            }
        }
        // The name is still there, at full colour for a band with chorus.
        EXPECT_FALSE (glyphsIn (r, bandColour (3), 18.0f, dividerX (2), 900.0f).empty());
    }
}

TEST_F (BandDisplayFixture, WavesSitAtTheAmountAndSwingWithDepthAndBloom)
{
    // MIDS at full amount: baseline 142 - 4 - 70.72; swing (0.35 + 0.65 bloom) x (2 + 13 x depth).
    struct Case
    {
        float depth, bloom, swing;
    };
    constexpr std::array<Case, 3> cases{{{0.5f, 1.0f, 8.5f}, {1.0f, 1.0f, 15.0f}, {0.5f, 0.0f, 0.35f * 8.5f}}};
    const auto baseline = 142.0f - 4.0f - 70.72f;
    const auto mids = bandColour (2);

    for (const auto& c : cases)
    {
        set ("depth", c.depth);
        processor.bloomLevel[2] = c.bloom;
        const auto lines = record().shapesIn (mids.withAlpha (1.0f));
        ASSERT_EQ (lines.size(), 1u);
        // The 1.6 px stroke adds 0.8 px on either side; samples every 2 px nearly reach the crests.
        EXPECT_NEAR (lines[0].bounds.getY(), baseline - c.swing - 0.8f, 0.15f) << c.depth << " " << c.bloom;
        EXPECT_NEAR (lines[0].bounds.getBottom(), baseline + c.swing + 0.8f, 0.15f) << c.depth << " " << c.bloom;
    }
}

TEST_F (BandDisplayFixture, LushSpreadsTheVoiceLinesInSeatOrder)
{
    // AIR, four voices at full amount and lush: the other voices sit +7, -7 and -7/3 px off.
    set ("amtair", 1.0f);
    set ("lush", 1.0f);
    set ("depth", 0.0f);
    const auto baseline = 142.0f - 4.0f - 70.72f;
    const auto voices = record().shapesIn (bandColour (3).withAlpha (0.35f));
    ASSERT_EQ (voices.size(), 3u);
    const std::array<float, 3> offsets{7.0f, -7.0f, -7.0f / 3.0f};
    for (size_t v = 0; v < 3; ++v)
        EXPECT_NEAR (voices[v].bounds.getCentreY(), baseline + offsets[v], 0.05f) << "voice " << v + 1;
}

TEST_F (BandDisplayFixture, WavesMoveWithThePublishedPhase)
{
    // BODY at 0.75: baseline 84.96, swing 10.86 px, wavelength 60.67 px. Just right of the
    // column's left edge the main line sits on the baseline at phase 0 and a quarter cycle
    // up at phase 0.25.
    const auto column = (int)std::ceil (dividerX (0)) + 1;
    const auto dx = (float)column + 0.5f - dividerX (0);
    const auto baseline = 142.0f - 4.0f - 70.72f * 0.75f;
    const auto swing = 2.0f + 13.0f * 0.5f * 3.0f / 2.2f;
    const auto wavelength = 46.0f + 44.0f / 3.0f;

    for (const auto phase : {0.0f, 0.25f, 0.5f})
    {
        processor.bandPhase[1] = phase;
        const auto expected =
            baseline + swing * std::sin (juce::MathConstants<float>::twoPi * (dx / wavelength - phase));
        EXPECT_NEAR ((float)brightestRow (render(), column, 40, 136) + 0.5f, expected, 1.0f) << phase;
    }
}

TEST_F (BandDisplayFixture, WavePicturesFollowEveryChangeAsTheStraightDrawingDoes)
{
    // The waves come from pictures kept from one paint to the next; the straight drawing is
    // the reference they must match pixel for pixel, whatever moved since the pictures were
    // made. One display goes through every step, so a picture that missed a change shows.
    const auto paintAt = [this] (float scale, bool cached)
    {
        display.setLayerCaching (cached);
        juce::Image image (juce::Image::ARGB, juce::roundToInt (displayWidth * scale),
                           juce::roundToInt (displayHeight * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (juce::Colour (0xff1a1d26));
        display.paintEntireComponent (g, false);
        return image;
    };
    // Over an opaque backdrop, as in the window: the still picture is then exact too.
    display.setBackdrop ([] (juce::Graphics& g) { g.fillAll (juce::Colour (0xff1a1d26)); });
    const auto setPhases = [this] (float phase)
    {
        for (size_t b = 0; b < 4; ++b)
            processor.bandPhase[b] = phase + 0.21f * (float)b;
    };

    struct Step
    {
        const char* what;
        std::function<void()> change;
        float scale;
    };
    const auto wavelengthOfMids = 46.0f + 44.0f / 3.0f;
    const Step steps[] = {
        {"defaults", [] {}, 1.0f},
        {"moved a little", [&] { setPhases (0.013f); }, 1.0f},
        // Each quarter pixel of MIDS' line: every picture of a sub-step.
        {"a quarter pixel on", [&] { setPhases (0.013f + 0.25f / wavelengthOfMids); }, 1.0f},
        {"half a pixel on", [&] { setPhases (0.013f + 0.5f / wavelengthOfMids); }, 1.0f},
        {"three quarters on", [&] { setPhases (0.013f + 0.75f / wavelengthOfMids); }, 1.0f},
        {"just before a whole cycle", [&] { setPhases (0.9995f); }, 1.0f},
        {"past whole cycles", [&] { setPhases (7.3f); }, 1.0f},
        {"a negative phase", [&] { setPhases (-0.4f); }, 1.0f},
        {"depth", [&] { set ("depth", 0.9f); }, 1.0f},
        {"lush", [&] { set ("lush", 1.0f); }, 1.0f},
        {"a Bloom level", [&] { processor.bloomLevel[2] = 0.4f; }, 1.0f},
        {"an amount", [&] { set ("amtbody", 0.3f); }, 1.0f},
        {"a split", [&] { set ("split2", 1500.0f); }, 1.0f},
        {"at 150 %", [&] { setPhases (0.37f); }, 1.5f},
        {"at 200 %", [&] { setPhases (0.61f); }, 2.0f},
        {"back at 100 %", [] {}, 1.0f},
        {"a band silenced", [&] { set ("amtmids", 0.0f); }, 1.0f},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        const auto cached = paintAt (step.scale, true);
        const auto straight = paintAt (step.scale, false);
        int differing = 0;
        for (int y = 0; y < straight.getHeight(); ++y)
            for (int x = 0; x < straight.getWidth(); ++x)
                differing += cached.getPixelAt (x, y) != straight.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

TEST_F (BandDisplayFixture, WavesMoveInQuarterPixelSteps)
{
    // MIDS' main line, followed down one column of pixels as the phase creeps on by a
    // sixteenth of a pixel at a time, where it falls through its baseline: it never goes
    // back, and it moves in steps of a quarter of a pixel, not in whole pixels. Its other
    // voices lie a third of a cycle away, well clear of the rows looked at.
    display.setLayerCaching (true);
    set ("amtmids", 1.0f);
    set ("depth", 1.0f);
    set ("lush", 0.0f);
    const auto baseline = 142.0f - 4.0f - 70.72f;
    const auto wavelength = 46.0f + 44.0f / 3.0f;
    const auto column = juce::roundToInt (0.5f * (dividerX (1) + dividerX (2)));
    const auto centreOfLine = [&]
    {
        const auto image = render();
        const auto top = (int)std::floor (baseline - 6.0f), bottom = (int)std::ceil (baseline + 9.0f);
        auto darkest = brightness (image.getPixelAt (column, top));
        for (int y = top; y < bottom; ++y)
            darkest = std::min (darkest, brightness (image.getPixelAt (column, y)));
        double sum = 0.0, weight = 0.0;
        for (int y = top; y < bottom; ++y)
        {
            const auto w = (double)(brightness (image.getPixelAt (column, y)) - darkest);
            sum += w * (y + 0.5);
            weight += w;
        }
        return weight > 0.0 ? sum / weight : -1.0;
    };

    // Through the baseline, falling, at the first phase.
    const auto start = 0.5f - ((float)column + 0.5f - dividerX (1)) / wavelength;
    std::vector<double> centres;
    for (int i = 0; i <= 32; ++i)
    {
        processor.bandPhase[2] = start + (float)i / 16.0f / wavelength;
        centres.push_back (centreOfLine());
    }
    std::set<long> distinct;
    for (size_t i = 0; i < centres.size(); ++i)
    {
        ASSERT_GT (centres[i], 0.0) << i;
        distinct.insert (std::lround (centres[i] * 1000.0));
        if (i > 0)
        {
            EXPECT_LE (centres[i - 1], centres[i] + 1.0e-3) << i;
        }
    }
    // Two pixels of travel: eight quarter steps, give or take the ends.
    EXPECT_GE (distinct.size(), 7u);
    EXPECT_LE (distinct.size(), 10u);
    // The line falls about as steeply as the wave there: 2 pi x 15 px a cycle.
    EXPECT_NEAR (centres.back() - centres.front(), 2.0 * juce::MathConstants<double>::twoPi * 15.0 / wavelength, 1.0);
}

TEST_F (BandDisplayFixture, EachBandIsCutAtItsColumn)
{
    // BODY at full swing next to a silent MIDS: nothing of BODY's waves crosses divider 2.
    set ("amtbody", 1.0f);
    set ("amtmids", 0.0f);
    processor.bandPhase[1] = 0.3f;
    const auto image = render();
    const auto edge = juce::roundToInt (dividerX (1)); // BODY's clip ends here
    bool bodyReachesItsEdge = false;
    for (int y = 40; y < 110; ++y) // above the tags
    {
        EXPECT_EQ (image.getPixelAt (edge + 1, y), image.getPixelAt (edge + 30, y)) << "row " << y;
        bodyReachesItsEdge |= image.getPixelAt (edge - 2, y) != image.getPixelAt (edge - 60, y);
    }
    EXPECT_TRUE (bodyReachesItsEdge);
}

TEST_F (BandDisplayFixture, DividersAndTagsLieOverTheWaves)
{
    const auto r = record();

    // Every divider shape comes after every band shape.
    size_t lastBand = 0, firstDivider = r.shapes.size();
    for (size_t i = 0; i < r.shapes.size(); ++i)
    {
        const auto c = r.shapes[i].colour;
        for (const auto argb : OndrelColours::band)
            if (c.withAlpha (1.0f) == juce::Colour (argb))
                lastBand = i;
        if (c == juce::Colour (BandDisplay::dividerColour) || c == juce::Colour (BandDisplay::tagFillColour))
            firstDivider = std::min (firstDivider, i);
    }
    EXPECT_GT (firstDivider, lastBand);

    // The tags read the splits, centred on their dividers.
    const auto font = look::font (8.0f, look::Weight::regular, 0.0f);
    const auto white = juce::Colour (BandDisplay::tagTextColour);
    const std::array<const char*, 3> tags{"200 Hz", "1 kHz", "4 kHz"};
    for (int k = 0; k < 3; ++k)
        expectSameText (glyphsIn (r, white, 127.5f, dividerX (k) - 26.0f, dividerX (k) + 26.0f),
                        expectedGlyphs (tags[(size_t)k], font, dividerX (k), 127.5f, white), tags[(size_t)k]);

    // In pixels: the opaque tag hides BODY's and MIDS' wave bodies beneath it.
    const auto image = render();
    const auto x = (int)std::floor (dividerX (1) - 22.0f);
    EXPECT_EQ (image.getPixelAt (x, 124), juce::Colour (BandDisplay::tagFillColour));
    EXPECT_NE (image.getPixelAt (x - 20, 124), juce::Colour (BandDisplay::tagFillColour));
}

// ---------------------------------------------------------------------------------------
// Pictures for a look by eye

TEST_F (BandDisplayFixture, Pictures)
{
    const auto folder = juce::File (ONDREL_TEST_OUTPUT);
    ASSERT_TRUE (folder.createDirectory());
    const auto write = [&] (const char* name, const juce::Image& picture)
    {
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::PNGImageFormat png;
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (png.writeImageToStream (picture, out));
        }
        EXPECT_GT (file.getSize(), 5000);
        std::cout << "written: " << file.getFullPathName() << "\n";
    };

    // Fresh instance, with phases a moment into playing.
    const std::array<float, 4> phases{0.1f, 0.35f, 0.6f, 0.85f};
    for (size_t b = 0; b < 4; ++b)
        processor.bandPhase[b] = phases[b];
    write ("banddisplay_defaults.png", render());
    write ("banddisplay_defaults_zoom.png", render (juce::Rectangle<int> (0, 0, 420, 162), 3));

    // BODY hovered, then divider 2 pressed without a move in between, so both show at once;
    // AIR partly held back by Bloom, lush up.
    set ("lush", 1.0f);
    processor.bloomLevel[3] = 0.3f;
    move (inBand (1));
    const juce::Point<float> onDivider (dividerX (1), 60.0f);
    display.mouseDown (event (onDivider, onDivider));
    display.mouseDrag (event ({geo.xForHz (1500.0f), 60.0f}, onDivider));
    write ("banddisplay_interaction.png", render());
    write ("banddisplay_interaction_zoom.png", render (juce::Rectangle<int> (250, 0, 480, 162), 3));
    display.mouseUp (event ({geo.xForHz (1500.0f), 60.0f}, onDivider));

    // MIDS dragged down to half its amount: its column stays highlighted under the pointer.
    const auto grab = inBand (2, 70.0f);
    display.mouseDown (event (grab, grab));
    display.mouseDrag (event (grab + juce::Point<float> (0.0f, 35.0f), grab));
    write ("banddisplay_band_drag.png", render());
    display.mouseUp (event (grab + juce::Point<float> (0.0f, 35.0f), grab));
}
