// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "corvel/VersionTag.h"
#include "dsp/Voicings.h"
#include "editor/BandDisplay.h"
#include "editor/EditHistory.h"
#include "editor/EditorModel.h"
#include "editor/Knob.h"
#include "editor/LayerCache.h"
#include "editor/OndrelLookAndFeel.h"
#include "editor/PresetBar.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class OndrelChorusProcessor;

/** The plug-in window: a fixed 996 × 570 surface with the header (title, hints and the
    breathing lamp), the band display, the BAND AMOUNT, MOTION (with the tempo sync switch)
    and BLOOM panels and the
    footer with the maker's mark and the version tag.

    Every control changes its parameter through the parameter tree only (attachments, or the
    band display's own gestures), so hosts see and record every change. What the editor shows
    of the running audio comes from the model's published atomics, read by a 40 Hz tick
    that moves the lamp and the Bloom meter, keeps the band range texts current, dims the
    Bloom knob while Bloom is off and redraws the band display.

    It works on an ondrel::EditorModel only, so whoever holds the parameters need not run
    the signal path (the LV2's window).

    Everything here runs on the message thread. What the model names outlives the editor. */
class OndrelChorusEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    /** Builds the whole window on `model` and starts the tick. It opens at the size a user
        last gave a window, and remembers the sizes it is given, unless `useSettings` is false
        (a picture drawn by a tool: 100 %, and the user's settings untouched). Message thread. */
    explicit OndrelChorusEditor (const ondrel::EditorModel& model, bool useSettings = true);

    /** The plug-in's own window: on its EditorModel::of. Message thread. */
    explicit OndrelChorusEditor (OndrelChorusProcessor& p, bool useSettings = true);

    /** Stops the tick before anything is torn down, then detaches the look and feel; the
        members go in reverse order, so every attachment is gone before its control and the
        look and feel outlives every component. Message thread. */
    ~OndrelChorusEditor() override;

    /** The window's own surface beneath the children. Reads only what `resized` and the tick
        keep; formats nothing. What never moves comes from a picture kept at the screen's
        resolution; the lamp, the meter and the range texts are drawn over it. Message thread. */
    void paint (juce::Graphics& g) override;

    /** On (the default), the window and the band display paint their still parts from
        cached pictures; off, everything is drawn straight into the context each time, as
        the reference the pictures must match. Message thread. */
    void setLayerCaching (bool shouldCache) noexcept;

    /** Places every child and the painted areas. Message thread. */
    void resized() override;

    /** The 40 Hz tick, from the editor's own timer. An owner with a steadier call of its own
        may stop the timer and call this itself, at most tickHz times a second (the LV2
        window, from the host's idle call). Message thread. */
    void timerCallback() override;

    /** Ctrl+Z undoes the last change made in the window; Ctrl+Shift+Z and Ctrl+Y redo it.
        Message thread. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The frequency range of band 0 (LOW) to 3 (AIR), from the current split values as they
        are, even when automation has crossed them: "< 200 Hz", "200 Hz – 1 kHz",
        "1 – 4 kHz", "> 4 kHz". Only 0 to 3 are valid. Message thread. */
    juce::String bandRangeText (int band) const;

    /** Where the lamp's brightness heads for a mix (0..1), the master movement phase (cycles)
        and the chorus level (0..1): it pulses with the movement, grows with mix and level,
        and stays within 0..1. Any thread. */
    static float lampTarget (float mix, float lfoPhase, float chorusLevel) noexcept;

    static constexpr int windowWidth = 996;
    static constexpr int windowHeight = 570;
    static constexpr int tickHz = 40;

    /** The sizes a user can give the window, as a share of 996 × 570, at its fixed
        proportions; a host's display scale multiplies them. */
    static constexpr float minScale = 0.75f;
    static constexpr float maxScale = 2.0f;

    /** The size the window is drawn at, as a share of 996 × 570. Message thread. */
    float getContentScale() const noexcept { return contentScale; }

    /** The header's preset bar. Message thread. */
    PresetBar& getPresetBar() noexcept { return presetBar; }

    /** Where the window's settings live: the last size a user gave it. In the maker's folder
        of the user's settings on Linux, beside the Standalone's settings in
        %APPDATA%\Quorrel\Ondrel Chorus on Windows. Any thread. */
    static juce::File getSettingsFile();
    /** The key of the size, a share of 996 × 570, in that file. */
    static constexpr const char* sizeKey = "windowScale";

