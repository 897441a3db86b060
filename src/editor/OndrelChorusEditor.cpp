// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/OndrelChorusEditor.h"

#include "corvel/Look.h"
#include "corvel/UpdateCheck.h"
#include "editor/OndrelColours.h"
#include "ondrel/BuildInfo.h"
#include "parameters/Parameters.h"
#include "processor/OndrelChorusProcessor.h"

#include <cmath>

namespace look = corvel::look;

namespace
{
struct Control
{
    const char* parameterID;
    const char* name;
    const char* tooltip;
};

// The band knobs, in band order; their parameters are ParamIDs::amount, their accents the
// band colours.
struct BandControl
{
    const char* name;
    const char* tooltip;
};
constexpr std::array<BandControl, ondrel::numBands> bandControls{{
    {"LOW", "Chorus on the lowest band. Usually best off, to keep the bass solid. Always mono."},
    {"BODY", "Chorus on the lower mids: deep, slow and warm."},
    {"MIDS", "Chorus on the mids: the classic stereo chorus."},
    {"AIR", "Chorus on the highs: a quicker, brighter shimmer."},
}};

// The MOTION panel, top row then bottom row.
constexpr std::array<Control, 8> motionControls{{
    {ParamIDs::rate, "Rate", "Speed of the chorus movement."},
    {ParamIDs::depth, "Depth", "How far the pitch wobbles. Higher = a more obvious chorus."},
    {ParamIDs::spread, "Spread",
     "Speed differences between bands. 0 = all bands move together; higher = each band moves at its own speed. "
     "Works in mono too."},
    {ParamIDs::swirl, "Swirl",
     "Staggers the bands so the movement rolls up through the spectrum. Clearest with Spread near 0."},
    {ParamIDs::lush, "Lush", "Ensemble thickness: spreads the voices apart in time and space and adds a fast shimmer."},
    {ParamIDs::width, "Width", "Left/right separation of the chorus. No effect in mono. LOW always stays mono."},
    {ParamIDs::mix, "Mix", "Blend of dry and chorus. 50% = about equal; the dry signal is untouched up to 50%."},
    {ParamIDs::output, "Output", "Overall output level."},
}};
constexpr size_t motionPerRow = 4;

constexpr Control bloomControl{
    ParamIDs::bloom, "Amount",
    "How much the chorus breathes with your playing. Note attacks pull it back; held notes let it swell in, "
    "highs first. Works at any input level."};
constexpr Control syncNoteControl{ParamIDs::syncNote, "Rate",
                                  "Length of one cycle of the movement, in time with the song: it follows the host's "
                                  "tempo and position."};
constexpr const char* syncButtonText = "Sync";
constexpr const char* syncButtonTooltip =
    "Move in time with the music: the rate becomes a note length at the host's tempo, locked to the song position.";
constexpr const char* bloomButtonText = "On";
constexpr const char* bloomButtonTooltip = "Turn Bloom on or off. Off = a steady chorus, exactly as before.";

constexpr juce::uint32 motionAccent = Knob::motionAccent;
constexpr juce::uint32 bloomAccent = Knob::bloomAccent;
constexpr float bloomDialRadius = 20.0f; // large text bands, smaller dial

constexpr int tooltipDelayMs = 600;

// Version tag.
constexpr float versionTextSize = 8.0f;
constexpr float versionTracking = 0.08f;
constexpr juce::uint32 versionTextColour = 0xffa0959f;
constexpr juce::uint32 versionNoticeColour = 0xffe6edf3;

// Layout, in pixels.
constexpr int versionTagRightInset = 336;
constexpr int versionTagBottomInset = 22;
constexpr int versionTagWidth = 300;
constexpr int versionTagHeight = 14;
constexpr float lampRightInset = 56.0f;
constexpr float lampY = 48.0f;
constexpr float sideMargin = 36.0f;
constexpr float bandAreaTop = 100.0f;
constexpr float bandAreaHeight = 178.0f;
constexpr int bandDisplayInset = 8;
constexpr float panelTop = 294.0f;
constexpr float panelHeight = 222.0f;
constexpr float bandsPanelX = 36.0f;
constexpr float bandsPanelWidth = 380.0f;
constexpr float motionPanelX = 432.0f;
constexpr float motionPanelWidth = 392.0f;
constexpr float bloomPanelX = 840.0f;
constexpr float bloomPanelRightInset = 876.0f; // the Bloom panel takes what is left, less the margin
constexpr int bloomColumnX = 840;
constexpr int bloomKnobInset = 12; // the knob is the column's width less this
constexpr int bloomKnobTop = 311;
constexpr int bloomKnobHeight = 112;
constexpr int bloomButtonWidth = 68;
constexpr int bloomButtonHeight = 20;
constexpr int bloomButtonTop = 428;
constexpr int syncButtonWidth = 60; // in the MOTION caption row, at its right end
constexpr int syncButtonHeight = 14;
constexpr int syncButtonTop = 300;
constexpr float bloomMeterWidth = 66.0f;
constexpr float bloomMeterTop = 462.0f;
constexpr float bloomMeterHeight = 36.0f;
constexpr int panelPadding = 12; // knobs start this far inside a panel, both sides
constexpr int bandKnobTop = 30;  // below the panel's caption
constexpr int bandKnobHeight = 160;
constexpr int motionFirstRowTop = 18;
constexpr int motionSecondRowTop = 110;
constexpr int motionKnobHeight = 94;

// The window's own settings, beside the update check's.
constexpr const char* settingsName = "OndrelChorus";
constexpr int settingsSaveDelayMs = 1000;

// The preset bar, in the header between the title and the hints.
constexpr int presetBarX = 512;
constexpr int presetBarY = 26;

// The tick.
constexpr float lampPulseBase = 0.55f;
constexpr float lampPulseSwing = 0.25f;
constexpr float lampMixFloor = 0.25f;
constexpr float lampMixShare = 0.75f;
constexpr float lampLevelShare = 0.35f;
constexpr float lampEase = 0.35f;
constexpr int lampRepaintHalf = 15;
constexpr float meterEase = 0.5f;
constexpr int meterRepaintMargin = 2;
constexpr float bloomOffKnobAlpha = 0.45f;
constexpr float bloomOnKnobAlpha = 1.0f;

// Building the LV2 bundle runs the framework's manifest writer, which opens the editor once to
// ask whether it can be resized. That is nobody's window: its update check stays idle, so a build
// neither asks the network for releases nor writes the settings of whoever builds.
constexpr const char* lv2ManifestWriter = "juce_lv2_helper";

corvel::UpdateCheck::Product updateProduct()
{
    corvel::UpdateCheck::Product product;
    product.name = ondrel::build::productName;
    product.version = ondrel::build::version;
#if JUCE_WINDOWS
    // One folder of the maker's in %APPDATA%, the one the presets and the Standalone's
    // settings use, holds the update check's settings too.
    product.maker = ondrel::build::makerFolder;
#else
    product.maker = ondrel::build::companyName;
#endif
    product.enabled = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName() !=
                      juce::String (lv2ManifestWriter);
    return product;
}

// Range texts: lo and hi on the same side of this share one unit.
constexpr float kiloHz = 1000.0f;
constexpr juce::juce_wchar enDash = 0x2013;

juce::String rangeText (float lo, float hi)
{
    auto a = ondrel::params::formatHz (lo);
    const auto b = ondrel::params::formatHz (hi);

    if ((lo < kiloHz) == (hi < kiloHz))
        a = a.upToFirstOccurrenceOf (" ", false, false);

    return a + " " + juce::String::charToString (enDash) + " " + b;
}
} // namespace

