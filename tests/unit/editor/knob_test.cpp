// SPDX-License-Identifier: GPL-3.0-or-later
// The labelled knob: slider set-up, layout, the two text lines, how it follows its
// parameter. Ends with the gallery picture of the editor's controls for a look by eye.

#include "corvel/Look.h"
#include "editor/Knob.h"
#include "editor/OndrelColours.h"
#include "editor/OndrelLookAndFeel.h"
#include "processor/OndrelChorusProcessor.h"
#include "support/Mouse.h"
#include "support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <memory>
#include <vector>

namespace look = corvel::look;
using ondrel::test::Recording;
using ondrel::test::RecordingGraphics;

namespace
{
constexpr juce::uint32 motionAccent = 0xff9cc0e0;
constexpr juce::uint32 bloomAccent = 0xffb7d5ea;

struct KnobFixture : public testing::Test
{
    OndrelChorusProcessor processor;

    juce::RangedAudioParameter& param (const char* id) { return *processor.apvts.getParameter (id); }

    void setFromHost (const char* id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float valueOf (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }
};

/** The two lines a knob paints, split by baseline: name above the dial, value below. */
struct PaintedKnob
{
    std::vector<Recording::Glyph> name, value;
};

PaintedKnob paintKnob (Knob& knob)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, knob.getWidth()), juce::jmax (1, knob.getHeight()), true);
    RecordingGraphics context (image);
    {
        juce::Graphics g (context);
        knob.paint (g);
    }
    PaintedKnob painted;
    const auto centreY = knob.slider.getBounds().toFloat().getCentreY();
    for (const auto& glyph : context.recording.glyphs)
        (glyph.position.y < centreY ? painted.name : painted.value).push_back (glyph);
    return painted;
}

std::vector<int> glyphNumbers (const juce::String& text, const juce::Font& font)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);
    std::vector<int> numbers;
    for (int i = 0; i < glyphs.size(); ++i)
        if (!juce::CharacterFunctions::isWhitespace (text[i]))
            numbers.push_back (glyphs[i]);
    return numbers;
}

std::vector<int> glyphNumbers (const std::vector<Recording::Glyph>& drawn)
{
    std::vector<int> numbers;
    for (const auto& g : drawn)
        numbers.push_back (g.number);
    return numbers;
}

/** The value line as text: the glyphs drawn must be those of `expected` in the value font. */
void expectValueText (Knob& knob, const juce::String& expected)
{
    const auto painted = paintKnob (knob);
    ASSERT_FALSE (painted.value.empty());
    EXPECT_EQ (glyphNumbers (painted.value), glyphNumbers (expected, painted.value.front().font))
        << "expected " << expected;
}

juce::MouseEvent clickOn (juce::Component& c, juce::ModifierKeys mods, int clicks)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    return ondrel::test::mouseEvent (c, centre, centre, clicks, mods);
}
} // namespace

