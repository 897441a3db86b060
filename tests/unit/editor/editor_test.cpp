// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in window: its children and their parameters, the fixed layout, the range texts,
// the 40 Hz tick and what it repaints, what the window paints itself, and opening and closing
// it while audio runs and every parameter is automated. Ends with pictures of the whole
// window for a look by eye.

#include "editor/OndrelChorusEditor.h"

#include "corvel/Look.h"
#include "corvel/UpdateCheck.h"
#include "editor/BandDisplayGeometry.h"
#include "editor/OndrelColours.h"
#include "parameters/FactoryPresets.h"
#include "parameters/Parameters.h"
#include "processor/OndrelChorusProcessor.h"
#include "state/UserPresets.h"
#include "support/Mouse.h"
#include "support/ProcessorHarness.h"
#include "support/RecordingGraphics.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>
#include <vector>

namespace juce
{
// The framework's own message pump step (its plug-in wrappers declare it the same way); modal
// loops are switched off in this build, so the tests drive the message loop with it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace look = corvel::look;
using ondrel::test::mouseEvent;
using ondrel::test::Recording;
using ondrel::test::RecordingGraphics;

/** Read access to the window's painted state and its children. */
struct OndrelChorusEditorProbe
{
    OndrelChorusEditor& editor;

    Knob& bandKnob (size_t b) { return *editor.bandKnobs[b]; }
    std::array<Knob*, 8> motionKnobs() { return editor.motionKnobs(); }
    Knob& bloomKnob() { return editor.bloomKnob; }
    juce::TextButton& bloomButton() { return editor.bloomButton; }
    Knob& syncNoteKnob() { return editor.syncNoteKnob; }
    juce::TextButton& syncButton() { return editor.syncButton; }
    BandDisplay& bandDisplay() { return editor.bandDisplay; }
    juce::TooltipWindow* tooltipWindow() { return editor.tooltipWindow.get(); }
    void followPointer (bool over) { editor.followPointer (over); }
    corvel::VersionTag& versionTag() { return editor.versionTag; }
    juce::LookAndFeel& lookAndFeel() { return editor.lookAndFeel; }
    PresetBar& presetBar() { return editor.presetBar; }
    EditHistory& history() { return editor.history; }

    juce::Rectangle<float> bandArea() const { return editor.bandArea; }
    juce::Rectangle<float> bandsPanel() const { return editor.bandsPanel; }
    juce::Rectangle<float> motionPanel() const { return editor.motionPanel; }
    juce::Rectangle<float> bloomPanel() const { return editor.bloomPanel; }
    juce::Rectangle<float> bloomMeter() const { return editor.bloomMeter; }
    juce::Point<float> lampCentre() const { return editor.lampCentre; }

    float& lampGlow() { return editor.lampGlow; }
    std::array<float, ondrel::numBands>& bloomLevels() { return editor.bloomLevels; }
    const std::array<juce::String, ondrel::numBands>& rangeTexts() const { return editor.rangeTexts; }
};

namespace
{
using Rect = juce::Rectangle<int>;
using RectF = juce::Rectangle<float>;

constexpr int width = OndrelChorusEditor::windowWidth;
constexpr int height = OndrelChorusEditor::windowHeight;

// A port where nothing listens: the update check fails at once and never leaves the machine.
constexpr const char* deadReleaseList = "http://127.0.0.1:9/";

/** The whole program runs with a private settings folder and the update check pointed at a
    dead local address, so no test touches the network or the user's settings. */
class QuietUpdateCheck : public ::testing::Environment
{
public:
    void SetUp() override
    {
        root = ondrel::test::makeFreshFolder ("editortest");
        environment.set ("HOME", root.getChildFile ("home").getFullPathName());
        environment.set ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName());
        environment.set ("XDG_DATA_HOME", root.getChildFile ("data").getFullPathName());
        environment.set (corvel::UpdateCheck::environmentVariable, deadReleaseList);
    }

    void TearDown() override
    {
        environment.restore();
        root.deleteRecursively();
    }

private:
    juce::File root;
    ondrel::test::ScopedEnvironment environment;
};

[[maybe_unused]] auto* const quietUpdateCheck = ::testing::AddGlobalTestEnvironment (new QuietUpdateCheck);

/** Runs the messages that are waiting (attachment updates from other threads, timers that are
    due), at most `limit` of them. */
void pumpMessages (int limit = 100)
{
    for (int i = 0; i < limit && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Every area the window and its children asked to have repainted, in window coordinates. */
class RepaintLog : public juce::CachedComponentImage
{
public:
    std::vector<Rect> areas;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back ({0, 0, width, height});
        return true;
    }
    bool invalidate (const Rect& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    bool contains (Rect area) const { return std::find (areas.begin(), areas.end(), area) != areas.end(); }
};

struct EditorFixture : public ::testing::Test
{
    OndrelChorusProcessor processor;
    std::unique_ptr<OndrelChorusEditor> editor;

    EditorFixture()
    {
        // Every window starts with an empty preset folder of its own.
        presetFolder().getParentDirectory().setReadOnly (false);
        presetFolder().setReadOnly (false);
        presetFolder().deleteRecursively();
        // and opens at 100 %, with no size remembered from another.
        OndrelChorusEditor::getSettingsFile().deleteFile();
        editor = std::make_unique<OndrelChorusEditor> (processor);
        // Visible as a host shows it; there is no window on screen, so nothing paints by itself.
        editor->setVisible (true);
        // Straight drawing, so a recording sees every shape and glyph; the cached pictures
        // are held to it below.
        editor->setLayerCaching (false);
    }

    // A size a test gave its window is not the next test's.
    ~EditorFixture() override
    {
        editor.reset();
        OndrelChorusEditor::getSettingsFile().deleteFile();
    }

    OndrelChorusEditorProbe probe() { return {*editor}; }

    static juce::File presetFolder() { return ondrel::presets::UserPresetStore::defaultFolder(); }

    juce::RangedAudioParameter& param (const char* id) { return *processor.apvts.getParameter (id); }
    void set (const char* id, float value) { ondrel::test::setParam (processor, id, value); }
    float valueOf (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }

    void tick() { editor->timerCallback(); }

    /** What the window itself paints (without its children), recorded. */
    Recording paintSurface()
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        RecordingGraphics context (image);
        {
            juce::Graphics g (context);
            editor->paint (g);
        }
        return context.recording;
    }

    /** The glyphs drawn in exactly this colour, left to right as drawn. */
    static std::vector<Recording::Glyph> glyphsIn (const Recording& r, juce::Colour colour)
    {
        std::vector<Recording::Glyph> found;
        for (const auto& glyph : r.glyphs)
            if (glyph.colour == colour)
                found.push_back (glyph);
        return found;
    }

    /** The whole window with its children, as the screen would show it. */
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }
};

//==============================================================================
TEST_F (EditorFixture, TheProcessorOpensThisWindow)
{
    EXPECT_TRUE (processor.hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
    ASSERT_NE (dynamic_cast<OndrelChorusEditor*> (made.get()), nullptr);
    EXPECT_EQ (&made->processor, &processor);
    EXPECT_EQ (made->getWidth(), width);
    EXPECT_EQ (made->getHeight(), height);
}

TEST_F (EditorFixture, AnySizeFrom75To200PercentAtTheWindowsProportions)
{
    EXPECT_EQ (editor->getWidth(), 996);
    EXPECT_EQ (editor->getHeight(), 570);
    EXPECT_TRUE (editor->isResizable());
    ASSERT_NE (editor->resizableCorner, nullptr);
    EXPECT_EQ (editor->resizableCorner->getBounds().getBottomRight(), juce::Point<int> (996, 570));

    // What a wrapper passes on from the host, or the corner asks for, goes through the
    // constraints: inside 75..200 % and at 996:570.
    ASSERT_NE (editor->getConstrainer(), nullptr);
    struct Case
    {
        Rect asked, got;
    };
    // 150 %; below 75 %; above 200 %; the proportions kept; back to 100 %.
    const Case cases[] = {
        {{0, 0, 1494, 855}, {0, 0, 1494, 855}},   {{0, 0, 640, 400}, {0, 0, 747, 428}},
        {{0, 0, 4000, 3000}, {0, 0, 1992, 1140}}, {{0, 0, 1992, 600}, {0, 0, 1048, 600}},
        {{0, 0, 996, 570}, {0, 0, 996, 570}},
    };
    for (const auto& c : cases)
    {
        editor->setBoundsConstrained (c.asked);
        EXPECT_NEAR (editor->getWidth(), c.got.getWidth(), 1) << c.asked.toString();
        EXPECT_NEAR (editor->getHeight(), c.got.getHeight(), 1) << c.asked.toString();
        EXPECT_NEAR ((double)editor->getWidth() / editor->getHeight(), 996.0 / 570.0, 0.003);
    }
}

TEST_F (EditorFixture, EveryElementInProportionAtEachSize)
{
    auto p = probe();
    // Each child's place at 100 %, in the window.
    std::vector<std::pair<juce::Component*, RectF>> at100;
    for (auto* child : editor->getChildren())
        if (child != p.tooltipWindow() && child != editor->resizableCorner.get())
            at100.emplace_back (child, editor->getLocalArea (child, child->getLocalBounds().toFloat()));
    const auto knobDial = p.bandKnob (2).slider.getBounds().toFloat();

    for (const auto scale : {0.75f, 1.0f, 1.5f, 2.0f})
    {
        SCOPED_TRACE (scale);
        editor->setSize (juce::roundToInt (996.0f * scale), juce::roundToInt (570.0f * scale));
        EXPECT_FLOAT_EQ (editor->getContentScale(), scale);
        for (const auto& [child, area] : at100)
        {
            const auto now = editor->getLocalArea (child, child->getLocalBounds().toFloat());
            EXPECT_NEAR (now.getX(), area.getX() * scale, 1e-3f);
            EXPECT_NEAR (now.getY(), area.getY() * scale, 1e-3f);
            EXPECT_NEAR (now.getWidth(), area.getWidth() * scale, 1e-3f);
            EXPECT_NEAR (now.getHeight(), area.getHeight() * scale, 1e-3f);
        }
        // Inside the children, nothing moves: the whole is scaled.
        EXPECT_EQ (p.bandKnob (2).slider.getBounds().toFloat(), knobDial);
        // The corner stays in the corner, at its own size.
        EXPECT_EQ (editor->resizableCorner->getBounds().getBottomRight(), editor->getLocalBounds().getBottomRight());
    }

    // At a size of the user's, the cached pictures are made for it: the window through them
    // is the window drawn straight, pixel for pixel.
    for (const auto scale : {0.75f, 1.5f})
    {
        editor->setSize (juce::roundToInt (996.0f * scale), juce::roundToInt (570.0f * scale));
        editor->setLayerCaching (false);
        const auto straight = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        editor->setLayerCaching (true);
        const auto cached = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        int differing = 0;
        for (int y = 0; y < straight.getHeight(); ++y)
            for (int x = 0; x < straight.getWidth(); ++x)
                differing += straight.getPixelAt (x, y) != cached.getPixelAt (x, y) ? 1 : 0;
        // As at a display scale of 1.25, a text baseline on a part of a pixel may round to the
        // other row in a picture than on the device: some glyphs a row apart, no more. At 75 %
        // the layout's whole pixels fall on quarters, so more baselines do.
        const auto allowed = straight.getWidth() * straight.getHeight() / (scale < 1.0f ? 200 : 500);
        EXPECT_LE (differing, allowed) << scale;
    }

    // A host that keeps a size of other proportions: the layout fits, centred, and the
    // margins are painted.
    editor->setSize (1200, 570);
    EXPECT_FLOAT_EQ (editor->getContentScale(), 1.0f);
    const auto knob = editor->getLocalArea (&p.bandKnob (0), p.bandKnob (0).getLocalBounds());
    EXPECT_EQ (knob.getX(), juce::roundToInt (at100[3].second.getX()) + 102);
}

TEST_F (EditorFixture, PaintedAtEachSizeAThinRuleTakesOneDevicePixelPerScaleStep)
{
    // The header rule: one unit tall at y = 84. At each size, the rows it covers in the
    // window's picture hold as much of it as the size's share of one unit: one row at
    // 100 %, two at 200 %, and three quarters of one at 75 %.
    editor->setLayerCaching (true);
    const auto ruleWeight = [this] (float scale)
    {
        editor->setSize (juce::roundToInt (996.0f * scale), juce::roundToInt (570.0f * scale));
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // Against the background just above and below, at a column clear of everything.
        const int x = juce::roundToInt (500.0f * scale);
        float weight = 0.0f;
        const int top = (int)std::floor (83.0f * scale), bottom = (int)std::ceil (86.0f * scale);
        const auto background = [&] (int y) { return image.getPixelAt (x, y).getBrightness(); };
        const auto floor = 0.5f * (background (top - 2) + background (bottom + 2));
        for (int y = top; y <= bottom; ++y)
            weight += juce::jmax (0.0f, background (y) - floor);
        return weight;
    };
    const auto at100 = ruleWeight (1.0f);
    ASSERT_GT (at100, 0.05f);
    for (const auto scale : {0.75f, 1.5f, 2.0f})
        EXPECT_NEAR (ruleWeight (scale) / at100, scale, 0.12f) << scale;
}

TEST_F (EditorFixture, TheLastSizeAUserGaveOpensTheNextWindow)
{
    editor->setBoundsConstrained ({0, 0, 1494, 855});
    editor.reset(); // written, at the latest, when the window closes
    const auto file = OndrelChorusEditor::getSettingsFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.getFullPathName().startsWith (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})));
    EXPECT_TRUE (file.loadFileAsString().contains (OndrelChorusEditor::sizeKey));

    OndrelChorusEditor next (processor);
    EXPECT_EQ (next.getWidth(), 1494);
    EXPECT_EQ (next.getHeight(), 855);
    EXPECT_FLOAT_EQ (next.getContentScale(), 1.5f);

    // A tool's picture opens at 100 % and leaves the setting alone.
    {
        OndrelChorusEditor picture (processor, false);
        EXPECT_EQ (picture.getWidth(), 996);
        picture.setSize (747, 428);
    }
    OndrelChorusEditor again (processor);
    EXPECT_EQ (again.getWidth(), 1494);

    // A damaged or out-of-range setting opens within the limits.
    for (const auto& [text, opensAt] :
         std::vector<std::pair<const char*, int>>{{"9", 1992}, {"0.1", 747}, {"junk", 996}})
    {
        juce::PropertiesFile settings (file, {});
        settings.setValue (OndrelChorusEditor::sizeKey, juce::String (text));
        settings.saveIfNeeded();
        OndrelChorusEditor opened (processor);
        EXPECT_EQ (opened.getWidth(), opensAt) << text;
    }
}