OndrelChorusEditor::OndrelChorusEditor (OndrelChorusProcessor& p, bool useSettings)
    : OndrelChorusEditor (ondrel::EditorModel::of (p), useSettings)
{
}

OndrelChorusEditor::OndrelChorusEditor (const ondrel::EditorModel& m, bool useSettings)
    : juce::AudioProcessorEditor (m.processor()), model (m), history (m.processor()),
      presetBar (model, history, ondrel::presets::UserPresetStore (ondrel::presets::UserPresetStore::defaultFolder())),
      bandDisplay (model),
      rateKnob (model.tree, motionControls[0].parameterID, motionControls[0].name, false, juce::Colour (motionAccent)),
      depthKnob (model.tree, motionControls[1].parameterID, motionControls[1].name, false, juce::Colour (motionAccent)),
      spreadKnob (model.tree, motionControls[2].parameterID, motionControls[2].name, false,
                  juce::Colour (motionAccent)),
      swirlKnob (model.tree, motionControls[3].parameterID, motionControls[3].name, false, juce::Colour (motionAccent)),
      lushKnob (model.tree, motionControls[4].parameterID, motionControls[4].name, false, juce::Colour (motionAccent)),
      widthKnob (model.tree, motionControls[5].parameterID, motionControls[5].name, false, juce::Colour (motionAccent)),
      mixKnob (model.tree, motionControls[6].parameterID, motionControls[6].name, false, juce::Colour (motionAccent)),
      outputKnob (model.tree, motionControls[7].parameterID, motionControls[7].name, false,
                  juce::Colour (motionAccent)),
      syncNoteKnob (model.tree, syncNoteControl.parameterID, syncNoteControl.name, false, juce::Colour (motionAccent)),
      bloomKnob (model.tree, bloomControl.parameterID, bloomControl.name, true, juce::Colour (bloomAccent)),
      bloomButton (bloomButtonText), syncButton (syncButtonText),
      versionTag (updateProduct(), look::font (versionTextSize, look::Weight::regular, versionTracking),
                  juce::Colour (versionTextColour), juce::Colour (versionNoticeColour))
{
    addAndMakeVisible (versionTag);
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (presetBar);
    history.onChange = [this] { presetBar.refresh(); };
    // Keys reach the window when the host passes them on; the controls themselves take none.
    setWantsKeyboardFocus (true);
    addAndMakeVisible (bandDisplay);
    // Only the surface lies beneath the band display: it draws it into its own picture.
    bandDisplay.setBackdrop (
        [this] (juce::Graphics& g)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.addTransform (juce::AffineTransform::translation (-bandDisplay.getPosition().toFloat()));
            paintStillSurface (g);
        });

    for (size_t b = 0; b < bandKnobs.size(); ++b)
    {
        bandKnobs[b] = std::make_unique<Knob> (model.tree, ParamIDs::amount[b], bandControls[b].name, true,
                                               juce::Colour (OndrelColours::band[b]));
        addAndMakeVisible (*bandKnobs[b]);
    }

    for (auto* knob : motionKnobs())
        addAndMakeVisible (*knob);
    addChildComponent (syncNoteKnob);
    addAndMakeVisible (bloomKnob);

    bloomButton.setClickingTogglesState (true);
    addAndMakeVisible (bloomButton);
    bloomAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        model.tree, ParamIDs::bloomOn, bloomButton);
    syncButton.setClickingTogglesState (true);
    addAndMakeVisible (syncButton);
    syncAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (model.tree, ParamIDs::sync, syncButton);

    for (size_t b = 0; b < bandKnobs.size(); ++b)
        bandKnobs[b]->slider.setTooltip (bandControls[b].tooltip);
    const auto knobs = motionKnobs();
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->slider.setTooltip (motionControls[i].tooltip);
    bloomKnob.slider.setTooltip (bloomControl.tooltip);
    bloomButton.setTooltip (bloomButtonTooltip);
    syncNoteKnob.slider.setTooltip (syncNoteControl.tooltip);
    syncButton.setTooltip (syncButtonTooltip);

    bloomKnob.radius = bloomDialRadius;
    bloomKnob.resized();

    // Any size from 75 to 200 %, at the window's proportions, by the corner or the host; the
    // last one a user chose opens the next window.
    setResizable (true, true);
    setResizeLimits (juce::roundToInt (windowWidth * minScale), juce::roundToInt (windowHeight * minScale),
                     juce::roundToInt (windowWidth * maxScale), juce::roundToInt (windowHeight * maxScale));
    getConstrainer()->setFixedAspectRatio ((double)windowWidth / (double)windowHeight);
    auto scale = 1.0f;
    if (useSettings && updateProduct().enabled)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = settingsSaveDelayMs;
        settings = std::make_unique<juce::PropertiesFile> (getSettingsFile(), options);
        const auto remembered = (float)settings->getDoubleValue (sizeKey, 1.0);
        // Nothing readable there (0 is what text that is no number reads as) is no size.
        if (std::isfinite (remembered) && remembered > 0.0f)
            scale = juce::jlimit (minScale, maxScale, remembered);
    }
    setSize (juce::roundToInt (windowWidth * scale), juce::roundToInt (windowHeight * scale));
    sizeSettled = true;

    // Lamp, range texts, the Bloom knob's opacity and the meter are right before the first paint.
    timerCallback();
    startTimerHz (tickHz);
}