TEST_F (KnobFixture, SliderIsARotaryDialWithoutTextBoxOrPopups)
{
    Knob knob (processor.apvts, "depth", "Depth", false, juce::Colour (motionAccent));
    auto& s = knob.slider;

    // The dial, and the field for typing a value, hidden until the value text is clicked.
    EXPECT_EQ (knob.getNumChildComponents(), 2);
    EXPECT_EQ (knob.getChildComponent (0), &s);
    EXPECT_EQ (knob.getChildComponent (1), &knob.getValueField());
    EXPECT_FALSE (knob.getValueField().isVisible());
    EXPECT_TRUE (s.isVisible());
    EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox);
    const auto rotary = s.getRotaryParameters();
    EXPECT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi * 1.2f);
    EXPECT_EQ (rotary.endAngleRadians, juce::MathConstants<float>::pi * 2.8f);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (s.getMouseDragSensitivity(), 220);
    EXPECT_FALSE (s.getVelocityBasedMode());
    EXPECT_TRUE (s.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (s.getDoubleClickReturnValue(), 0.5);

    // The attachment gives the dial the parameter's range and current value.
    EXPECT_DOUBLE_EQ (s.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (s.getMaximum(), 1.0);
    EXPECT_DOUBLE_EQ (s.getValue(), 0.5);

    // No value pop-up while dragging.
    s.setBounds (0, 0, 46, 46);
    s.mouseDown (clickOn (s, juce::ModifierKeys::leftButtonModifier, 1));
    EXPECT_EQ (s.getCurrentPopupDisplay(), nullptr);
    s.mouseUp (clickOn (s, juce::ModifierKeys::leftButtonModifier, 1));
}

TEST_F (KnobFixture, LayoutCentresTheDialSquareBetweenTheTextBands)
{
    struct Case
    {
        bool large;
        float radius; // 0 = the class's own
        int w, h;
        juce::Rectangle<int> slider;
    };
    const std::array<Case, 7> cases{{
        {false, 0.0f, 92, 94, {23, 24, 46, 46}},   // a MOTION knob in the editor
        {true, 0.0f, 89, 160, {8, 44, 74, 74}},    // a band knob
        {true, 20.0f, 88, 112, {14, 27, 60, 60}},  // the Bloom knob: large bands, 60 px dial
        {false, 0.0f, 46, 31, {0, -7, 46, 46}},    // exactly the text bands tall: square on the gap
        {false, 0.0f, 10, 10, {-18, -13, 46, 46}}, // below the name band: centred on the bottom edge
        {true, 0.0f, 89, 0, {8, -37, 74, 74}},
        {false, 30.0f, 100, 200, {6, 56, 88, 88}}, // ceil (42.6) = 43; y = 56.5 rounds to even
    }};
    for (const auto& c : cases)
    {
        Knob knob (processor.apvts, "rate", "Rate", c.large, juce::Colour (motionAccent));
        EXPECT_EQ (knob.radius, c.large ? 25.0f : 15.0f);
        if (c.radius > 0.0f)
            knob.radius = c.radius;
        knob.setSize (c.w, c.h);
        knob.resized(); // setSize only calls it on a change of size
        EXPECT_EQ (knob.slider.getBounds(), c.slider) << c.w << " x " << c.h << " large " << c.large;
    }
}

TEST_F (KnobFixture, TextSizesFollowTheRadius)
{
    struct Case
    {
        float radius;
        float base;
    };
    const std::array<Case, 7> cases{{
        {15.0f, 8.2f},
        {19.99f, 8.2f},
        {20.0f, 9.5f},
        {25.0f, 9.5f},
        {39.99f, 9.5f},
        {40.0f, 11.0f},
        {60.0f, 11.0f},
    }};
    Knob knob (processor.apvts, "depth", "Depth", true, juce::Colour (bloomAccent));
    knob.setSize (200, 260);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.radius);
        knob.radius = c.radius;
        knob.resized();
        const auto painted = paintKnob (knob);
        ASSERT_EQ (painted.name.size(), 5u);
        ASSERT_EQ (painted.value.size(), 3u); // "50%"
        const auto centre = knob.slider.getBounds().toFloat().getCentre();

        for (const auto& g : painted.name)
        {
            EXPECT_NEAR (g.font.getHeightInPoints(), c.base * 1.14f, 1.0e-4f);
            EXPECT_EQ (g.font.getTypefacePtr(), look::face (look::Weight::medium));
            EXPECT_NEAR (g.font.getExtraKerningFactor() * g.font.getHeight(), c.base * 1.14f * 0.056f, 1.0e-4f);
            EXPECT_FLOAT_EQ (g.position.y, centre.y - 1.42f * c.radius - 8.0f);
        }
        for (const auto& g : painted.value)
        {
            EXPECT_NEAR (g.font.getHeightInPoints(), c.base * 1.12f, 1.0e-4f);
            EXPECT_EQ (g.font.getTypefacePtr(), look::face (look::Weight::regular));
            EXPECT_EQ (g.font.getExtraKerningFactor(), 0.0f);
            EXPECT_FLOAT_EQ (g.position.y, centre.y + 1.42f * c.radius + 15.0f);
            EXPECT_EQ (g.colour.getARGB(), 0xe0eee7e3u);
        }

        // Both lines centred on the dial: the name measured without its trailing letter space.
        const auto nameFont = painted.name.front().font;
        const auto nameWidth = nameFont.getStringWidthFloat ("DEPTH") - c.base * 1.14f * 0.056f;
        EXPECT_NEAR (painted.name.front().position.x, centre.x - 0.5f * nameWidth, 1.0e-3f);
        const auto valueWidth = painted.value.front().font.getStringWidthFloat ("50%");
        EXPECT_NEAR (painted.value.front().position.x, centre.x - 0.5f * valueWidth, 1.0e-3f);
    }
}

