#pragma once

#include "editor/BandDisplayGeometry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class OndrelChorusProcessor;

/** The spectrum strip across the editor: 20 Hz to 20 kHz on a log axis, the three split
    frequencies as dividers with frequency tags, and each band as a column whose moving
    wave sits as high as the band's amount and moves as the band's chorus does.

    It edits seven parameters. Dragging a divider sideways sets its split, kept at least a
    factor 1.5 from its neighbours and inside its own range; dragging a band up or down sets
    the band's amount; a double-click resets the divider or band under the pointer. Each
    drag reaches the host as one begin/end gesture with the value changes in between.

    The display owns no timer: the editor repaints it on every tick, which animates the
    waves from the processor's published phases and Bloom levels.

    Message thread only. The processor must outlive the display. */
class BandDisplay : public juce::Component, public juce::TooltipClient
{
public:
    /** Looks the split and amount parameters up in the processor's parameter tree. Sets
        nothing else: the owner gives the display its bounds and makes it visible. */
    explicit BandDisplay (OndrelChorusProcessor& processor);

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

    void paintGrid (juce::Graphics& g, const Geometry& geo) const;
    void paintBandWaves (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x) const;
    void paintBandHeaders (juce::Graphics& g, const Geometry::Boundaries& x) const;
    void paintDividers (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x) const;

    static constexpr int numSplits = Geometry::numDividers;

    OndrelChorusProcessor& processor;
    // split1, split2, split3, then the amounts LOW, BODY, MIDS, AIR.
    std::array<juce::RangedAudioParameter*, 7> params{};
    int hoverHandle = -1;
    int hoverBand = -1; // always -1 while a divider is hovered
    int dragHandle = -1;
    int dragBand = -1;
    float dragStartAmount = 0.0f; // normalised

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandDisplay)
};