OndrelChorusEditor::~OndrelChorusEditor()
{
    stopTimer();
    if (settings != nullptr)
        settings->saveIfNeeded();
    setLookAndFeel (nullptr);
}

juce::File OndrelChorusEditor::getSettingsFile()
{
#if JUCE_WINDOWS
    // Beside the Standalone's settings and the user presets: %APPDATA%\Quorrel\Ondrel Chorus.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (ondrel::build::makerFolder)
        .getChildFile (ondrel::build::productName)
        .getChildFile (juce::String (settingsName) + corvel::UpdateCheck::settingsSuffix);
#else
    // Beside the update check's, in the maker's folder of the user's settings.
    return corvel::UpdateCheck::getSettingsFile (ondrel::build::companyName)
        .getSiblingFile (juce::String (settingsName) + corvel::UpdateCheck::settingsSuffix);
#endif
}

juce::AffineTransform OndrelChorusEditor::contentTransform() const noexcept
{
    return juce::AffineTransform::scale (contentScale).translated (contentOffset);
}

void OndrelChorusEditor::repaintContent (juce::Rectangle<int> area)
{
    if (contentScale == 1.0f && contentOffset.isOrigin())
        return repaint (area);
    repaint (area.toFloat().transformedBy (contentTransform()).getSmallestIntegerContainer().expanded (1));
}

