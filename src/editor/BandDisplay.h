// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/BandDisplayGeometry.h"
#include "editor/EditorModel.h"
#include "editor/LayerCache.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

/** The spectrum strip across the editor: 20 Hz to 20 kHz on a log axis, the three split
    frequencies as dividers with frequency tags, and each band as a column whose moving
    wave sits as high as the band's amount and moves as the band's chorus does.

    It edits seven parameters. Dragging a divider sideways sets its split, kept at least a
    factor 1.5 from its neighbours and inside its own range; dragging a band up or down sets
    the band's amount; a double-click resets the divider or band under the pointer. Each
    drag reaches the host as one begin/end gesture with the value changes in between.

    The display owns no timer: the editor repaints its wave area on every tick, which
    animates the waves from the model's published phases and Bloom levels. What does not
    move with the audio (background, grid, scale, highlight and band headers) is kept as a
    picture at the screen's resolution and painted again only when the splits, amounts,
    rate, spread, hover, size or display scale change; a tick paints the waves and the
    dividers over it. Where a band's lines lie over that picture at a whole device scale,
    the display blends the two itself, as the renderer would, into one opaque strip.

    Message thread only. What the model names must outlive the display. */
class BandDisplay : public juce::Component, public juce::TooltipClient
{
public:
    /** Looks the split and amount parameters up in the model's parameter tree. Sets
        nothing else: the owner gives the display its bounds and makes it visible. */
    explicit BandDisplay (const ondrel::EditorModel& model);

    /** Ends a gesture that is still open, so the host is never left mid-gesture when the
        window closes during a drag. */
    ~BandDisplay() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** What the pointer would do here; empty while dragging and away from the bands. */
    juce::String getTooltip() override;

    /** The divider (0 to 2) within grabbing distance of p, or -1. Only p.x matters. */
    int handleAt (juce::Point<float> p) const;

    /** The band column (0 LOW to 3 AIR) under p, or -1 outside the header and plot. */
    int bandAt (juce::Point<float> p) const;

    /** Recomputes which divider or band is hovered and sets the matching cursor; repaints
        only when that changed. */
    void updateHover (juce::Point<float> p);

    /** The editor's tick: repaints what moved since the last call. Where only the audio
        moved (phases, Bloom levels) that is the rows each band's lines pass through, and
        nothing for a band whose lines lie still; when a value the rest of the display shows
        changed (a split, an amount, rate, spread, hover), the whole display. */
    void repaintMoved();

    /** Paints what lies beneath the display, in the display's coordinates. With one the
        display is opaque: its still picture holds the backdrop too, so a tick copies one
        picture instead of blending the display over its owner's surface. */
    void setBackdrop (std::function<void (juce::Graphics&)> paintBackdrop);

    /** On (the default), the still parts are painted from their cached picture; off, every
        paint draws everything straight into the context, as the reference the cached
        picture must match. Switching keeps the picture. */
    void setLayerCaching (bool shouldCache) noexcept { cacheStillLayer = shouldCache; }

    // Colours (ARGB) of everything the display paints.
    static constexpr juce::uint32 backgroundColour = 0x5c000000;
    static constexpr juce::uint32 gridColour = 0x0dffffff;
    static constexpr juce::uint32 scaleTextColour = 0xffa0959f;
    static constexpr juce::uint32 columnHighlightColour = 0x09ffffff;
    static constexpr juce::uint32 headerDetailColour = 0xffa0959f;
    static constexpr juce::uint32 dividerActiveColour = 0xd9eee7e3;
    static constexpr juce::uint32 dividerColour = 0x59eee7e3;
    static constexpr juce::uint32 tagFillColour = 0xff151922;
    static constexpr juce::uint32 tagTextActiveColour = 0xffe6edf3;
    static constexpr juce::uint32 tagTextColour = 0xffeee7e3;

private:
    using Geometry = ondrel::BandDisplayGeometry;