TEST_F (EditorFixture, LayoutAtTheWindowSize)
{
    auto p = probe();
    const auto knobs = p.motionKnobs();

    struct Case
    {
        const char* what;
        juce::Component* component;
        Rect expected;
    };
    const Case cases[] = {
        {"version tag", &p.versionTag(), {660, 548, 300, 14}},
        {"band display", &p.bandDisplay(), {44, 108, 908, 162}},
        {"LOW", &p.bandKnob (0), {48, 324, 89, 160}},
        {"BODY", &p.bandKnob (1), {137, 324, 89, 160}},
        {"MIDS", &p.bandKnob (2), {226, 324, 89, 160}},
        {"AIR", &p.bandKnob (3), {315, 324, 89, 160}},
        {"Rate", knobs[0], {444, 312, 92, 94}},
        {"Depth", knobs[1], {536, 312, 92, 94}},
        {"Spread", knobs[2], {628, 312, 92, 94}},
        {"Swirl", knobs[3], {720, 312, 92, 94}},
        {"Lush", knobs[4], {444, 404, 92, 94}},
        {"Width", knobs[5], {536, 404, 92, 94}},
        {"Mix", knobs[6], {628, 404, 92, 94}},
        {"Output", knobs[7], {720, 404, 92, 94}},
        {"Bloom knob", &p.bloomKnob(), {846, 311, 108, 112}},
        {"Bloom button", &p.bloomButton(), {866, 428, 68, 20}},
        {"Sync note", &p.syncNoteKnob(), {444, 312, 92, 94}},
        {"Sync button", &p.syncButton(), {752, 300, 60, 14}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.expected) << c.what;

    struct AreaCase
    {
        const char* what;
        RectF actual, expected;
    };
    const AreaCase areas[] = {
        {"band area", p.bandArea(), {36, 100, 924, 178}},    {"BAND AMOUNT", p.bandsPanel(), {36, 294, 380, 222}},
        {"MOTION", p.motionPanel(), {432, 294, 392, 222}},   {"BLOOM", p.bloomPanel(), {840, 294, 120, 222}},
        {"Bloom meter", p.bloomMeter(), {867, 462, 66, 36}},
    };
    for (const auto& a : areas)
        EXPECT_EQ (a.actual, a.expected) << a.what;

    EXPECT_EQ (p.lampCentre(), juce::Point<float> (940.0f, 48.0f));
    // The band display fills its area less 8 pixels all round.
    EXPECT_EQ (p.bandDisplay().getBounds().toFloat(), p.bandArea().reduced (8.0f));
}

TEST_F (EditorFixture, ChildrenAreStackedInTheOrderTheyWereAdded)
{
    auto p = probe();
    std::vector<juce::Component*> expected{&p.versionTag(), &p.presetBar(), &p.bandDisplay()};
    for (size_t b = 0; b < 4; ++b)
        expected.push_back (&p.bandKnob (b));
    for (auto* knob : p.motionKnobs())
        expected.push_back (knob);
    expected.push_back (&p.syncNoteKnob());
    expected.push_back (&p.bloomKnob());
    expected.push_back (&p.bloomButton());
    expected.push_back (&p.syncButton());
    // The resize corner is always shown, above the controls.
    expected.push_back (editor->resizableCorner.get());

    const auto checkChildren = [&]
    {
        ASSERT_EQ (editor->getNumChildComponents(), (int)expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (editor->getChildComponent ((int)i), expected[i]) << "child " << i;
    };

    // No pointer over the window: no tooltip window, which would have the framework watch
    // the whole desktop's mouse.
    EXPECT_EQ (p.tooltipWindow(), nullptr);
    checkChildren();
    // All show but the note knob, which takes the rate knob's place while sync is on.
    for (size_t i = 0; i + 1 < expected.size(); ++i)
        EXPECT_EQ (expected[i]->isVisible(), expected[i] != &p.syncNoteKnob()) << "child " << i;

    // With the pointer over it, the tooltip window stays above every control, below the
    // corner, and hidden until a tip shows; it goes with the pointer and comes back with it.
    for (int visit = 0; visit < 2; ++visit)
    {
        SCOPED_TRACE (visit);
        p.followPointer (true);
        auto* tooltip = p.tooltipWindow();
        ASSERT_NE (tooltip, nullptr);
        p.followPointer (true);
        EXPECT_EQ (p.tooltipWindow(), tooltip) << "a second look keeps the same window";
        expected.insert (expected.end() - 1, tooltip);
        checkChildren();
        EXPECT_FALSE (tooltip->isVisible());
        EXPECT_TRUE (tooltip->isAlwaysOnTop());
        EXPECT_EQ (&tooltip->getLookAndFeel(), &p.lookAndFeel());

        p.followPointer (false);
        EXPECT_EQ (p.tooltipWindow(), nullptr);
        expected.erase (expected.end() - 2);
        checkChildren();
    }
    EXPECT_TRUE (editor->resizableCorner->isVisible());
}

TEST_F (EditorFixture, EveryChildDrawsThroughTheWindowsLookAndFeel)
{
    auto p = probe();
    EXPECT_EQ (&editor->getLookAndFeel(), &p.lookAndFeel());
    for (auto* child : editor->getChildren())
        EXPECT_EQ (&child->getLookAndFeel(), &p.lookAndFeel());
    EXPECT_EQ (&p.bloomKnob().slider.getLookAndFeel(), &p.lookAndFeel());
}

TEST_F (EditorFixture, ControlsDriveTheirParametersAndCarryTheirTooltips)
{
    auto p = probe();
    const auto knobs = p.motionKnobs();

    struct Case
    {
        Knob* knob;
        const char* parameterID;
        float value; // in the parameter's own units
        const char* tooltip;
    };
    const Case cases[] = {
        {&p.bandKnob (0), "amtlow", 0.3f,
         "Chorus on the lowest band. Usually best off, to keep the bass solid. Always mono."},
        {&p.bandKnob (1), "amtbody", 0.2f, "Chorus on the lower mids: deep, slow and warm."},
        {&p.bandKnob (2), "amtmids", 0.4f, "Chorus on the mids: the classic stereo chorus."},
        {&p.bandKnob (3), "amtair", 0.1f, "Chorus on the highs: a quicker, brighter shimmer."},
        {knobs[0], "rate", 2.0f, "Speed of the chorus movement."},
        {knobs[1], "depth", 0.9f, "How far the pitch wobbles. Higher = a more obvious chorus."},
        {knobs[2], "spread", 0.1f,
         "Speed differences between bands. 0 = all bands move together; higher = each band moves at its own "
         "speed. Works in mono too."},
        {knobs[3], "swirl", 0.8f,
         "Staggers the bands so the movement rolls up through the spectrum. Clearest with Spread near 0."},
        {knobs[4], "lush", 0.15f,
         "Ensemble thickness: spreads the voices apart in time and space and adds a fast shimmer."},
        {knobs[5], "width", 0.35f, "Left/right separation of the chorus. No effect in mono. LOW always stays mono."},
        {knobs[6], "mix", 0.7f, "Blend of dry and chorus. 50% = about equal; the dry signal is untouched up to 50%."},
        {knobs[7], "output", -6.0f, "Overall output level."},
        {&p.syncNoteKnob(), "syncnote", 11.0f,
         "Length of one cycle of the movement, in time with the song: it follows the host's tempo and position."},
        {&p.bloomKnob(), "bloom", 0.25f,
         "How much the chorus breathes with your playing. Note attacks pull it back; held notes let it swell in, "
         "highs first. Works at any input level."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameterID);
        // Host automation moves the dial...
        set (c.parameterID, c.value);
        EXPECT_NEAR (c.knob->slider.getValue(), c.value, 1e-4);
        // ...and turning the dial moves the parameter.
        const auto& range = param (c.parameterID).getNormalisableRange();
        const auto turned = range.snapToLegalValue (range.convertFrom0to1 (0.5f)); // a choice takes whole steps
        c.knob->slider.setValue (turned, juce::sendNotificationSync);
        EXPECT_NEAR (valueOf (c.parameterID), turned, 1e-4f);

        EXPECT_EQ (c.knob->slider.getTooltip(), juce::String (c.tooltip));
        // The text above and below the dial shows no tip.
        EXPECT_EQ (dynamic_cast<juce::TooltipClient*> (c.knob), nullptr);
    }

    EXPECT_EQ (p.bloomButton().getTooltip(),
               juce::String ("Turn Bloom on or off. Off = a steady chorus, exactly as before."));
    EXPECT_EQ (p.syncButton().getTooltip(),
               juce::String ("Move in time with the music: the rate becomes a note length at the host's tempo, "
                             "locked to the song position."));
    // The band display explains itself.
    EXPECT_NE (dynamic_cast<juce::TooltipClient*> (&p.bandDisplay()), nullptr);
}

TEST_F (EditorFixture, BandKnobsAreLargeAndCarryTheirBandColours)
{
    auto p = probe();
    const char* names[] = {"LOW", "BODY", "MIDS", "AIR"};
    for (size_t b = 0; b < 4; ++b)
    {
        auto& knob = p.bandKnob (b);
        EXPECT_EQ (knob.radius, 25.0f) << names[b];
        EXPECT_EQ ((juce::int64)knob.slider.getProperties()["accent"], (juce::int64)OndrelColours::band[b]) << names[b];
    }
    for (auto* knob : p.motionKnobs())
    {
        EXPECT_EQ (knob->radius, 15.0f);
        EXPECT_EQ ((juce::int64)knob->slider.getProperties()["accent"], (juce::int64)0xff9cc0e0);
    }

    // The Bloom knob keeps the large text bands with a smaller dial.
    EXPECT_EQ (p.bloomKnob().radius, 20.0f);
    EXPECT_EQ ((juce::int64)p.bloomKnob().slider.getProperties()["accent"], (juce::int64)0xffb7d5ea);
    const auto dial = p.bloomKnob().slider.getBounds();
    EXPECT_EQ (dial.getWidth(), 2 * (int)std::ceil (1.42f * 20.0f) + 2);
}

TEST_F (EditorFixture, BloomButtonTogglesBloomOnAndShowsItsLamp)
{
    auto& button = probe().bloomButton();
    EXPECT_EQ (button.getButtonText(), juce::String ("On"));
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getProperties().contains ("noLamp"));
    EXPECT_FALSE (button.getToggleState());

    button.triggerClick();
    pumpMessages(); // a click is delivered as a message
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (valueOf (ParamIDs::bloomOn), 1.0f);
    EXPECT_EQ (button.getButtonText(), juce::String ("On"));

    set (ParamIDs::bloomOn, 0.0f);
    EXPECT_FALSE (button.getToggleState());
}

// Sync switches the rate knob for the note knob in the same place, under the same name,
// from the button or from the host, and back.
TEST_F (EditorFixture, SyncShowsTheNoteInTheRateKnobsPlace)
{
    auto p = probe();
    auto& button = p.syncButton();
    auto& rate = *p.motionKnobs()[0];
    auto& note = p.syncNoteKnob();
    EXPECT_EQ (button.getButtonText(), juce::String ("Sync"));
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_TRUE (rate.isVisible());
    EXPECT_FALSE (note.isVisible());

    button.triggerClick();
    pumpMessages(); // a click is delivered as a message
    EXPECT_EQ (valueOf (ParamIDs::sync), 1.0f);
    editor->timerCallback();
    EXPECT_FALSE (rate.isVisible());
    EXPECT_TRUE (note.isVisible());
    EXPECT_EQ (note.getBounds(), rate.getBounds());
    EXPECT_EQ (note.slider.getValue(), 3.0); // "1 bar"

    set (ParamIDs::sync, 0.0f);
    editor->timerCallback();
    EXPECT_TRUE (rate.isVisible());
    EXPECT_FALSE (note.isVisible());
}

//==============================================================================
TEST_F (EditorFixture, RangeTextsFollowTheSplitsAsTheyAre)
{
    const juce::String dash = juce::String::charToString (0x2013);

    EXPECT_EQ (editor->bandRangeText (0), juce::String ("< 200 Hz"));
    EXPECT_EQ (editor->bandRangeText (1), "200 Hz " + dash + " 1 kHz");
    EXPECT_EQ (editor->bandRangeText (2), "1 " + dash + " 4 kHz");
    EXPECT_EQ (editor->bandRangeText (3), juce::String ("> 4 kHz"));

    struct Case
    {
        float split1, split2, split3;
        int band;
        const char* expected; // '~' stands for the en dash
    };
    const Case cases[] = {
        {120.0f, 800.0f, 4000.0f, 1, "120 ~ 800 Hz"},
        {200.0f, 1500.0f, 12000.0f, 2, "1.5 ~ 12 kHz"},
        {500.0f, 300.0f, 4000.0f, 1, "500 ~ 300 Hz"}, // crossed by automation: shown in that order
        // Just under 1 kHz: formatted as 1000 Hz but on the other side of the unit, so both keep theirs.
        {200.0f, 999.6f, 4000.0f, 2, "1000 Hz ~ 4 kHz"},
        {200.0f, 1000.0f, 4000.0f, 1, "200 Hz ~ 1 kHz"},
        {60.0f, 1000.0f, 12000.0f, 0, "< 60 Hz"},
        {60.0f, 1000.0f, 12000.0f, 3, "> 12 kHz"},
        {60.0f, 1000.0f, 10300.0f, 3, "> 10.3 kHz"},
    };
    for (const auto& c : cases)
    {
        set (ParamIDs::split[0], c.split1);
        set (ParamIDs::split[1], c.split2);
        set (ParamIDs::split[2], c.split3);
        EXPECT_EQ (editor->bandRangeText (c.band), juce::String (c.expected).replaceCharacter ('~', 0x2013))
            << c.split1 << " " << c.split2 << " " << c.split3 << " band " << c.band;
    }
}

TEST_F (EditorFixture, TheTickKeepsTheRangeTextsCurrent)
{
    auto p = probe();
    // The constructor's own tick already filled them.
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (p.rangeTexts()[(size_t)b], editor->bandRangeText (b));

    set (ParamIDs::split[0], 120.0f);
    EXPECT_EQ (p.rangeTexts()[0], juce::String ("< 200 Hz")); // until the next tick
    tick();
    EXPECT_EQ (p.rangeTexts()[0], juce::String ("< 120 Hz"));
    EXPECT_EQ (p.rangeTexts()[1], editor->bandRangeText (1));
}

//==============================================================================
TEST (LampTarget, PulsesWithTheMovementAndGrowsWithMixAndLevel)
{
    constexpr int steps = 1000;
    float lowest = 1.0f, highest = 0.0f;
    int atFull = 0;
    for (int i = 0; i < steps; ++i)
    {
        const auto phase = (float)i / (float)steps;
        const auto quiet = OndrelChorusEditor::lampTarget (0.0f, phase, 0.0f);
        lowest = std::min (lowest, quiet);
        highest = std::max (highest, quiet);

        const auto full = OndrelChorusEditor::lampTarget (1.0f, phase, 1.0f);
        EXPECT_LE (full, 1.0f);
        atFull += full == 1.0f ? 1 : 0;
    }

    // Mix at 0 and no chorus: 0.25 x 0.55 to 0.25 x 0.8.
    EXPECT_NEAR (lowest, 0.1375f, 1e-5f);
    EXPECT_NEAR (highest, 0.2f, 1e-5f);
    // Full mix and level: pinned at 1 whenever the pulse is above 0.65, more than half the cycle.
    EXPECT_GT (atFull, steps / 2);
    EXPECT_LT (atFull, steps);

    // The pulse peaks a quarter cycle in and bottoms out at three quarters.
    EXPECT_NEAR (OndrelChorusEditor::lampTarget (0.0f, 0.25f, 0.0f), 0.2f, 1e-6f);
    EXPECT_NEAR (OndrelChorusEditor::lampTarget (0.0f, 0.75f, 0.0f), 0.1375f, 1e-6f);
    EXPECT_NEAR (OndrelChorusEditor::lampTarget (0.5f, 0.0f, 0.5f), 0.625f * (0.675f + 0.175f), 1e-6f);
    // Out-of-range inputs never push the lamp past its limits.
    EXPECT_EQ (OndrelChorusEditor::lampTarget (1.0f, 0.25f, 4.0f), 1.0f);
    EXPECT_EQ (OndrelChorusEditor::lampTarget (0.0f, 0.25f, -4.0f), 0.0f);
}

TEST_F (EditorFixture, TheTickEasesLampAndMeterTowardsThePublishedValues)
{
    auto p = probe();
    set (ParamIDs::mix, 0.0f);
    processor.lfoPhase = 0.25f;
    processor.chorusLevel = 0.0f;
    p.lampGlow() = 0.0f;
    tick();
    EXPECT_NEAR (p.lampGlow(), 0.35f * 0.2f, 1e-6f);
    tick();
    EXPECT_NEAR (p.lampGlow(), 0.07f + 0.35f * (0.2f - 0.07f), 1e-6f);

    // A new editor starts dark and with full meter bars whatever the audio is doing; the
    // constructor's tick is the first step.
    processor.bloomLevel[0] = 0.2f;
    processor.bloomLevel[3] = 0.0f;
    OndrelChorusEditor fresh (processor);
    OndrelChorusEditorProbe q{fresh};
    EXPECT_NEAR (q.lampGlow(), 0.35f * 0.2f, 1e-6f);
    EXPECT_NEAR (q.bloomLevels()[0], 0.6f, 1e-6f);
    EXPECT_EQ (q.bloomLevels()[1], 1.0f);
    EXPECT_NEAR (q.bloomLevels()[3], 0.5f, 1e-6f);
    fresh.timerCallback();
    EXPECT_NEAR (q.bloomLevels()[0], 0.4f, 1e-6f);
    EXPECT_NEAR (q.bloomLevels()[3], 0.25f, 1e-6f);
}

TEST_F (EditorFixture, TheBloomKnobIsDimmedWhileBloomIsOff)
{
    auto& knob = probe().bloomKnob();
    // 0.45 is kept as an opacity of 115 out of 255.
    EXPECT_NEAR (knob.getAlpha(), 115.0f / 255.0f, 1e-6f);

    set (ParamIDs::bloomOn, 1.0f);
    tick();
    EXPECT_EQ (knob.getAlpha(), 1.0f);

    set (ParamIDs::bloomOn, 0.0f);
    tick();
    EXPECT_NEAR (knob.getAlpha(), 115.0f / 255.0f, 1e-6f);

    // Only the Bloom knob dims.
    for (auto* other : probe().motionKnobs())
        EXPECT_EQ (other->getAlpha(), 1.0f);
}

TEST_F (EditorFixture, TheTickRepaintsOnlyWhatChanges)
{
    auto* log = new RepaintLog();
    editor->setCachedComponentImage (log); // the window owns it from here

    const Rect lamp{925, 33, 30, 30};
    const Rect meter{865, 460, 70, 40};
    const Rect display{44, 108, 908, 162};
    const Rect bands{36, 294, 380, 222};
    const Rect bloomKnob{846, 311, 108, 112};
    const std::vector<Rect> steady{};
    // The lamp eases by a third of the way each tick: after 100 it has arrived.
    const auto settle = [&]
    {
        for (int i = 0; i < 100; ++i)
            tick();
    };

    // Once every band's lines have been drawn and the lamp has eased to its target, a window
    // where nothing moves repaints nothing.
    settle();
    log->areas.clear();
    tick();
    EXPECT_EQ (log->areas, steady);

    // The lamp's pulse moved: the lamp square, nothing else.
    processor.lfoPhase = processor.lfoPhase.load() + 0.25f;
    log->areas.clear();
    tick();
    EXPECT_EQ (log->areas, std::vector<Rect>{lamp});
    settle();

    // The audio moved BODY's wave: the rows its lines can reach, in its column only.
    const auto x = [] (float hz) { return 44.0f + 8.0f + 892.0f * std::log (hz / 20.0f) / std::log (1000.0f); };
    const auto a = valueOf (ParamIDs::amount[1]);
    const auto depth = valueOf (ParamIDs::depth);
    const auto lush = valueOf (ParamIDs::lush);
    const auto y0 = 108.0f + 142.0f - 4.0f - 0.68f * 104.0f * a;
    const auto swing = (0.35f + 0.65f * processor.bloomLevel[1].load()) * std::min (2.5f * a, 1.0f) *
                       (2.0f + 13.0f * depth * 3.0f / 2.2f);
    const auto reach = swing + 7.0f * lush * a;
    processor.bandPhase[1] = 0.3f;
    log->areas.clear();
    tick();
    ASSERT_EQ (log->areas.size(), 1u);
    const auto body = log->areas[0];
    EXPECT_NEAR (body.getX(), x (200.0f), 1.0f);
    EXPECT_NEAR (body.getRight(), x (1000.0f), 1.0f);
    EXPECT_LE ((float)body.getY(), y0 - reach);
    EXPECT_GE ((float)body.getBottom(), y0 + reach);
    EXPECT_LE ((float)body.getHeight(), 2.0f * reach + 4.0f) << "more than the lines reach";

    // LOW at amount 0 lies flat whatever its phase.
    processor.bandPhase[0] = 0.6f;
    log->areas.clear();
    tick();
    EXPECT_EQ (log->areas, steady);

    // A split moved: the whole display (dividers, headers) and the BAND AMOUNT panel, once;
    // the preset's name gets its mark for a setting changed since it was loaded.
    const Rect presetName{538, 26, 156, 20};
    log->areas.clear();
    set (ParamIDs::split[1], 1500.0f);
    tick();
    EXPECT_EQ (log->areas, (std::vector<Rect>{display, presetName, bands}));
    log->areas.clear();
    tick();
    EXPECT_FALSE (log->contains (bands));
    EXPECT_FALSE (log->contains (display));

    // An amount, rate or spread from the host changes the headers: the whole display.
    for (const auto& [id, value] :
         {std::pair{ParamIDs::amount[3], 0.4f}, std::pair{ParamIDs::rate, 2.0f}, std::pair{ParamIDs::spread, 0.9f}})
    {
        tick();
        log->areas.clear();
        set (id, value);
        tick();
        EXPECT_TRUE (log->contains (display)) << id;
    }

    // Bloom switched on: the Bloom knob once, for its opacity, and the meter once, for its
    // brighter bars.
    set (ParamIDs::bloomOn, 1.0f);
    log->areas.clear();
    tick();
    EXPECT_TRUE (log->contains (bloomKnob));
    EXPECT_TRUE (log->contains (meter));
    log->areas.clear();
    tick();
    EXPECT_FALSE (log->contains (bloomKnob));
    EXPECT_FALSE (log->contains (meter));

    // A Bloom level moved: the meter and the band's wave, whose swing follows it.
    processor.bloomLevel[2] = 0.3f;
    log->areas.clear();
    tick();
    ASSERT_EQ (log->areas.size(), 2u);
    EXPECT_TRUE (display.contains (log->areas[0]));
    EXPECT_EQ (log->areas[1], meter);

    editor->setCachedComponentImage (nullptr);
}

TEST_F (EditorFixture, TheLampAndTheMeterRepaintExactlyWhenTheirPixelsChange)
{
    auto* log = new RepaintLog();
    editor->setCachedComponentImage (log); // the window owns it from here
    const Rect lamp{925, 33, 30, 30};
    const Rect meter{865, 460, 70, 40};

    const auto pixelsOf = [this] (Rect area)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (image);
            editor->paint (g);
        }
        return image.getClippedImage (area).createCopy();
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // The lamp eases by ever smaller steps and the meter's bars by fractions of a row, so
    // most ticks change nothing that shows and some change a level or a row.
    struct Step
    {
        float lfoPhase, chorusLevel, bloomLevel;
        bool bloomOn;
        int ticks;
    };
    constexpr Step steps[]{
        {0.25f, 0.0f, 1.0f, false, 30}, {0.75f, 0.2f, 0.97f, false, 20}, {0.75f, 0.2f, 0.4f, false, 20},
        {0.75f, 0.2f, 0.4f, true, 3},   {0.1f, 1.0f, 0.0f, true, 30},    {0.1f, 1.0f, 0.41f, false, 20},
    };
    auto lampBefore = pixelsOf (lamp);
    auto meterBefore = pixelsOf (meter);
    int lampRepaints = 0, meterRepaints = 0, ticks = 0;
    for (const auto& step : steps)
    {
        processor.lfoPhase = step.lfoPhase;
        processor.chorusLevel = step.chorusLevel;
        for (auto& level : processor.bloomLevel)
            level = step.bloomLevel;
        set (ParamIDs::bloomOn, step.bloomOn ? 1.0f : 0.0f);
        for (int i = 0; i < step.ticks; ++i, ++ticks)
        {
            log->areas.clear();
            tick();
            const auto lampNow = pixelsOf (lamp);
            const auto meterNow = pixelsOf (meter);
            EXPECT_EQ (log->contains (lamp), !same (lampNow, lampBefore)) << "tick " << ticks;
            EXPECT_EQ (log->contains (meter), !same (meterNow, meterBefore)) << "tick " << ticks;
            lampRepaints += log->contains (lamp) ? 1 : 0;
            meterRepaints += log->contains (meter) ? 1 : 0;
            lampBefore = lampNow;
            meterBefore = meterNow;
        }
    }
    // Both kinds of tick happened for both.
    EXPECT_GT (lampRepaints, 5);
    EXPECT_LT (lampRepaints, ticks - 5);
    EXPECT_GT (meterRepaints, 5);
    EXPECT_LT (meterRepaints, ticks - 5);

    editor->setCachedComponentImage (nullptr);
}