void OndrelChorusEditor::rememberSize()
{
    if (settings != nullptr && sizeSettled && (float)settings->getDoubleValue (sizeKey, 1.0) != contentScale)
        settings->setValue (sizeKey, contentScale);
}

std::array<Knob*, 8> OndrelChorusEditor::motionKnobs() noexcept
{
    return {&rateKnob, &depthKnob, &spreadKnob, &swirlKnob, &lushKnob, &widthKnob, &mixKnob, &outputKnob};
}

std::vector<Knob*> OndrelChorusEditor::allKnobs() noexcept
{
    std::vector<Knob*> knobs;
    for (auto& knob : bandKnobs)
        knobs.push_back (knob.get());
    for (auto* knob : motionKnobs())
        knobs.push_back (knob);
    knobs.push_back (&syncNoteKnob);
    knobs.push_back (&bloomKnob);
    return knobs;
}

void OndrelChorusEditor::resized()
{
    surfaceLayer.invalidate();

    // Everything is laid out at 996 × 570 and drawn through one scale: the children by their
    // transforms, the surface by the context's. A size of other proportions (a host that
    // would not keep them) gets the largest whole layout that fits, centred.
    contentScale = juce::jmax (
        0.01f, juce::jmin ((float)getWidth() / (float)windowWidth, (float)getHeight() / (float)windowHeight));
    // Whole pixels, so the cached pictures land pixel on pixel (a size that is not a whole
    // number of pixels at the scale leaves under one pixel over, at the right or bottom).
    contentOffset = {std::floor (((float)getWidth() - (float)windowWidth * contentScale) * 0.5f),
                     std::floor (((float)getHeight() - (float)windowHeight * contentScale) * 0.5f)};
    const auto transform = contentTransform();
    for (auto* child : getChildren())
        if (child != tooltipWindow.get() && child != resizableCorner.get())
            child->setTransform (transform);
    rememberSize();

    const auto w = windowWidth;
    const auto h = windowHeight;
    const auto width = (float)w;

    versionTag.setBounds (w - versionTagRightInset, h - versionTagBottomInset, versionTagWidth, versionTagHeight);
    presetBar.setBounds (presetBarX, presetBarY, PresetBar::barWidth, PresetBar::barHeight);
    lampCentre = {width - lampRightInset, lampY};

    const auto innerWidth = width - 2.0f * sideMargin;
    bandArea = {sideMargin, bandAreaTop, innerWidth, bandAreaHeight};
    bandDisplay.setBounds (juce::roundToInt (sideMargin) + bandDisplayInset,
                           juce::roundToInt (bandAreaTop) + bandDisplayInset,
                           juce::roundToInt (juce::jmax (0.0f, innerWidth - 2.0f * (float)bandDisplayInset)),
                           juce::roundToInt (bandAreaHeight) - 2 * bandDisplayInset);

    bandsPanel = {bandsPanelX, panelTop, bandsPanelWidth, panelHeight};
    motionPanel = {motionPanelX, panelTop, motionPanelWidth, panelHeight};
    bloomPanel = {bloomPanelX, panelTop, width - bloomPanelRightInset, panelHeight};

    // The Bloom column: knob, button and meter centred on the panel's middle.
    const auto bw = juce::roundToInt (width - bloomPanelRightInset);
    const auto cx = bloomColumnX + bw / 2;
    bloomKnob.setBounds (cx - (bw - bloomKnobInset) / 2, bloomKnobTop, bw - bloomKnobInset, bloomKnobHeight);
    bloomButton.setBounds (cx - bloomButtonWidth / 2, bloomButtonTop, bloomButtonWidth, bloomButtonHeight);
    bloomMeter = {(float)cx - bloomMeterWidth * 0.5f, bloomMeterTop, bloomMeterWidth, bloomMeterHeight};

    const auto kw = juce::jmax (0, juce::roundToInt (bandsPanel.getWidth()) - 2 * panelPadding) / ondrel::numBands;
    const auto kx = juce::roundToInt (bandsPanel.getX()) + panelPadding;
    const auto ky = juce::roundToInt (bandsPanel.getY()) + bandKnobTop;
    for (size_t b = 0; b < bandKnobs.size(); ++b)
        bandKnobs[b]->setBounds (kx + (int)b * kw, ky, kw, bandKnobHeight);

    const auto mw = juce::jmax (0, juce::roundToInt (motionPanel.getWidth()) - 2 * panelPadding) / (int)motionPerRow;
    const auto x0 = juce::roundToInt (motionPanel.getX()) + panelPadding;
    const auto y0 = juce::roundToInt (motionPanel.getY());
    const auto knobs = motionKnobs();
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto column = (int)(i % motionPerRow);
        const auto top = i < motionPerRow ? motionFirstRowTop : motionSecondRowTop;
        knobs[i]->setBounds (x0 + column * mw, y0 + top, mw, motionKnobHeight);
    }
    syncNoteKnob.setBounds (rateKnob.getBounds());
    syncButton.setBounds (juce::roundToInt (motionPanel.getRight()) - panelPadding - syncButtonWidth, syncButtonTop,
                          syncButtonWidth, syncButtonHeight);
}