private:
    friend struct OndrelChorusEditorProbe; // the editor tests look at the painted state

    /** The areas the tick repaints for the lamp and the meter; each holds all its drawing. */
    juce::Rectangle<int> lampArea() const noexcept;
    juce::Rectangle<int> meterArea() const noexcept;

    /** All the lamp's drawing depends on: the halo's and the core's 8-bit alphas (no halo
        while the lamp is dark). The tick repaints the lamp only when this changes. */
    struct LampLook
    {
        std::optional<juce::uint8> halo;
        juce::uint8 core = 0;
        bool operator== (const LampLook& other) const noexcept { return halo == other.halo && core == other.core; }
        bool operator!= (const LampLook& other) const noexcept { return !(*this == other); }
    };
    LampLook lampLook() const noexcept;

    /** All the meter's drawing depends on: the alphas Bloom on or off gives it and the whole
        rows each bar's fill is clipped to. The tick repaints the meter only when this changes. */
    struct MeterLook
    {
        bool on = false;
        std::array<juce::Range<int>, ondrel::numBands> fillRows;
        bool operator== (const MeterLook& other) const noexcept { return on == other.on && fillRows == other.fillRows; }
        bool operator!= (const MeterLook& other) const noexcept { return !(*this == other); }
    };
    MeterLook meterLook() const noexcept;

    /** Everything the window draws that only a new size changes, from its picture. */
    void paintStillSurface (juce::Graphics& g);
    void paintSurface (juce::Graphics& g) const;
    void paintHeader (juce::Graphics& g, float width) const;
    void paintLamp (juce::Graphics& g) const;
    void paintPanels (juce::Graphics& g) const;
    void paintBloomMeter (juce::Graphics& g) const;
    void paintRangeTexts (juce::Graphics& g) const;
    void paintFooter (juce::Graphics& g, float width, float height) const;

    /** The eight MOTION knobs in their table order: top row, then bottom row. */
    std::array<Knob*, 8> motionKnobs() noexcept;
    /** Every knob: band, motion, note and Bloom. */
    std::vector<Knob*> allKnobs() noexcept;

    /** Shows the note knob in the rate knob's place while tempo sync is on. */
    void showRateOrNote();

    /** Makes the tooltip window when the pointer comes over the window (`over`), above every
        child but the resize corner, and lets it go when the pointer has left. */
    void followPointer (bool over);

    /** From the window's 996 × 570 layout to its size now: scaled, and centred where a host
        gave it other proportions. */
    juce::AffineTransform contentTransform() const noexcept;
    /** Repaints an area given in the 996 × 570 layout. */
    void repaintContent (juce::Rectangle<int> area);
    void rememberSize();

    const ondrel::EditorModel model;
    /** The parameter values the tick reads, found once rather than by name on every tick. */
    struct TickValues
    {
        const std::atomic<float>* mix;
        std::array<const std::atomic<float>*, ondrel::numBands - 1> splits;
    };
    static TickValues findTickValues (juce::AudioProcessorValueTreeState& tree);
    const TickValues tickValues = findTickValues (model.tree);
    // Before every component, so it outlives all of them.
    OndrelLookAndFeel lookAndFeel;
    // Only while the pointer is over the window: a tooltip window listens to the whole
    // desktop's mouse, which keeps the framework asking the display server for the
    // pointer ten times a second, and runs a timer of its own.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    // Before every control, so it hears each of their gestures and outlives them.
    EditHistory history;
    PresetBar presetBar;
    BandDisplay bandDisplay;
    std::array<std::unique_ptr<Knob>, ondrel::numBands> bandKnobs;
    Knob rateKnob, depthKnob, spreadKnob, swirlKnob, lushKnob, widthKnob, mixKnob, outputKnob;
    // In the rate knob's place while tempo sync is on: the note one cycle lasts.
    Knob syncNoteKnob;
    Knob bloomKnob;
    juce::TextButton bloomButton;
    // After the button, so it is destroyed first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bloomAttachment;
    juce::TextButton syncButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> syncAttachment;

    juce::Rectangle<float> bandArea;
    juce::Rectangle<float> bandsPanel, motionPanel, bloomPanel;
    juce::Rectangle<float> bloomMeter;
    std::array<float, ondrel::numBands> bloomLevels{1.0f, 1.0f, 1.0f, 1.0f};
    juce::Point<float> lampCentre;
    float lampGlow = 0.0f;
    // What the tick last asked to have painted; none before the first tick.
    std::optional<LampLook> lampShown;
    std::optional<MeterLook> meterShown;
    std::array<juce::String, ondrel::numBands> rangeTexts;
    // The splits the range texts were written for; none before the first tick.
    std::optional<std::array<float, ondrel::numBands - 1>> rangeSplits;
    LayerCache surfaceLayer;
    bool cacheSurface = true;

    corvel::VersionTag versionTag;

    float contentScale = 1.0f;
    juce::Point<float> contentOffset;
    // Where the size is remembered; none for a window that is nobody's.
    std::unique_ptr<juce::PropertiesFile> settings;
    bool sizeSettled = false; // the first size is the remembered one, not a choice

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelChorusEditor)
};