TEST (EditorTimer, TicksAt40HzArriveWhileTheMessageLoopRuns)
{
    OndrelChorusProcessor processor;
    OndrelChorusEditor editor (processor);
    editor.setVisible (true);
    auto* log = new RepaintLog();
    editor.setCachedComponentImage (log);
    log->areas.clear();

    // 40 Hz is one tick per 25 ms. How closely a machine keeps to it is the message
    // loop's business and depends on the load, so the rate is read from the timer and the
    // loop is only asked to deliver ticks at all.
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 25);

    // A tick repaints the lamp square when the lamp moves. Its pulse is sent to the other
    // end after every repaint, so each tick finds it moving.
    const Rect lamp{925, 33, 30, 30};
    const auto ticks = [&] { return std::count (log->areas.begin(), log->areas.end(), lamp); };
    ondrel::test::setParam (processor, ParamIDs::mix, 1.0f);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (ticks() < 5 && juce::Time::getMillisecondCounterHiRes() - start < 10000.0)
    {
        processor.lfoPhase = ticks() % 2 == 0 ? 0.25f : 0.75f;
        pumpMessages();
        juce::Thread::sleep (2);
    }
    EXPECT_GE (ticks(), 5);

    editor.setCachedComponentImage (nullptr);
}

TEST_F (EditorFixture, CachedPicturesLookLikeDrawingEverythingAtEveryScale)
{
    // The window painted as a display with this scale shows it: one uniform scale.
    const auto paintAt = [this] (float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float)width * scale),
                           juce::roundToInt ((float)height * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, true);
        return image;
    };
    const auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    processor.bandPhase[2] = 0.4f;
    processor.lfoPhase = 0.3f;
    tick();

    // Straight first, then through the pictures, which the same editor keeps from one step
    // to the next: a picture that missed a change would show the old state.
    const auto compare = [&] (const char* step, float scale)
    {
        editor->setLayerCaching (false);
        const auto straight = paintAt (scale);
        editor->setLayerCaching (true);
        const auto cached = paintAt (scale);
        ASSERT_EQ (cached.getBounds(), straight.getBounds()) << step;
        // Pixel for pixel where the display's place on the device is a whole, even number
        // of pixels. At 1.25 it lies at an odd device row, and a text baseline on a half
        // pixel rounds (half to even) to the other row in the picture than on the device:
        // the same sharp text, some glyphs a row apart.
        const auto allowed = scale == 1.25f ? cached.getWidth() * cached.getHeight() / 500 : 0;
        EXPECT_LE (differing (cached, straight), allowed) << step << " at scale " << scale;
    };

    for (const auto scale : {1.0f, 1.25f, 1.5f, 2.0f, 1.0f})
        compare ("defaults", scale);

    set (ParamIDs::split[1], 1500.0f);
    set (ParamIDs::amount[0], 0.5f);
    tick();
    compare ("a split and an amount moved", 1.0f);
    set (ParamIDs::rate, 3.0f);
    set (ParamIDs::bloomOn, 1.0f);
    tick();
    compare ("rate and Bloom", 2.0f);
}