TEST_F (KnobFixture, NameInCapitalsAndItsColourFollowsTheAccent)
{
    struct Case
    {
        const char* name;
        juce::uint32 accent;
        juce::uint32 nameColour;
    };
    const std::array<Case, 6> cases{{
        {"Rate", motionAccent, 0xffeee7e3},
        {"Amount", bloomAccent, 0xffeee7e3},
        {"LOW", OndrelColours::band[0], OndrelColours::band[0]},
        {"air", OndrelColours::band[3], OndrelColours::band[3]},
        {"mIdS", 0xff7cc6cf, 0xff7cc6cf},
        {"Rate", 0x809cc0e0, 0x809cc0e0}, // only the exact neutral accents are replaced
    }};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Knob knob (processor.apvts, "amtmids", c.name, true, juce::Colour (c.accent));
        knob.setSize (89, 160);
        knob.resized();
        const auto painted = paintKnob (knob);
        ASSERT_FALSE (painted.name.empty());
        EXPECT_EQ (glyphNumbers (painted.name),
                   glyphNumbers (juce::String (c.name).toUpperCase(), painted.name.front().font));
        for (const auto& g : painted.name)
            EXPECT_EQ (g.colour.getARGB(), c.nameColour);

        // The dial always gets the accent itself, as a non-negative 64-bit integer.
        const auto stored = knob.slider.getProperties()["accent"];
        EXPECT_TRUE (stored.isInt64());
        EXPECT_EQ ((juce::int64)stored, (juce::int64)c.accent);
    }

    Knob rate (processor.apvts, "rate", "Rate", false, juce::Colour (motionAccent));
    EXPECT_EQ ((juce::int64)rate.slider.getProperties()["accent"], 4288463072);
}

TEST_F (KnobFixture, ValueTextIsTheParametersOwnAndFollowsEveryChange)
{
    Knob depth (processor.apvts, "depth", "Depth", false, juce::Colour (motionAccent));
    Knob rate (processor.apvts, "rate", "Rate", false, juce::Colour (motionAccent));
    Knob output (processor.apvts, "output", "Output", false, juce::Colour (motionAccent));
    for (auto* k : {&depth, &rate, &output})
    {
        k->setSize (92, 94);
        k->resized();
    }
    expectValueText (depth, "50%");
    expectValueText (rate, "0.50 Hz");
    expectValueText (output, param ("output").getText (param ("output").getValue(), 32));

    // From the host (automation, a loaded state): the dial turns and the text follows at once.
    setFromHost ("depth", 0.25f);
    EXPECT_DOUBLE_EQ (depth.slider.getValue(), 0.25);
    expectValueText (depth, "25%");
    setFromHost ("rate", 2.0f);
    expectValueText (rate, param ("rate").getText (param ("rate").getValue(), 32));
    EXPECT_NE (param ("rate").getText (param ("rate").getValue(), 32), "0.50 Hz");

    // From the dial: the parameter follows, and so does the text.
    depth.slider.setValue (0.8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (valueOf ("depth"), 0.8f);
    expectValueText (depth, "80%");
}

TEST_F (KnobFixture, DoubleClickOrAltClickReturnsToTheDefault)
{
    Knob knob (processor.apvts, "rate", "Rate", false, juce::Colour (motionAccent));
    knob.setSize (92, 94);
    knob.resized();
    const auto defaultRate = param ("rate").convertFrom0to1 (param ("rate").getDefaultValue());

    setFromHost ("rate", 3.0f);
    knob.slider.mouseDoubleClick (clickOn (knob.slider, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (valueOf ("rate"), defaultRate);
    expectValueText (knob, "0.50 Hz");

    setFromHost ("rate", 3.0f);
    knob.slider.mouseDown (clickOn (
        knob.slider, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier), 1));
    knob.slider.mouseUp (clickOn (knob.slider, juce::ModifierKeys::altModifier, 1));
    EXPECT_FLOAT_EQ (valueOf ("rate"), defaultRate);
    expectValueText (knob, "0.50 Hz");

    // A plain click does not reset.
    setFromHost ("rate", 3.0f);
    knob.slider.mouseDown (clickOn (knob.slider, juce::ModifierKeys::leftButtonModifier, 1));
    knob.slider.mouseUp (clickOn (knob.slider, juce::ModifierKeys::leftButtonModifier, 1));
    EXPECT_NEAR (valueOf ("rate"), 3.0f, 1.0e-3f);
}

TEST_F (KnobFixture, AParameterOutlivesItsKnob)
{
    {
        Knob knob (processor.apvts, "amtlow", "LOW", true, juce::Colour (OndrelColours::band[0]));
        setFromHost ("amtlow", 0.3f);
    }
    // The attachment went with the knob: nothing is left listening.
    setFromHost ("amtlow", 0.6f);
    EXPECT_FLOAT_EQ (valueOf ("amtlow"), 0.6f);
}

// ---------------------------------------------------------------------------------------
// Gallery: every control class drawn together, written as a PNG for a look by eye.

namespace
{
class Gallery : public juce::Component
{
public:
    explicit Gallery (juce::AudioProcessorValueTreeState& state)
    {
        setLookAndFeel (&lookAndFeel);

        // Regular MOTION knobs at several values.
        const std::array<std::pair<const char*, const char*>, 4> motion{
            {{"rate", "Rate"}, {"depth", "Depth"}, {"mix", "Mix"}, {"output", "Output"}}};
        for (const auto& [id, name] : motion)
            knobs.push_back (std::make_unique<Knob> (state, id, name, false, juce::Colour (motionAccent)));

        // The four large band knobs in their colours, and the Bloom knob with its 20 px dial.
        const std::array<const char*, 4> bandNames{"LOW", "BODY", "MIDS", "AIR"};
        for (size_t b = 0; b < 4; ++b)
            knobs.push_back (std::make_unique<Knob> (state, ParamIDs::amount[b], bandNames[b], true,
                                                     juce::Colour (OndrelColours::band[b])));
        knobs.push_back (std::make_unique<Knob> (state, "bloom", "Amount", true, juce::Colour (bloomAccent)));

        for (auto& k : knobs)
            addAndMakeVisible (*k);

        for (auto* b : {&off, &on, &hovered, &noLamp})
        {
            b->setButtonText ("On");
            addAndMakeVisible (*b);
        }
        on.setToggleState (true, juce::dontSendNotification);
        hovered.setState (juce::Button::buttonOver);
        noLamp.setButtonText ("Bypass");
        noLamp.getProperties().set ("noLamp", true);
        noLamp.setToggleState (true, juce::dontSendNotification);

        setSize (820, 560);
    }

    ~Gallery() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        for (size_t i = 0; i < 4; ++i)
            knobs[i]->setBounds (32 + (int)i * 92, 48, 92, 94);
        for (size_t i = 0; i < 4; ++i)
            knobs[4 + i]->setBounds (32 + (int)i * 89, 196, 89, 160);
        knobs[8]->setBounds (420, 196, 88, 112);
        knobs[8]->radius = 20.0f;
        knobs[8]->resized();

        off.setBounds (420, 48, 68, 20);
        on.setBounds (500, 48, 68, 20);
        hovered.setBounds (420, 80, 68, 20);
        noLamp.setBounds (500, 80, 68, 20);
    }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff222834), 0.0f, juce::Colour (0xff0f1118),
                                                           (float)getHeight()));
        g.fillAll();
        const look::Theme theme;
        look::drawPanel (g, {20.0f, 20.0f, 390.0f, 140.0f}, theme, "MOTION");
        look::drawPanel (g, {20.0f, 170.0f, 380.0f, 200.0f}, theme, "BAND AMOUNT");
        look::drawPanel (g, {410.0f, 170.0f, 110.0f, 200.0f}, theme, "BLOOM");
        look::drawPanel (g, {600.0f, 20.0f, 150.0f, 60.0f}, theme, {});

        g.setColour (look::quorrelTeal);
        look::drawTextAt (g, "ONDREL", look::font (34.0f, look::Weight::extraLight, 0.42f), 550.0f, 240.0f,
                          juce::Justification::left);
        // A right-anchored line ending on a 1 px marker.
        g.setColour (juce::Colour (0xffa0959f));
        look::drawTextAt (g, "right-anchored at 790", look::font (8.5f, look::Weight::regular, 0.02f), 790.0f, 270.0f,
                          juce::Justification::right);
        g.fillRect (790.0f, 260.0f, 1.0f, 14.0f);
    }

    OndrelLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<Knob>> knobs;
    juce::TextButton off, on, hovered, noLamp;
};
} // namespace