void OndrelChorusEditor::showRateOrNote()
{
    // The framework ignores an unchanged visibility, so this repaints only on a switch.
    const bool synced = syncButton.getToggleState();
    rateKnob.setVisible (!synced);
    syncNoteKnob.setVisible (synced);
}

float OndrelChorusEditor::lampTarget (float mix, float lfoPhase, float chorusLevel) noexcept
{
    const auto pulse =
        lampPulseBase + lampPulseSwing * (0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * lfoPhase));
    return juce::jlimit (0.0f, 1.0f, (lampMixFloor + lampMixShare * mix) * (pulse + lampLevelShare * chorusLevel));
}

bool OndrelChorusEditor::keyPressed (const juce::KeyPress& key)
{
    // A value being typed takes every key that reaches the window: its field may not hold
    // the keyboard focus (the desktop can leave it elsewhere after a menu closes).
    for (auto* knob : allKnobs())
        if (knob->isTypingValue())
            return knob->getValueField().keyPressed (key);

    // Arrows with no knob holding the keys go to the knob under the pointer.
    if (const auto code = key.getKeyCode(); code == juce::KeyPress::upKey || code == juce::KeyPress::downKey ||
                                            code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        for (auto* knob : allKnobs())
            if (knob->isVisible() && knob->isMouseOverOrDragging (true))
                return knob->keyPressed (key, this);
        return false;
    }

    const auto mods = key.getModifiers();
    if (!mods.isCommandDown() || mods.isAltDown())
        return false;
    const auto code = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar)key.getKeyCode());
    if (code == 'z' && !mods.isShiftDown())
        history.undo();
    else if ((code == 'z' && mods.isShiftDown()) || (code == 'y' && !mods.isShiftDown()))
        history.redo();
    else
        return false;
    return true;
}