//==============================================================================
TEST_F (EditorFixture, TitleSubtitleAndHintsSitOnTheirBaselines)
{
    const auto r = paintSurface();

    const auto first = glyphsIn (r, juce::Colour (0xffe6edf3));
    const auto second = glyphsIn (r, juce::Colour (0xffb7d5ea));
    ASSERT_EQ (first.size(), 6u);  // ONDREL
    ASSERT_EQ (second.size(), 6u); // CHORUS
    EXPECT_FLOAT_EQ (first.front().position.x, 40.0f);
    for (const auto& glyph : first)
        EXPECT_FLOAT_EQ (glyph.position.y, 48.0f);
    for (const auto& glyph : second)
        EXPECT_FLOAT_EQ (glyph.position.y, 48.0f);

    // The second word starts one letter space and 13.94 pixels after the measured first word.
    const auto title = look::font (34.0f, look::Weight::extraLight, 0.42f);
    juce::GlyphArrangement word;
    word.addLineOfText (title, "ONDREL", 0.0f, 0.0f);
    const auto m = word.getBoundingBox (0, -1, true).getWidth() - title.getExtraKerningFactor() * title.getHeight();
    EXPECT_NEAR (second.front().position.x, 40.0f + m + 14.28f + 13.94f, 1e-3f);
    EXPECT_NEAR (first.front().font.getHeightInPoints(), 34.0f, 1e-3f);

    // Subtitle and both hints are in the muted colour: 16 + 35 + 41 glyphs less the blanks.
    const auto muted = glyphsIn (r, juce::Colour (0xffa0959f));
    const auto countOn = [&muted] (float y)
    { return std::count_if (muted.begin(), muted.end(), [y] (const auto& g) { return g.position.y == y; }); };
    EXPECT_GT (countOn (66.0f), 0);
    EXPECT_GT (countOn (44.0f), 0);
    EXPECT_GT (countOn (57.0f), 0);
    EXPECT_FLOAT_EQ (std::min_element (muted.begin(), muted.end(),
                                       [] (const auto& a, const auto& b) { return a.position.x < b.position.x; })
                         ->position.x,
                     41.0f);
}

TEST_F (EditorFixture, BackgroundRulesAndRowDivider)
{
    const auto r = paintSurface();
    ASSERT_FALSE (r.shapes.empty());
    EXPECT_TRUE (r.shapes.front().gradient);
    EXPECT_EQ (r.shapes.front().bounds, RectF (0, 0, 996, 570));

    const auto header = r.shapesIn (juce::Colour (0x59b7d5ea));
    ASSERT_FALSE (header.empty());
    EXPECT_EQ (header.front().bounds, RectF (0, 84, 996, 1));

    const auto footer = r.shapesIn (juce::Colour (0x35b7d5ea));
    ASSERT_EQ (footer.size(), 1u);
    EXPECT_EQ (footer.front().bounds, RectF (36, 536, 924, 1));

    const auto divider = r.shapesIn (juce::Colour (0x0dffffff));
    ASSERT_EQ (divider.size(), 1u);
    EXPECT_EQ (divider.front().bounds, RectF (452, 414, 352, 1));
}

TEST_F (EditorFixture, LampGlowsWithItsSmoothedBrightness)
{
    auto p = probe();
    const auto lampColour = juce::Colour (0xffb7d5ea);

    struct Case
    {
        float glow;
        int coreAlpha;
        bool halo;
    };
    const Case cases[] = {
        {0.0f, 89, false}, {-0.5f, 89, false}, {0.5f, 172, true}, {1.0f, 255, true}, {3.0f, 255, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.glow);
        p.lampGlow() = c.glow;
        const auto r = paintSurface();

        const auto core = r.shapesIn (lampColour.withAlpha ((juce::uint8)c.coreAlpha));
        ASSERT_FALSE (core.empty());
        EXPECT_NEAR (core.back().bounds.getCentreX(), 940.0f, 0.01f);
        EXPECT_NEAR (core.back().bounds.getCentreY(), 48.0f, 0.01f);
        EXPECT_NEAR (core.back().bounds.getWidth(), 9.0f, 0.01f);

        const auto halo = r.shapesIn (lampColour.withAlpha (0.18f * c.glow));
        EXPECT_EQ (!halo.empty(), c.halo);

        // The ring: an 18-pixel circle outlined 1 pixel thick, whatever the glow.
        const auto rings = r.shapesIn (juce::Colour (0x59b7d5ea));
        const auto ring = std::find_if (rings.begin(), rings.end(),
                                        [] (const auto& s) { return !s.isRect && s.bounds.getWidth() > 15.0f; });
        ASSERT_NE (ring, rings.end());
        EXPECT_NEAR (ring->bounds.getWidth(), 19.0f, 0.05f);
        EXPECT_NEAR (ring->bounds.getCentreX(), 940.0f, 0.01f);
    }
}

TEST_F (EditorFixture, PanelsCarryTheirCaptions)
{
    const auto r = paintSurface();
    const auto captions = glyphsIn (r, juce::Colour (0xcceee7e3));
    struct Case
    {
        float x, y;
        size_t letters;
    };
    const Case cases[] = {{50, 312, 10}, {446, 312, 6}, {854, 312, 5}}; // BAND AMOUNT, MOTION, BLOOM
    for (const auto& c : cases)
    {
        const auto count = std::count_if (
            captions.begin(), captions.end(),
            [&c] (const auto& g) { return g.position.y == c.y && g.position.x >= c.x && g.position.x < c.x + 200.0f; });
        EXPECT_GE ((size_t)count, c.letters) << c.x;
        const auto firstAt = std::any_of (captions.begin(), captions.end(),
                                          [&c] (const auto& g) { return g.position.x == c.x && g.position.y == c.y; });
        EXPECT_TRUE (firstAt) << c.x;
    }
}