TEST_F (KnobFixture, GalleryPicture)
{
    // Values across the travel: near zero (no arc), a sliver, mid, full.
    setFromHost ("rate", 0.05f);
    setFromHost ("depth", 0.5f);
    setFromHost ("mix", 1.0f);
    setFromHost ("output", -23.9f);
    setFromHost ("amtlow", 0.0f);
    setFromHost ("amtbody", 0.006f);
    setFromHost ("amtmids", 0.6f);
    setFromHost ("amtair", 1.0f);
    setFromHost ("bloom", 0.35f);

    Gallery gallery (processor.apvts);
    const auto scale = 2.0f;
    auto image = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, scale);

    // A tooltip, drawn by the look and feel into the spot the tooltip window would take for a
    // pointer in the lower right (it opens up and to the left).
    const juce::String tip ("How much the chorus breathes with your playing. Note attacks pull it back; held "
                            "notes let it swell in, highs first. Works at any input level.");
    const auto tipBounds = gallery.lookAndFeel.getTooltipBounds (tip, {700, 530}, gallery.getLocalBounds());
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setOrigin (tipBounds.getPosition());
        gallery.lookAndFeel.drawTooltip (g, tip, tipBounds.getWidth(), tipBounds.getHeight());
    }

    // The four buttons again, magnified, to judge the lamps and outlines.
    const auto buttons = gallery.createComponentSnapshot ({410, 40, 170, 70}, true, 6.0f);

    const auto folder = juce::File (ONDREL_TEST_OUTPUT);
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& [name, picture] : {std::pair{"look_gallery.png", image}, std::pair{"look_buttons.png", buttons}})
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
    }
}