    Geometry geometry() const;
    float splitHz (int k) const;
    float amount (int band) const;
    Geometry::Boundaries boundaries (const Geometry& geo) const;
    juce::RangedAudioParameter& amountParam (int band) const { return *params[(size_t)(numSplits + band)]; }
    void endOpenGesture();

    /** What the still layer shows depends on these values only. */
    struct StillState
    {
        std::array<float, 7> values{}; // the seven parameters, normalised
        float rate = 0.0f, spread = 0.0f, sync = 0.0f, syncNote = 0.0f;
        int hoverBand = -1, dragBand = -1;
        bool operator== (const StillState& other) const noexcept;
        bool operator!= (const StillState& other) const noexcept { return !(*this == other); }
    };
    StillState stillState() const;

    /** A band's moving lines now, from the model's published phase and Bloom level. */
    using Wave = ondrel::BandWave;
    Wave wave (int band, const Geometry& geo, const Geometry::Boundaries& x) const;

    // Painting, in BandDisplayPaint.cpp.
    void paintStill (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x) const;
    void paintGrid (juce::Graphics& g, const Geometry& geo) const;
    void paintHighlight (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x) const;
    void paintBandWaves (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x);

    /** Where a paint lays a band's cached picture of its lines; in the display's device
        pixels. */
    struct PlacedWave
    {
        const juce::Image* picture = nullptr; // null: nothing of the band is painted
        juce::Point<int> at;
        float x0 = 0.0f, x1 = 0.0f; // the band's column
        /** The part the display composes itself over the still picture, as one opaque
            strip in place of both; empty where the renderer blends the picture. */
        juce::Rectangle<int> composed;
    };
    using PlacedWaves = std::array<PlacedWave, ondrel::numBands>;
    /** Finds each band's picture for its lines now, drawing it when first needed. */
    PlacedWaves placeWaves (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x);
    void paintPlacedWaves (juce::Graphics& g, const Geometry& geo, const PlacedWaves& placed);
    void paintBandHeaders (juce::Graphics& g, const Geometry::Boundaries& x) const;
    void paintDividers (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x) const;

    static constexpr int numSplits = Geometry::numDividers;

    const ondrel::EditorModel model;
    // split1, split2, split3, then the amounts LOW, BODY, MIDS, AIR.
    std::array<juce::RangedAudioParameter*, 7> params{};
    // The other values the display shows, found once: a tick reads them all.
    const std::atomic<float>* rateValue = nullptr;
    const std::atomic<float>* spreadValue = nullptr;
    const std::atomic<float>* syncValue = nullptr;
    const std::atomic<float>* syncNoteValue = nullptr;
    const std::atomic<float>* depthValue = nullptr;
    const std::atomic<float>* lushValue = nullptr;
    int hoverHandle = -1;
    int hoverBand = -1; // always -1 while a divider is hovered
    int dragHandle = -1;
    int dragBand = -1;
    float dragStartAmount = 0.0f; // normalised

    std::function<void (juce::Graphics&)> backdrop;
    LayerCache stillLayer;
    StillState stillLayerState;
    bool cacheStillLayer = true;

    static constexpr size_t maxWaveSubSteps = 4;
    /** A band's lines at phase 0, one picture for each sub-step of a device pixel they can
        be moved by, each drawn when first needed and kept for as long as the band's column,
        amount, swing, lush and the device scale stay: a tick moves one into place. */
    struct WaveStrip
    {
        std::array<juce::Image, maxWaveSubSteps> pictures;
        juce::Point<int> origin; // in the display's device pixels
        Wave drawn;
        float drawnFloor = 0.0f, drawnScale = 0.0f;
        /** Whether the picture shows `w` at some phase. */
        bool shows (const Wave& w, float floorY, float scale) const noexcept;
    };
    std::array<WaveStrip, ondrel::numBands> waveStrips;
    juce::Image composedStrip; // kept from one tick to the next

    // What the last tick saw.
    StillState tickState;
    std::array<std::optional<Wave>, 4> tickWaves;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandDisplay)
};