TEST_F (EditorFixture, BloomMeterShowsTheLevelsFaintlyWhileBloomIsOff)
{
    auto p = probe();
    p.bloomLevels() = {1.0f, 0.5f, 0.25f, 0.1f};

    for (const bool on : {false, true})
    {
        SCOPED_TRACE (on ? "on" : "off");
        set (ParamIDs::bloomOn, on ? 1.0f : 0.0f);
        const auto r = paintSurface();

        for (size_t b = 0; b < 4; ++b)
        {
            const auto rgb = juce::Colour (OndrelColours::band[b]);
            const auto x = 867.0f + 18.0f * (float)b;

            const auto track = r.shapesIn (rgb.withAlpha ((juce::uint8)0x0f));
            ASSERT_EQ (track.size(), 1u);
            EXPECT_EQ (track.front().bounds, RectF (x, 462, 12, 36));

            // The fill is the whole track, clipped to the level's share from the bottom.
            const auto fill = r.shapesIn (rgb.withAlpha ((juce::uint8) (on ? 0x38 : 0x14)));
            ASSERT_EQ (fill.size(), 1u);
            EXPECT_EQ (fill.front().bounds, RectF (x, 462, 12, 36));

            const auto outline = r.shapesIn (rgb.withAlpha ((juce::uint8) (on ? 0x80 : 0x33)));
            ASSERT_EQ (outline.size(), 1u);
            EXPECT_NEAR (outline.front().bounds.getX(), x, 0.01f);
            EXPECT_NEAR (outline.front().bounds.getWidth(), 12.0f, 0.01f);
        }
    }
}

TEST_F (EditorFixture, BloomBarsFillFromTheBottomAndNeverOutsideTheirTrack)
{
    auto p = probe();
    set (ParamIDs::bloomOn, 1.0f);
    const auto meter = p.bloomMeter().expanded (2.0f).toNearestInt();

    const auto meterImage = [&] (std::array<float, 4> levels)
    {
        p.bloomLevels() = levels;
        juce::Image image (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (image);
            editor->paint (g);
        }
        return image.getClippedImage (meter).createCopy();
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    const auto full = meterImage ({1, 1, 1, 1});
    const auto empty = meterImage ({0, 0, 0, 0});
    EXPECT_TRUE (same (meterImage ({5, 1.5f, 1.0001f, 1e9f}), full));
    EXPECT_TRUE (same (meterImage ({-5, -0.5f, -1e-4f, -1e9f}), empty));
    EXPECT_FALSE (same (full, empty));

    // Half a level fills the lower half of the bar: the top of the track stays as when empty.
    const auto half = meterImage ({0.5f, 0.5f, 0.5f, 0.5f});
    const int barX = 867 - meter.getX() + 6;
    const int top = 462 - meter.getY() + 4, bottom = 462 - meter.getY() + 32;
    EXPECT_EQ (half.getPixelAt (barX, top), empty.getPixelAt (barX, top));
    EXPECT_EQ (half.getPixelAt (barX, bottom), full.getPixelAt (barX, bottom));
}

TEST_F (EditorFixture, RangeTextsSitUnderTheBandKnobsInTheirColours)
{
    auto p = probe();
    const auto r = paintSurface();
    const auto font = look::font (8.0f, look::Weight::regular, 0.02f);

    for (size_t b = 0; b < 4; ++b)
    {
        SCOPED_TRACE (b);
        const auto glyphs = glyphsIn (r, juce::Colour (OndrelColours::band[b]));
        ASSERT_FALSE (glyphs.empty());
        for (const auto& glyph : glyphs)
            EXPECT_FLOAT_EQ (glyph.position.y, 486.0f);

        // Centred on the knob: the measured text starts half its width left of the knob's centre.
        const auto& text = p.rangeTexts()[b];
        juce::GlyphArrangement line;
        line.addLineOfText (font, text, 0.0f, 0.0f);
        const auto w = line.getBoundingBox (0, -1, true).getWidth() - font.getExtraKerningFactor() * font.getHeight();
        EXPECT_NEAR (glyphs.front().position.x, p.bandKnob (b).getBounds().toFloat().getCentreX() - w * 0.5f, 1e-3f);
    }
}

TEST_F (EditorFixture, FooterShowsTheMakersMarkAndName)
{
    const auto r = paintSurface();
    const auto offWhite = juce::Colour (0xffeee7e3);

    // The mark: one stroke in each colour, inside the placed design square.
    const RectF square{40.0f - 2.0f * 11.0f / 48.0f, 543.0f - 16.0f * 11.0f / 48.0f, 100.0f * 11.0f / 48.0f,
                       100.0f * 11.0f / 48.0f};
    const auto within = square.expanded (0.7f); // half the stroke
    for (const auto colour : {offWhite, look::quorrelTeal})
    {
        std::vector<Recording::Shape> strokes;
        for (const auto& s : r.shapesIn (colour))
            if (s.bounds.getY() > 530.0f)
                strokes.push_back (s);
        ASSERT_EQ (strokes.size(), 1u) << colour.toString();
        EXPECT_TRUE (within.contains (strokes.front().bounds)) << strokes.front().bounds.toString();
        EXPECT_GT (strokes.front().bounds.getWidth(), 5.0f);
    }

    // The name: QUORREL then AUDIO on the baseline 557, the gap measured in the regular face.
    const auto quorrel = glyphsIn (r, offWhite);
    const auto audio = glyphsIn (r, look::quorrelTeal);
    ASSERT_EQ (quorrel.size(), 7u);
    ASSERT_EQ (audio.size(), 5u);
    EXPECT_FLOAT_EQ (quorrel.front().position.x, 70.0f);
    for (const auto* word : {&quorrel, &audio})
        for (const auto& glyph : *word)
            EXPECT_FLOAT_EQ (glyph.position.y, 557.0f);

    const auto regular = look::font (9.5f, look::Weight::regular, 0.28f);
    const auto measure = [&regular] (const char* text)
    {
        juce::GlyphArrangement line;
        line.addLineOfText (regular, text, 0.0f, 0.0f);
        return line.getBoundingBox (0, -1, true).getWidth() - regular.getExtraKerningFactor() * regular.getHeight();
    };
    EXPECT_NEAR (audio.front().position.x, 70.0f + measure ("QUORREL") + 2.66f + 0.6f * measure ("A"), 1e-3f);
    EXPECT_EQ (audio.front().font.getTypefacePtr(), look::face (look::Weight::light));
    EXPECT_EQ (quorrel.front().font.getTypefacePtr(), look::face (look::Weight::regular));
}

//==============================================================================
TEST (EditorLifetime, OpensAndClosesWhileAudioRunsAndEveryParameterIsAutomated)
{
    OndrelChorusProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio (
        [&]
        {
            // The host's audio thread: process, and automate every parameter between blocks.
            const auto source = ondrel::test::noise (2, 256, 0.3f);
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            juce::Random random (7);
            const auto& params = processor.getParameters();
            while (running.load())
            {
                for (auto* param : params)
                    param->setValueNotifyingHost (random.nextFloat());
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, source, ch, 0, 256);
                processor.processBlock (buffer, midi);
                blocks.fetch_add (1);
            }
        });

    constexpr int openings = 60;
    for (int i = 0; i < openings; ++i)
    {
        auto editor = std::make_unique<OndrelChorusEditor> (processor);
        editor->setVisible (true);
        // Let the attachments' updates from the audio thread, the tick and a paint happen.
        for (int step = 0; step < 3; ++step)
        {
            pumpMessages (50);
            editor->timerCallback();
            if (step == 1)
                editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.25f);
        }
        // Close while the audio thread still automates; updates may still be queued.
        editor.reset();
        pumpMessages (20);
    }

    running = false;
    audio.join();
    pumpMessages();
    EXPECT_GT (blocks.load(), 0);

    // The processor is intact and a new window still opens on it.
    OndrelChorusEditor last (processor);
    EXPECT_EQ (last.getWidth(), width);
}

//==============================================================================
// The preset bar, undo and redo, and A/B, driven as a user drives them: mouse events on the
// controls, clicks on the buttons, keys, and the menu's items chosen by their text.

/** Stands in for the desktop's menus and dialogs: keeps the menu shown last, answers the
    questions from queues and records what the bar tells the user. */
struct FakeDesktop
{
    std::optional<juce::PopupMenu> menu;
    std::function<void (int)> chosen;
    std::vector<std::optional<juce::String>> names; // answers to "what name?", in order
    std::vector<bool> answers;                      // to yes/no questions, in order
    juce::StringArray titles, questions, told;
    std::vector<juce::File> opened;

    explicit FakeDesktop (PresetBar& bar)
    {
        bar.dialogs.showMenu = [this] (const juce::PopupMenu& m, std::function<void (int)> c)
        {
            menu = m;
            chosen = std::move (c);
        };
        bar.dialogs.askName = [this] (const juce::String& title, const juce::String& initial,
                                      std::function<void (std::optional<juce::String>)> answer)
        {
            titles.add (title + ": " + initial);
            EXPECT_FALSE (names.empty()) << "asked for a name: " << title;
            if (names.empty())
                return;
            auto name = names.front();
            names.erase (names.begin());
            answer (name);
        };
        bar.dialogs.confirm = [this] (const juce::String& question, std::function<void (bool)> answer)
        {
            questions.add (question);
            EXPECT_FALSE (answers.empty()) << "asked: " << question;
            if (answers.empty())
                return;
            const bool yes = answers.front();
            answers.erase (answers.begin());
            answer (yes);
        };
        bar.dialogs.tell = [this] (const juce::String& message) { told.add (message); };
        bar.dialogs.openFolder = [this] (const juce::File& folder) { opened.push_back (folder); };
    }

    /** The shown menu's item with this text (submenus searched too). */
    std::optional<juce::PopupMenu::Item> item (const juce::String& text) const
    {
        if (!menu)
            return std::nullopt;
        for (juce::PopupMenu::MenuItemIterator it (*menu, true); it.next();)
            if (it.getItem().text == text)
                return it.getItem();
        return std::nullopt;
    }

    /** Every item's text, submenus as "name>" before their items. */
    juce::StringArray texts() const
    {
        juce::StringArray all;
        for (juce::PopupMenu::MenuItemIterator it (*menu, true); it.next();)
            all.add (it.getItem().text + (it.getItem().subMenu != nullptr ? ">" : ""));
        return all;
    }

    /** Chooses the enabled item with this text, as a click on it would. */
    void choose (const juce::String& text)
    {
        const auto found = item (text);
        ASSERT_TRUE (found.has_value()) << "no item " << text;
        ASSERT_TRUE (found->isEnabled) << text << " is disabled";
        auto callback = std::move (chosen);
        menu.reset();
        callback (found->itemID);
    }
};

struct PresetBarFixture : public EditorFixture
{
    PresetBar& bar = probe().presetBar();
    EditHistory& history = probe().history();
    FakeDesktop desktop{bar};

    void click (juce::Button& b)
    {
        b.triggerClick();
        pumpMessages();
    }

    void openMenu() { click (bar.nameButton); }

    /** Opens the menu and chooses an item. */
    void menu (const juce::String& text)
    {
        openMenu();
        desktop.choose (text);
        editor->timerCallback();
    }

    /** Drags a component's content from its centre (or `from`) by `dy` pixels in a few moves. */
    void drag (juce::Component& c, float dy, std::optional<juce::Point<float>> from = std::nullopt)
    {
        const auto start = from.value_or (c.getLocalBounds().getCentre().toFloat());
        c.mouseDown (mouseEvent (c, start, start));
        for (int i = 1; i <= 4; ++i)
            c.mouseDrag (mouseEvent (c, start + juce::Point<float> (0.0f, dy * (float)i / 4.0f), start));
        c.mouseUp (mouseEvent (c, start + juce::Point<float> (0.0f, dy), start));
        editor->timerCallback();
    }

    void key (int code, juce::ModifierKeys mods) { editor->keyPressed (juce::KeyPress (code, mods, 0)); }

    ondrel::presets::Values values() { return ondrel::presets::currentValues (processor.apvts); }

    juce::StringArray presetFiles() const
    {
        juce::StringArray files;
        for (const auto& f : presetFolder().findChildFiles (juce::File::findFiles, true, "*"))
            files.add (f.getRelativePathFrom (presetFolder()));
        files.sort (false);
        return files;
    }
};