void OndrelChorusEditor::followPointer (bool over)
{
    if (over == (tooltipWindow != nullptr))
        return;
    if (!over)
        return tooltipWindow.reset();
    // A child, so its tips show inside the window (a host's window may be all there is).
    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, tooltipDelayMs);
    addChildComponent (*tooltipWindow, getIndexOfChildComponent (resizableCorner.get()));
}

void OndrelChorusEditor::timerCallback()
{
    // What the pointer was last seen over, as the window's own mouse events left it: no
    // question to the display server.
    const auto* underPointer = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    followPointer (underPointer != nullptr && (underPointer == this || isParentOf (underPointer)));

    bandDisplay.repaintMoved();
    presetBar.refresh();

    const auto mix = tickValues.mix->load();
    const auto target = lampTarget (mix, model.published.lfoPhase.load(), model.published.chorusLevel.load());
    lampGlow += (target - lampGlow) * lampEase;
    // Only when the lamp's pixels change: a still window then repaints nothing at all.
    if (const auto look = lampLook(); look != lampShown)
    {
        lampShown = look;
        repaintContent (lampArea());
    }

    // Formatting is the costly part: only for splits that moved (the host's automation, a
    // drag of a divider).
    std::array<float, ondrel::numBands - 1> splits;
    for (size_t k = 0; k < splits.size(); ++k)
        splits[k] = tickValues.splits[k]->load();
    if (splits != rangeSplits)
    {
        rangeSplits = splits;
        auto textsChanged = false;
        for (size_t b = 0; b < rangeTexts.size(); ++b)
        {
            auto text = bandRangeText ((int)b);
            if (text != rangeTexts[b])
            {
                rangeTexts[b] = std::move (text);
                textsChanged = true;
            }
        }
        if (textsChanged)
            repaintContent (bandsPanel.toNearestInt());
    }

    showRateOrNote();

    // The framework ignores an unchanged opacity, so this repaints only on a switch.
    bloomKnob.setAlpha (bloomButton.getToggleState() ? bloomOnKnobAlpha : bloomOffKnobAlpha);

    for (size_t b = 0; b < bloomLevels.size(); ++b)
        bloomLevels[b] += (model.published.bloomLevel[b].load() - bloomLevels[b]) * meterEase;
    if (const auto look = meterLook(); look != meterShown)
    {
        meterShown = look;
        repaintContent (meterArea());
    }
}

OndrelChorusEditor::TickValues OndrelChorusEditor::findTickValues (juce::AudioProcessorValueTreeState& tree)
{
    TickValues values{};
    values.mix = tree.getRawParameterValue (ParamIDs::mix);
    for (size_t k = 0; k < values.splits.size(); ++k)
        values.splits[k] = tree.getRawParameterValue (ParamIDs::split[k]);
    return values;
}

juce::Rectangle<int> OndrelChorusEditor::lampArea() const noexcept
{
    return {(int)lampCentre.x - lampRepaintHalf, (int)lampCentre.y - lampRepaintHalf, 2 * lampRepaintHalf,
            2 * lampRepaintHalf};
}

juce::Rectangle<int> OndrelChorusEditor::meterArea() const noexcept
{
    return bloomMeter.expanded ((float)meterRepaintMargin).toNearestInt();
}

void OndrelChorusEditor::setLayerCaching (bool shouldCache) noexcept
{
    cacheSurface = shouldCache;
    bandDisplay.setLayerCaching (shouldCache);
}

juce::String OndrelChorusEditor::bandRangeText (int band) const
{
    jassert (band >= 0 && band < ondrel::numBands);

    const auto split = [this] (size_t k) { return tickValues.splits[k]->load(); };

    switch (band)
    {
    case 0:
        return "< " + ondrel::params::formatHz (split (0));
    case 1:
        return rangeText (split (0), split (1));
    case 2:
        return rangeText (split (1), split (2));
    default:
        return "> " + ondrel::params::formatHz (split (2));
    }
}