TEST_F (PresetBarFixture, SitsInTheHeaderBetweenTitleAndHintsWithItsControls)
{
    // Right of the title's last letter (about x = 495) and left of the hints (from about
    // x = 735), above the header rule at y = 84.
    const auto b = bar.getBounds();
    EXPECT_EQ (b, Rect (512, 26, PresetBar::barWidth, PresetBar::barHeight));
    EXPECT_LT (b.getBottom(), 84);
    for (auto* child : bar.getChildren())
        EXPECT_TRUE (bar.getLocalBounds().contains (child->getBounds())) << child->getName();

    // A fresh processor holds the first factory preset.
    EXPECT_EQ (bar.shownName(), "Default Settings");
    EXPECT_FALSE (bar.isChanged());
    EXPECT_FALSE (bar.undoButton.isEnabled());
    EXPECT_FALSE (bar.redoButton.isEnabled());
    EXPECT_TRUE (bar.aButton.getToggleState());
    EXPECT_FALSE (bar.bButton.getToggleState());
}

TEST_F (PresetBarFixture, MenuListsFactoryAndUserPresetsWithFoldersAndUnreadableFiles)
{
    ondrel::presets::UserPresetStore store (presetFolder());
    ASSERT_TRUE (store.save ("Mine", values()).wasOk());
    ASSERT_TRUE (store.save ("Deep", values(), presetFolder().getChildFile ("Pads")).wasOk());
    ASSERT_TRUE (presetFolder().getChildFile ("Broken.xml").replaceWithText ("<OndrelChorusPreset"));

    openMenu();
    ASSERT_TRUE (desktop.menu.has_value());
    juce::StringArray expected{"Factory presets"};
    for (const auto& preset : ondrel::presets::factoryPresets)
        expected.add (preset.name);
    expected.addArray ({"Your presets", "Broken (unreadable: Not well-formed XML.)", "Mine", "Pads>", "Deep", "",
                        "Save", "Save As...", "Rename...", "Delete", "Open Folder"});
    EXPECT_EQ (desktop.texts(), expected);
    EXPECT_FALSE (desktop.item ("Broken (unreadable: Not well-formed XML.)")->isEnabled);
    EXPECT_TRUE (desktop.item ("Default Settings")->isTicked);
    // Nothing to save over, rename or delete while a factory preset is loaded.
    EXPECT_FALSE (desktop.item ("Save")->isEnabled);
    EXPECT_FALSE (desktop.item ("Rename...")->isEnabled);
    EXPECT_FALSE (desktop.item ("Delete")->isEnabled);

    // A preset copied into the folder by hand is there the next time the menu opens.
    ASSERT_TRUE (
        store.getFolder().getChildFile ("Mine.xml").copyFileTo (store.getFolder().getChildFile ("Copied.xml")));
    openMenu();
    EXPECT_TRUE (desktop.item ("Copied").has_value());

    // An empty folder says so.
    presetFolder().deleteRecursively();
    openMenu();
    EXPECT_FALSE (desktop.item ("No presets of your own yet")->isEnabled);
}

TEST_F (PresetBarFixture, EachMenuActionOnUserPresets)
{
    // Load a factory preset from the menu.
    menu ("Vocal Doubler");
    EXPECT_EQ (bar.shownName(), "Vocal Doubler");
    EXPECT_EQ (processor.getCurrentProgram(), 9); // as a host's program menu chooses it
    for (const auto& [id, value] : ondrel::presets::factoryPresets[9].settings)
        EXPECT_FLOAT_EQ (valueOf (id), value) << id;

    // Change it and save it as one's own.
    drag (*probe().motionKnobs()[1], 0.0f); // a click without a move changes nothing
    EXPECT_FALSE (bar.isChanged());
    drag (probe().motionKnobs()[1]->slider, -44.0f);
    EXPECT_TRUE (bar.isChanged());
    desktop.names.push_back (juce::String ("  My Doubler "));
    menu ("Save As...");
    EXPECT_EQ (desktop.titles[0], "Save the setting as a preset: Vocal Doubler");
    EXPECT_EQ (presetFiles(), juce::StringArray ({"My Doubler.xml"}));
    EXPECT_EQ (bar.shownName(), "My Doubler");
    EXPECT_FALSE (bar.isChanged());
    const auto depthSaved = valueOf ("depth");

    // Save writes the change over it.
    set ("mix", 0.9f);
    editor->timerCallback();
    EXPECT_TRUE (bar.isChanged());
    menu ("Save");
    EXPECT_FALSE (bar.isChanged());
    ondrel::presets::UserPreset preset;
    ASSERT_TRUE (ondrel::presets::readPresetFile (presetFolder().getChildFile ("My Doubler.xml"), preset).wasOk());
    EXPECT_FLOAT_EQ (preset.values["mix"], 0.9f);
    EXPECT_FLOAT_EQ (preset.values["depth"], depthSaved);

    // Save As over an existing name asks first; No keeps the file as it was.
    set ("mix", 0.2f);
    desktop.names.push_back (juce::String ("My Doubler"));
    desktop.answers.push_back (false);
    menu ("Save As...");
    EXPECT_EQ (desktop.questions[0], "A preset called \"My Doubler\" exists. Replace it?");
    ASSERT_TRUE (ondrel::presets::readPresetFile (presetFolder().getChildFile ("My Doubler.xml"), preset).wasOk());
    EXPECT_FLOAT_EQ (preset.values["mix"], 0.9f);

    // Rename.
    desktop.names.push_back (juce::String ("Doubled"));
    menu ("Rename...");
    EXPECT_EQ (presetFiles(), juce::StringArray ({"Doubled.xml"}));
    EXPECT_EQ (bar.shownName(), "Doubled");

    // Load it back from the menu after another preset.
    menu ("Fast Warble");
    menu ("Doubled");
    EXPECT_FLOAT_EQ (valueOf ("mix"), 0.9f);
    EXPECT_FLOAT_EQ (valueOf ("depth"), depthSaved);

    // Delete asks; the setting stays and is nobody's any more.
    desktop.answers.push_back (true);
    menu ("Delete");
    EXPECT_EQ (desktop.questions[1], "Delete the preset \"Doubled\"?");
    EXPECT_TRUE (presetFiles().isEmpty());
    EXPECT_EQ (bar.shownName(), PresetBar::ownSettingText);
    EXPECT_FLOAT_EQ (valueOf ("mix"), 0.9f);

    // Open Folder makes the folder when it is missing and hands it to the desktop.
    presetFolder().deleteRecursively();
    menu ("Open Folder");
    ASSERT_EQ (desktop.opened.size(), 1u);
    EXPECT_EQ (desktop.opened[0], presetFolder());
    EXPECT_TRUE (presetFolder().isDirectory());
    EXPECT_TRUE (desktop.told.isEmpty()) << desktop.told.joinIntoString ("; ");
}

TEST_F (PresetBarFixture, UnsafeNamesAreRefusedWithAReasonAndWriteNothing)
{
    const juce::String names[] = {"../escape", "a/b", "..", "", "   ", "tab\there", "CON", "x."};
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        desktop.told.clear();
        desktop.names.push_back (name);
        menu ("Save As...");
        ASSERT_EQ (desktop.told.size(), 1);
        EXPECT_TRUE (desktop.told[0].startsWith ("A preset") || desktop.told[0].contains ("keep for themselves"))
            << desktop.told[0];
    }
    EXPECT_FALSE (presetFolder().exists());
    EXPECT_FALSE (presetFolder().getParentDirectory().getChildFile ("escape.xml").exists());
    EXPECT_EQ (bar.shownName(), "Default Settings");

    // Cancel writes nothing either.
    desktop.names.push_back (std::nullopt);
    menu ("Save As...");
    EXPECT_FALSE (presetFolder().exists());
}

// A factory preset answers to its name first (the menu, the render tool's --preset), so a
// preset of the user's under it is refused with the reason; one already on disk from an
// earlier version still loads.
TEST_F (PresetBarFixture, AFactoryPresetsNameIsRefusedForSaveAsAndRename)
{
    for (const juce::String name : {"Vocal Doubler", "vocal doubler", "FAST WARBLE"})
    {
        SCOPED_TRACE (name.toStdString());
        desktop.told.clear();
        desktop.names.push_back (name);
        menu ("Save As...");
        ASSERT_EQ (desktop.told.size(), 1);
        EXPECT_TRUE (desktop.told[0].contains ("factory preset")) << desktop.told[0];
        EXPECT_FALSE (desktop.told[0].containsChar ('\n'));
    }
    EXPECT_TRUE (presetFiles().isEmpty()) << presetFiles().joinIntoString (", ");

    desktop.names.push_back (juce::String ("Mine"));
    menu ("Save As...");
    ASSERT_EQ (presetFiles(), juce::StringArray ("Mine.xml"));
    desktop.told.clear();
    desktop.names.push_back (juce::String ("bloom pluck"));
    menu ("Rename...");
    ASSERT_EQ (desktop.told.size(), 1);
    EXPECT_TRUE (desktop.told[0].contains ("factory preset")) << desktop.told[0];
    EXPECT_EQ (presetFiles(), juce::StringArray ("Mine.xml"));
    EXPECT_EQ (bar.shownName(), "Mine");

    // Written by an earlier version under a factory name: listed, loaded, saved over.
    set ("depth", 0.9f);
    ASSERT_TRUE (presetFolder()
                     .getChildFile ("Subtle Widener.xml")
                     .replaceWithText (ondrel::presets::presetXml ("Subtle Widener", values())));
    set ("depth", 0.2f);
    openMenu();
    juce::PopupMenu::Item found;
    int count = 0;
    for (juce::PopupMenu::MenuItemIterator it (*desktop.menu, true); it.next();)
        if (it.getItem().text == "Subtle Widener")
        {
            ++count;
            found = it.getItem();
        }
    ASSERT_EQ (count, 2); // the factory preset and the file
    desktop.menu.reset();
    std::exchange (desktop.chosen, {}) (found.itemID);
    tick();
    EXPECT_FLOAT_EQ (valueOf ("depth"), 0.9f);
    set ("depth", 0.4f);
    tick();
    desktop.told.clear();
    menu ("Save");
    EXPECT_TRUE (desktop.told.isEmpty()) << desktop.told.joinIntoString (" | ");
    ondrel::presets::UserPreset read;
    ASSERT_TRUE (ondrel::presets::readPresetFile (presetFolder().getChildFile ("Subtle Widener.xml"), read).wasOk());
    EXPECT_FLOAT_EQ (read.values.at ("depth"), 0.4f);
}

TEST_F (PresetBarFixture, ADamagedFileChangesNothing)
{
    ondrel::presets::UserPresetStore store (presetFolder());
    ASSERT_TRUE (store.save ("Good", values()).wasOk());
    // Broken after the menu listed it: loading it tells why and changes nothing.
    openMenu();
    ASSERT_TRUE (presetFolder().getChildFile ("Good.xml").replaceWithText ("<OndrelChorusPreset><PARAM"));
    set ("mix", 0.8f);
    const auto before = values();
    desktop.choose ("Good");
    EXPECT_EQ (values(), before);
    ASSERT_EQ (desktop.told.size(), 1);
    EXPECT_EQ (desktop.told[0], "Cannot load \"Good\": Not well-formed XML.");
    EXPECT_FALSE (history.canUndo());
}

TEST_F (PresetBarFixture, AFolderWithoutWriteAccessRefusesSaveAsWithAReason)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root, where file permissions do not bind";
    ondrel::presets::UserPresetStore store (presetFolder());
    ASSERT_TRUE (store.save ("Good", values()).wasOk());
    ASSERT_TRUE (presetFolder().setReadOnly (true));
    desktop.told.clear();
    desktop.names.push_back (juce::String ("New"));
    menu ("Save As...");
    ASSERT_EQ (desktop.told.size(), 1);
    EXPECT_TRUE (desktop.told[0].startsWith ("Cannot write in")) << desktop.told[0];
    EXPECT_EQ (presetFiles(), juce::StringArray ({"Good.xml"}));
    presetFolder().setReadOnly (false);
}

TEST_F (PresetBarFixture, PreviousAndNextStepThroughFactoryThenUserPresets)
{
    ondrel::presets::UserPresetStore store (presetFolder());
    set ("depth", 0.123f);
    ASSERT_TRUE (store.save ("Zed", values()).wasOk());
    set ("depth", 0.5f);

    // A program the host chose shows by its name.
    processor.setCurrentProgram (4);
    editor->timerCallback();
    EXPECT_EQ (bar.shownName(), ondrel::presets::factoryPresets[4].name);
    processor.setCurrentProgram (0);
    editor->timerCallback();

    click (bar.nextButton);
    EXPECT_EQ (bar.shownName(), ondrel::presets::factoryPresets[1].name);
    click (bar.previousButton);
    click (bar.previousButton); // wraps round to the last: the user's own
    EXPECT_EQ (bar.shownName(), "Zed");
    EXPECT_FLOAT_EQ (valueOf ("depth"), 0.123f);
    click (bar.nextButton);
    EXPECT_EQ (bar.shownName(), "Default Settings");
}

TEST_F (PresetBarFixture, AReopenedWindowNamesThePresetItsValuesMatchOrSaysTheSettingIsItsOwn)
{
    ondrel::presets::UserPresetStore store (presetFolder());
    set ("depth", 0.31f);
    set ("split2", 1234.0f);
    ASSERT_TRUE (store.save ("Session Sound", values()).wasOk());

    // A project saved with those values and opened again: the state holds only values.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    editor.reset();
    OndrelChorusProcessor reopened;
    reopened.setStateInformation (state.getData(), (int)state.getSize());
    {
        OndrelChorusEditor window (reopened);
        EXPECT_EQ (OndrelChorusEditorProbe{window}.presetBar().shownName(), "Session Sound");
    }
    ondrel::test::setParam (reopened, "width", 0.33f);
    {
        OndrelChorusEditor window (reopened);
        EXPECT_EQ (OndrelChorusEditorProbe{window}.presetBar().shownName(), PresetBar::ownSettingText);
        EXPECT_FALSE (OndrelChorusEditorProbe{window}.presetBar().isChanged());
    }
    ondrel::test::setParam (reopened, "width", 0.8f);
    {
        OndrelChorusEditor window (reopened);
        EXPECT_EQ (OndrelChorusEditorProbe{window}.presetBar().shownName(), "Session Sound");
    }
}

TEST_F (PresetBarFixture, UndoAndRedoAcrossAKnobDragABandDragAResetASwitchAndAPresetLoad)
{
    auto& depth = probe().motionKnobs()[1]->slider;
    const auto start = values();

    // A knob drag: one step, however many moves it made.
    drag (depth, -55.0f);
    const auto afterKnob = values();
    EXPECT_NE (afterKnob, start);
    EXPECT_TRUE (history.canUndo());

    // A band drag in the display: MIDS up.
    auto& display = probe().bandDisplay();
    const ondrel::BandDisplayGeometry geo ((float)display.getWidth(), (float)display.getHeight());
    const auto midsX = 0.5f * (geo.xForHz (valueOf ("split2")) + geo.xForHz (valueOf ("split3")));
    set ("amtmids", 0.5f); // automation: no step
    const auto beforeBand = values();
    drag (display, -30.0f, juce::Point<float> (midsX, 100.0f));
    const auto afterBand = values();
    EXPECT_GT (valueOf ("amtmids"), 0.5f);

    // A double-click reset of the depth knob.
    depth.mouseDoubleClick (mouseEvent (depth, depth.getLocalBounds().getCentre().toFloat(),
                                        depth.getLocalBounds().getCentre().toFloat(), 2));
    EXPECT_FLOAT_EQ (valueOf ("depth"), 0.5f);
    const auto afterReset = values();

    // A switch.
    click (probe().bloomButton());
    EXPECT_EQ (valueOf ("bloomon"), 1.0f);
    const auto afterSwitch = values();

    // A preset load: every parameter it changes, one step.
    menu ("Fast Warble");
    const auto afterPreset = values();

    // Host automation in between is not a step.
    set ("output", -3.0f);
    const auto automated = values();

    // Ctrl+Z five times walks back through the five steps; automation of output stays
    // where the host put it, as no step touched it.
    key ('z', juce::ModifierKeys::commandModifier);
    auto expected = afterSwitch;
    expected["output"] = -3.0f;
    EXPECT_EQ (values(), expected);
    key ('z', juce::ModifierKeys::commandModifier);
    expected = afterReset;
    expected["output"] = -3.0f;
    EXPECT_EQ (values(), expected);
    click (bar.undoButton); // the button does the same
    expected = afterBand;
    expected["output"] = -3.0f;
    EXPECT_EQ (values(), expected);
    key ('z', juce::ModifierKeys::commandModifier);
    EXPECT_FLOAT_EQ (valueOf ("amtmids"), 0.5f); // back to where automation had put it
    key ('z', juce::ModifierKeys::commandModifier);
    expected = start;
    expected["output"] = -3.0f;
    expected["amtmids"] = 0.5f;
    EXPECT_EQ (values(), expected);
    EXPECT_FALSE (history.canUndo());
    editor->timerCallback();
    EXPECT_FALSE (bar.undoButton.isEnabled());
    EXPECT_TRUE (bar.redoButton.isEnabled());

    // Redo by Ctrl+Shift+Z, Ctrl+Y and the button, all the way to the preset.
    key ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (values()["depth"], afterKnob.at ("depth"));
    key ('y', juce::ModifierKeys::commandModifier);
    EXPECT_EQ (values()["amtmids"], afterBand.at ("amtmids"));
    click (bar.redoButton);
    key ('y', juce::ModifierKeys::commandModifier);
    key ('y', juce::ModifierKeys::commandModifier);
    EXPECT_EQ (values(), automated); // the host's output level included
    EXPECT_FALSE (history.canRedo());
    EXPECT_NE (afterPreset, automated);

    // A new change after an undo drops what could be redone.
    key ('z', juce::ModifierKeys::commandModifier);
    drag (depth, 20.0f);
    EXPECT_FALSE (history.canRedo());

    // Keys without Ctrl, or other letters, are left to the host.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', {}, 0)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('x', juce::ModifierKeys::commandModifier, 0)));
}

// The name says which preset holds the values after anything else replaced them: the host's
// program menu, a restored project (a host's, or the Standalone's load, which restores the
// same way), undo and redo. What the host replaced is the host's to undo: Undo in the
// window never steps back past it.
TEST_F (PresetBarFixture, TheNameFollowsEveryReplacedSettingAndAHostsReplacementEndsTheUndoSteps)
{
    auto& depth = probe().motionKnobs()[1]->slider;
    const auto programOf = [] (const juce::String& name)
    {
        for (size_t i = 0; i < ondrel::presets::factoryPresets.size(); ++i)
            if (name == ondrel::presets::factoryPresets[i].name)
                return (int)i;
        return -1;
    };
    const auto stateWith = [] (std::function<void (OndrelChorusProcessor&)> setUp)
    {
        OndrelChorusProcessor other;
        setUp (other);
        juce::MemoryBlock block;
        other.getStateInformation (block);
        return block;
    };
    ondrel::presets::UserPresetStore store (presetFolder());
    ondrel::presets::Values session;
    {
        OndrelChorusProcessor other;
        ondrel::test::setParam (other, "depth", 0.31f);
        ondrel::test::setParam (other, "split2", 1234.0f);
        session = ondrel::presets::currentValues (other.apvts);
    }
    ASSERT_TRUE (store.save ("Session Sound", session).wasOk());

    // Chosen in the window, a preset stays one step.
    menu ("Vocal Doubler");
    EXPECT_EQ (bar.shownName(), "Vocal Doubler");
    EXPECT_TRUE (history.canUndo());

    struct Case
    {
        const char* what;
        std::function<void()> replace;
        juce::String name;
    };
    const std::vector<Case> cases{
        {"the host's program menu", [&] { processor.setCurrentProgram (programOf ("Airy Shimmer")); }, "Airy Shimmer"},
        // The program already current, chosen again after a change: its values come back.
        {"the same program again", [&] { processor.setCurrentProgram (programOf ("Airy Shimmer")); }, "Airy Shimmer"},
        {"a restore of values no preset holds",
         [&]
         {
             const auto block =
                 stateWith ([] (OndrelChorusProcessor& p) { ondrel::test::setParam (p, "width", 0.33f); });
             processor.setStateInformation (block.getData(), (int)block.getSize());
         },
         PresetBar::ownSettingText},
        {"a restore of a user preset's values",
         [&]
         {
             const auto block =
                 stateWith ([&] (OndrelChorusProcessor& p) { ondrel::presets::applyValues (p.apvts, session); });
             ASSERT_TRUE (processor.restoreState (block.getData(), (int)block.getSize()));
         },
         "Session Sound"},
        {"a restore of a factory preset's values",
         [&]
         {
             const auto block =
                 stateWith ([&] (OndrelChorusProcessor& p) { p.setCurrentProgram (programOf ("Fast Warble")); });
             processor.setStateInformation (block.getData(), (int)block.getSize());
         },
         "Fast Warble"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        drag (depth, -40.0f); // a step of the window's first
        ASSERT_TRUE (history.canUndo());
        c.replace();
        tick();
        EXPECT_EQ (bar.shownName(), c.name);
        EXPECT_FALSE (bar.isChanged());
        EXPECT_FALSE (history.canUndo());
        EXPECT_FALSE (history.canRedo());
        EXPECT_FALSE (bar.undoButton.isEnabled());
    }

    // A block that is no state changes nothing, and the steps stay.
    drag (depth, -40.0f);
    const auto before = values();
    const char junk[] = "not a state";
    processor.setStateInformation (junk, (int)sizeof (junk));
    tick();
    EXPECT_EQ (values(), before);
    EXPECT_EQ (bar.shownName(), "Fast Warble");
    EXPECT_TRUE (bar.isChanged());
    EXPECT_TRUE (history.canUndo());
}

// Undo and redo bring back the name the values had: the preset they were loaded as (with
// the mark when they had moved from it), or the preset that holds them.
TEST_F (PresetBarFixture, UndoAndRedoOfPresetLoadsBringBackTheirNames)
{
    auto& depth = probe().motionKnobs()[1]->slider;
    menu ("Vocal Doubler");
    drag (depth, -40.0f);
    menu ("Fast Warble");
    menu ("Bloom Pluck");

    struct Step
    {
        bool undo;
        juce::String name;
        bool changed;
    };
    const Step steps[] = {
        {true, "Fast Warble", false},      {true, "Vocal Doubler", true},   {true, "Vocal Doubler", false},
        {true, "Default Settings", false}, {false, "Vocal Doubler", false}, {false, "Vocal Doubler", true},
        {false, "Fast Warble", false},     {false, "Bloom Pluck", false},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE ((step.undo ? "undo to " : "redo to ") + step.name.toStdString());
        key (step.undo ? 'z' : 'y', juce::ModifierKeys::commandModifier);
        tick();
        EXPECT_EQ (bar.shownName(), step.name);
        EXPECT_EQ (bar.isChanged(), step.changed);
    }

    // The values a step brings back may be another preset's than the one they were loaded
    // as: the one that holds them is named.
    ondrel::presets::UserPresetStore store (presetFolder());
    menu ("Fast Warble");
    drag (depth, 30.0f);
    ASSERT_TRUE (store.save ("Warble Deep", values()).wasOk());
    key ('z', juce::ModifierKeys::commandModifier);
    key ('y', juce::ModifierKeys::commandModifier);
    tick();
    EXPECT_EQ (bar.shownName(), "Warble Deep");
    EXPECT_FALSE (bar.isChanged());
}

TEST_F (PresetBarFixture, ABComparesTwoSettingsAndCopiesTheCurrentOneOver)
{
    // Both sides start as the setting the window opened with; a preset loads into A only.
    const auto opened = values();
    menu ("Vocal Doubler");
    const auto a = values();
    click (bar.bButton);
    EXPECT_EQ (bar.activeSlot(), 1);
    EXPECT_EQ (values(), opened);
    EXPECT_EQ (bar.shownName(), "Default Settings");

    // Change B.
    set ("mix", 0.95f); // even a host's change counts: it is the setting B holds now
    drag (probe().motionKnobs()[0]->slider, -30.0f);
    const auto b = values();
    EXPECT_NE (b, a);
    editor->timerCallback();
    EXPECT_TRUE (bar.isChanged());

    // Back and forth; the saved state is always the active side's values.
    click (bar.aButton);
    EXPECT_EQ (values(), a);
    EXPECT_EQ (bar.activeSlot(), 0);
    EXPECT_TRUE (bar.aButton.getToggleState());
    EXPECT_EQ (bar.shownName(), "Vocal Doubler");
    EXPECT_FALSE (bar.isChanged());
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    OndrelChorusProcessor restored;
    restored.setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_EQ (ondrel::presets::currentValues (restored.apvts), a);

    click (bar.bButton);
    EXPECT_EQ (values(), b);
    editor->timerCallback();
    EXPECT_TRUE (bar.isChanged());
    // The switch is a step of its own, and undoing it switches back: the side left keeps
    // its setting, and each side its name.
    click (bar.undoButton);
    EXPECT_EQ (values(), a);
    EXPECT_EQ (bar.activeSlot(), 0);
    EXPECT_EQ (bar.shownName(), "Vocal Doubler");
    click (bar.bButton);
    EXPECT_EQ (values(), b);
    click (bar.undoButton);
    click (bar.redoButton);
    EXPECT_EQ (values(), b);
    EXPECT_EQ (bar.activeSlot(), 1);
    EXPECT_TRUE (bar.bButton.getToggleState());

    // Copy B over A: both sides hold B's setting.
    EXPECT_EQ (bar.copyButton.getButtonText(), "B > A");
    click (bar.copyButton);
    click (bar.aButton);
    EXPECT_EQ (values(), b);
    EXPECT_EQ (bar.copyButton.getButtonText(), "A > B");
}

/** A host that offers its own menu for a parameter (as VST3 hosts do). */
struct FakeHostContext : public juce::AudioProcessorEditorHostContext
{
    struct Menu : public juce::HostProvidedContextMenu
    {
        FakeHostContext& host;
        const juce::AudioProcessorParameter* parameter;
        Menu (FakeHostContext& h, const juce::AudioProcessorParameter* p) : host (h), parameter (p) {}
        juce::PopupMenu getEquivalentPopupMenu() const override { return {}; }
        void showNativeMenu (juce::Point<int> pos) const override { host.shown.push_back ({parameter, pos}); }
    };
    mutable std::vector<std::pair<const juce::AudioProcessorParameter*, juce::Point<int>>> shown;

    std::unique_ptr<juce::HostProvidedContextMenu>
    getContextMenuForParameter (const juce::AudioProcessorParameter* p) const override
    {
        return std::make_unique<Menu> (const_cast<FakeHostContext&> (*this), p);
    }
};

// A preset chosen from the menu, then a click on a value text to type one: the keys the
// window gets go into the field, whichever component the desktop left the focus with, and
// Return sets the value instead of opening the menu again. At two window sizes.
TEST_F (PresetBarFixture, TypingAValueWorksRightAfterChoosingAPreset)
{
    for (const float scale : {1.0f, 1.32f})
    {
        SCOPED_TRACE (scale);
        editor->setSize (juce::roundToInt (OndrelChorusEditor::windowWidth * scale),
                         juce::roundToInt (OndrelChorusEditor::windowHeight * scale));
        ASSERT_NEAR (editor->getContentScale(), scale, 0.005f);

        // The menu opened by a click on the name, as the mouse gives it.
        auto& name = bar.nameButton;
        const auto centre = name.getLocalBounds().getCentre().toFloat();
        static_cast<juce::Component&> (name).mouseDown (mouseEvent (name, centre, centre));
        static_cast<juce::Component&> (name).mouseUp (mouseEvent (name, centre, centre));
        pumpMessages();
        ASSERT_TRUE (desktop.menu.has_value());
        desktop.choose ("Vocal Doubler");
        tick();
        ASSERT_EQ (bar.shownName(), "Vocal Doubler");
        // The click left no bar button holding the keys.
        for (auto* b : bar.getChildren())
            EXPECT_FALSE (b->getWantsKeyboardFocus() || b->getMouseClickGrabsKeyboardFocus())
                << b->getName() << " " << b->getTitle();

        auto& depth = *probe().motionKnobs()[1];
        const juce::Point<float> inText ((float)depth.getWidth() * 0.5f, (float)depth.getHeight() - 6.0f);
        depth.mouseDown (mouseEvent (depth, inText, inText));
        depth.mouseUp (mouseEvent (depth, inText, inText));
        ASSERT_TRUE (depth.isTypingValue());
        auto& field = depth.getValueField();
        EXPECT_EQ (field.getHighlightedText(), field.getText()); // all of it, ready to be typed over

        // The keys as the window receives them.
        for (const auto c : juce::String ("65%"))
            EXPECT_TRUE (editor->keyPressed (juce::KeyPress (c, {}, c)));
        EXPECT_EQ (field.getText(), "65%");
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        pumpMessages();
        EXPECT_FALSE (depth.isTypingValue());
        EXPECT_FALSE (desktop.menu.has_value()) << "Return opened the preset menu";
        EXPECT_FLOAT_EQ (valueOf ("depth"), 0.65f);
        EXPECT_TRUE (bar.isChanged() || bar.shownName() != "Vocal Doubler");
    }
}

TEST_F (PresetBarFixture, TypingAValueTheArrowKeysAndTheRightClickMenu)
{
    auto& depth = *probe().motionKnobs()[1];
    auto& rate = *probe().motionKnobs()[0];
    auto& output = *probe().motionKnobs()[7];
    const auto inValueText = [] (Knob& k)
    { return juce::Point<float> ((float)k.getWidth() * 0.5f, (float)k.getHeight() - 6.0f); };
    const auto type = [&] (Knob& k, const juce::String& text, int endKey)
    {
        k.mouseDown (mouseEvent (k, inValueText (k), inValueText (k)));
        EXPECT_TRUE (k.isTypingValue());
        auto& field = k.getValueField();
        EXPECT_EQ (field.getText(), k.getParameter()->getCurrentValueAsText());
        field.setText (text);
        field.keyPressed (juce::KeyPress (endKey));
        pumpMessages(); // the field hands Enter and Escape on as messages
        EXPECT_FALSE (k.isTypingValue());
    };

    // Each read by its parameter's own parser, as a host's text field reads it.
    type (depth, "72 %", juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ (valueOf ("depth"), 0.72f);
    type (rate, "2 Hz", juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ (valueOf ("rate"), 2.0f);
    type (output, "-6 dB", juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ (valueOf ("output"), -6.0f);
    // Escape leaves the value as it was; so does an empty field.
    type (depth, "10%", juce::KeyPress::escapeKey);
    type (depth, "  ", juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ (valueOf ("depth"), 0.72f);
    // Text that names no value changes nothing and is no step (the undo below would meet it).
    type (depth, "nan", juce::KeyPress::returnKey);
    type (output, "-inf dB", juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ (valueOf ("depth"), 0.72f);
    EXPECT_FLOAT_EQ (valueOf ("output"), -6.0f);
    // A click on the dial itself opens no field.
    depth.mouseDown (mouseEvent (depth, depth.slider.getBounds().getCentre().toFloat(),
                                 depth.slider.getBounds().getCentre().toFloat()));
    EXPECT_FALSE (depth.isTypingValue());
    // Each typed value is one step.
    click (bar.undoButton);
    EXPECT_FLOAT_EQ (valueOf ("output"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf ("rate"), 2.0f);
    click (bar.redoButton);

    // Arrows nudge by a hundredth of the travel, a thousandth with Shift; a list of choices
    // by one choice.
    const auto press = [] (Knob& k, int code, juce::ModifierKeys mods = {})
    { return k.keyPressed (juce::KeyPress (code, mods, 0), &k.slider); };
    auto& p = param ("depth");
    const auto at = p.getValue();
    EXPECT_TRUE (press (depth, juce::KeyPress::upKey));
    EXPECT_NEAR (p.getValue(), at + 0.01f, 1e-6f);
    EXPECT_TRUE (press (depth, juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR (p.getValue(), at + 0.009f, 1e-6f);
    EXPECT_TRUE (press (depth, juce::KeyPress::downKey));
    EXPECT_TRUE (press (depth, juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR (p.getValue(), at, 1e-6f);
    EXPECT_FALSE (press (depth, 'a'));
    EXPECT_FALSE (press (depth, 'z', juce::ModifierKeys::commandModifier)); // undo is the window's
    auto& note = probe().syncNoteKnob();
    set ("syncnote", 3.0f);
    press (note, juce::KeyPress::upKey);
    EXPECT_EQ (valueOf ("syncnote"), 4.0f);
    press (note, juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier);
    press (note, juce::KeyPress::downKey);
    EXPECT_EQ (valueOf ("syncnote"), 2.0f);
    set ("depth", 1.0f);
    press (depth, juce::KeyPress::upKey); // stays at the end of its travel
    EXPECT_EQ (valueOf ("depth"), 1.0f);

    // Right-click with no host menu: ours.
    std::optional<juce::PopupMenu> shown;
    std::function<void (int)> chosen;
    depth.showMenu = [&] (const juce::PopupMenu& m, std::function<void (int)> c)
    {
        shown = m;
        chosen = std::move (c);
    };
    const auto rightClick = [&] (Knob& k)
    {
        const auto c = k.slider.getLocalBounds().getCentre().toFloat();
        k.slider.mouseDown (mouseEvent (k.slider, c, c, 1, juce::ModifierKeys::rightButtonModifier));
        k.slider.mouseUp (mouseEvent (k.slider, c, c, 1, juce::ModifierKeys::rightButtonModifier));
    };
    rightClick (depth);
    ASSERT_TRUE (shown.has_value());
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (*shown); it.next();)
        items.add (it.getItem().text);
    EXPECT_EQ (items, juce::StringArray ({"Type a value...", "Back to default (50%)"}));
    EXPECT_EQ (valueOf ("depth"), 1.0f); // the right button does not turn the dial
    chosen (Knob::defaultValueID);
    EXPECT_FLOAT_EQ (valueOf ("depth"), 0.5f);
    key ('z', juce::ModifierKeys::commandModifier);
    EXPECT_EQ (valueOf ("depth"), 1.0f);
    shown.reset();
    rightClick (depth);
    chosen (Knob::typeValueID);
    EXPECT_TRUE (depth.isTypingValue());
    depth.closeValueField();

    // A host that offers a menu for the parameter shows its own, by the dial.
    FakeHostContext host;
    editor->setHostContext (&host);
    shown.reset();
    rightClick (depth);
    EXPECT_FALSE (shown.has_value());
    ASSERT_EQ (host.shown.size(), 1u);
    EXPECT_EQ (host.shown[0].first, &param ("depth"));
    EXPECT_EQ (host.shown[0].second, editor->getLocalPoint (&depth, depth.slider.getBounds().getCentre()));
    editor->setHostContext (nullptr);
}

//==============================================================================
TEST_F (EditorFixture, Pictures)
{
    const auto folder = juce::File (ONDREL_TEST_OUTPUT);
    ASSERT_TRUE (folder.createDirectory());

    const auto save = [&folder] (const juce::Image& image, const char* name)
    {
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        std::cout << "[ picture ] " << file.getFullPathName() << "\n";
    };

    // Defaults, with a little movement so the waves and the lamp are not at rest.
    processor.lfoPhase = 0.25f;
    processor.chorusLevel = 0.4f;
    for (int i = 0; i < 12; ++i)
        tick();
    auto image = snapshot();
    EXPECT_EQ (image.getWidth(), width);
    EXPECT_EQ (image.getHeight(), height);
    save (image, "editor-defaults.png");

    // Bloom on, a changed split and Bloom holding the bands back to different degrees.
    set (ParamIDs::bloomOn, 1.0f);
    set (ParamIDs::split[1], 1500.0f);
    set (ParamIDs::split[0], 120.0f);
    set (ParamIDs::mix, 0.8f);
    processor.chorusLevel = 0.8f;
    const float levels[] = {0.9f, 0.7f, 0.45f, 0.2f};
    for (size_t b = 0; b < 4; ++b)
        processor.bloomLevel[b] = levels[b];
    for (int i = 0; i < 12; ++i)
        tick();
    save (snapshot(), "editor-bloom-on.png");

    // A changed setting (the mark after the name), typing a value into the depth knob, at
    // 150 %.
    editor->setSize (1494, 855);
    auto& depth = *probe().motionKnobs()[1];
    depth.showValueField();
    depth.getValueField().setText ("72 %");
    tick();
    image = snapshot();
    EXPECT_EQ (image.getWidth(), 1494);
    save (image, "editor-typing-150.png");
    depth.closeValueField();
}
} // namespace
