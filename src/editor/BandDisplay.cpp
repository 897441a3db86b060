// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/BandDisplay.h"

#include "corvel/Look.h"
#include "dsp/Voicings.h"
#include "editor/OndrelColours.h"
#include "parameters/NumberText.h"
#include "parameters/Parameters.h"
#include "processor/OndrelChorusProcessor.h"

#include <cmath>

namespace look = corvel::look;
using Geometry = ondrel::BandDisplayGeometry;

namespace
{
constexpr float cornerRadius = 7.0f;

// Grid lines with their scale labels.
constexpr std::array<float, 8> gridHz{50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f};
constexpr float scaleTextSize = 7.5f;
constexpr float scaleBaselineBelowFloor = 12.0f;

// Synced band rates read as the note alone when the band runs at the note's rate, and as
// the note times the band's share otherwise ("1/4 ×0.57").
constexpr float sameRateTolerance = 0.005f;
constexpr juce::juce_wchar timesSign = 0x00d7;

// Neighbouring splits stay at least this factor apart while dragging.
constexpr float minSplitRatio = 1.5f;

// The wave of a band.
constexpr float waveLift = 4.0f;          // an amount of 0 still sits this far above the floor
constexpr float bloomFloor = 0.35f;       // amplitude share that Bloom cannot take away
constexpr float bloomShare = 0.65f;       // and the share that follows the Bloom level
constexpr float amountToFullSwing = 2.5f; // the swing is full from an amount of 0.4 up
constexpr float swingBase = 2.0f;         // pixels of swing at depth 0
constexpr float swingPerDepth = 13.0f;    // further pixels at full depth for a 2.2 ms voicing
constexpr float referenceDepthMs = 2.2f;
constexpr float wavelengthBase = 46.0f; // pixels; fewer voices give longer waves
constexpr float wavelengthPerVoice = 44.0f;
constexpr float sampleStep = 2.0f; // pixels between wave samples
constexpr float lushOffset = 7.0f; // how far lush moves the voice lines off the main wave

struct AlphaRamp
{
    float atZero, perAmount;
    float at (float a) const noexcept { return atZero + perAmount * a; }
};
constexpr AlphaRamp bodyAlpha{0.03f, 0.06f};
constexpr AlphaRamp voiceAlpha{0.12f, 0.23f};
constexpr AlphaRamp mainAlpha{0.45f, 0.55f};
constexpr float voiceThickness = 1.0f;
constexpr float mainThickness = 1.6f;

// The header above each column.
constexpr float headerInset = 3.0f;
constexpr float nameSize = 10.26f;
constexpr float nameTracking = 0.084f;
constexpr float nameBaseline = 18.0f;
constexpr float dimmedNameAlpha = 0.6f;
constexpr float detailSize = 8.0f;
constexpr float detailTracking = 0.02f;
constexpr float detailBaseline = 32.0f;
constexpr float minDetailWidth = 64.0f; // narrower columns show only the name
constexpr float audibleAmount = 0.001f; // at or below this a band reads "off"

// Dividers and their frequency tags.
constexpr float dividerTop = 4.0f;
constexpr float dividerThickness = 1.0f;
constexpr float activeDividerThickness = 1.4f;
constexpr float tagWidth = 52.0f;
constexpr float tagHeight = 17.0f;
constexpr float tagAboveFloor = 26.0f;
constexpr float tagOutlineThickness = 1.0f;
constexpr float tagTextSize = 8.0f;
constexpr float tagBaselineAboveFloor = 14.5f;

constexpr float twoPi = juce::MathConstants<float>::twoPi;

juce::String gridLabel (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz));
    return juce::String (juce::roundToInt (hz / 1000.0f)) + "k";
}
} // namespace

BandDisplay::BandDisplay (OndrelChorusProcessor& p) : processor (p)
{
    for (size_t k = 0; k < ParamIDs::split.size(); ++k)
        params[k] = processor.apvts.getParameter (ParamIDs::split[k]);
    for (size_t b = 0; b < ParamIDs::amount.size(); ++b)
        params[ParamIDs::split.size() + b] = processor.apvts.getParameter (ParamIDs::amount[b]);

    for ([[maybe_unused]] auto* param : params)
        jassert (param != nullptr); // all seven are part of the fixed parameter set
}

BandDisplay::~BandDisplay() { endOpenGesture(); }

Geometry BandDisplay::geometry() const { return {(float)getWidth(), (float)getHeight()}; }

float BandDisplay::splitHz (int k) const
{
    const auto& param = *params[(size_t)k];
    return param.convertFrom0to1 (param.getValue());
}

float BandDisplay::amount (int band) const { return amountParam (band).getValue(); }

Geometry::Boundaries BandDisplay::boundaries (const Geometry& geo) const
{
    return geo.boundaries ({splitHz (0), splitHz (1), splitHz (2)});
}

int BandDisplay::handleAt (juce::Point<float> p) const
{
    const auto geo = geometry();
    return Geometry::dividerAt (p.x, boundaries (geo));
}

int BandDisplay::bandAt (juce::Point<float> p) const
{
    const auto geo = geometry();
    return geo.bandAt (p, boundaries (geo));
}

void BandDisplay::updateHover (juce::Point<float> p)
{
    const auto h = handleAt (p);
    const auto b = h < 0 ? bandAt (p) : -1;
    if (h == hoverHandle && b == hoverBand)
        return;

    hoverHandle = h;
    hoverBand = b;
    if (h >= 0)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (b >= 0)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void BandDisplay::mouseMove (const juce::MouseEvent& e) { updateHover (e.position); }

void BandDisplay::mouseExit (const juce::MouseEvent&)
{
    hoverHandle = -1;
    hoverBand = -1;
    repaint();
}

void BandDisplay::endOpenGesture()
{
    if (dragHandle >= 0)
        params[(size_t)dragHandle]->endChangeGesture();
    if (dragBand >= 0)
        amountParam (dragBand).endChangeGesture();
    dragHandle = -1;
    dragBand = -1;
}

void BandDisplay::mouseDown (const juce::MouseEvent& e)
{
    // A second pointer pressing while one drag is open must not leave that gesture unclosed.
    endOpenGesture();

    dragHandle = handleAt (e.position);
    if (dragHandle >= 0)
    {
        dragBand = -1;
        params[(size_t)dragHandle]->beginChangeGesture();
        repaint();
        return;
    }

    dragBand = bandAt (e.position);
    if (dragBand >= 0)
    {
        auto& param = amountParam (dragBand);
        param.beginChangeGesture();
        dragStartAmount = param.getValue();
        repaint();
    }
}

void BandDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const auto geo = geometry();

    if (dragHandle >= 0)
    {
        if (!geo.hasAxis())
            return; // no axis, no frequency under the pointer

        const auto k = dragHandle;
        auto f = geo.hzAtX (e.position.x);
        // Lower neighbour, upper neighbour, own range: the last limit wins a conflict.
        if (k > 0)
            f = std::max (f, minSplitRatio * splitHz (k - 1));
        if (k < numSplits - 1)
            f = std::min (f, splitHz (k + 1) / minSplitRatio);

        auto& param = *params[(size_t)k];
        const auto& range = param.getNormalisableRange();
        f = juce::jlimit (range.start, range.end, f);
        param.setValueNotifyingHost (param.convertTo0to1 (f));
        repaint();
    }
    else if (dragBand >= 0)
    {
        if (!(geo.pixelsPerAmount() > 0.0f))
            return; // a plot without height has no travel to map

        const auto dy = (float)e.getDistanceFromDragStartY(); // positive downwards
        const auto a = juce::jlimit (0.0f, 1.0f, dragStartAmount - dy / geo.pixelsPerAmount());
        auto& param = amountParam (dragBand);
        param.setValueNotifyingHost (param.convertTo0to1 (a));
        repaint();
    }
}

void BandDisplay::mouseUp (const juce::MouseEvent& e)
{
    endOpenGesture();
    updateHover (e.position);
    repaint();
}

void BandDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    juce::RangedAudioParameter* target = nullptr;
    if (const auto k = handleAt (e.position); k >= 0)
        target = params[(size_t)k];
    else if (const auto b = bandAt (e.position); b >= 0)
        target = &amountParam (b);

    if (target == nullptr)
        return;

    // A reset ignores the spacing rule of dragging: the default is where the user asked to go.
    target->beginChangeGesture();
    target->setValueNotifyingHost (target->getDefaultValue());
    target->endChangeGesture();
    repaint();
}

juce::String BandDisplay::getTooltip()
{
    if (dragHandle >= 0 || dragBand >= 0)
        return {};

    const auto& v = ondrel::voicings;
    if (hoverHandle >= 0)
        return juce::String ("Drag to move the split between ") + v[(size_t)hoverHandle].name + " and " +
               v[(size_t)hoverHandle + 1].name + ". Double-click to reset.";
    if (hoverBand >= 0)
        return juce::String ("Drag up or down to set how much chorus ") + v[(size_t)hoverBand].name +
               " gets. Double-click to reset.";
    return {};
}

//==============================================================================

bool BandDisplay::StillState::operator== (const StillState& other) const noexcept
{
    return values == other.values && rate == other.rate && spread == other.spread && sync == other.sync &&
           syncNote == other.syncNote && hoverBand == other.hoverBand && dragBand == other.dragBand;
}

BandDisplay::StillState BandDisplay::stillState() const
{
    StillState state;
    for (size_t i = 0; i < params.size(); ++i)
        state.values[i] = params[i]->getValue();
    state.rate = processor.apvts.getRawParameterValue (ParamIDs::rate)->load();
    state.spread = processor.apvts.getRawParameterValue (ParamIDs::spread)->load();
    state.sync = processor.apvts.getRawParameterValue (ParamIDs::sync)->load();
    state.syncNote = processor.apvts.getRawParameterValue (ParamIDs::syncNote)->load();
    state.hoverBand = hoverBand;
    state.dragBand = dragBand;
    return state;
}

void BandDisplay::paint (juce::Graphics& g)
{
    const auto geo = geometry();
    const auto x = boundaries (geo);

    if (cacheStillLayer)
    {
        // The picture changes with the values it shows; size and display scale the cache
        // notices itself.
        if (const auto state = stillState(); state != stillLayerState)
        {
            stillLayerState = state;
            stillLayer.invalidate();
        }
        stillLayer.draw (g, getLocalBounds(), backdrop != nullptr,
                         [&] (juce::Graphics& layer) { paintStill (layer, geo, x); });
    }
    else
    {
        paintStill (g, geo, x);
    }

    paintBandWaves (g, geo, x);
    // Last, so the dividers and their tags lie over the waves and the header.
    paintDividers (g, geo, x);
}

void BandDisplay::setBackdrop (std::function<void (juce::Graphics&)> paintBackdrop)
{
    backdrop = std::move (paintBackdrop);
    setOpaque (backdrop != nullptr);
    stillLayer.invalidate();
    repaint();
}

void BandDisplay::paintStill (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x) const
{
    if (backdrop != nullptr)
        backdrop (g);

    g.setColour (juce::Colour (backgroundColour));
    g.fillRoundedRectangle (0.0f, 0.0f, (float)getWidth(), (float)getHeight(), cornerRadius);

    paintGrid (g, geo);
    paintHighlight (g, geo, x);
    // The header lies above the plot, so the waves drawn later never cover it.
    paintBandHeaders (g, x);
}

void BandDisplay::paintGrid (juce::Graphics& g, const Geometry& geo) const
{
    const auto yF = geo.floorY();
    const auto labelFont = look::font (scaleTextSize, look::Weight::regular, 0.0f);

    for (const auto hz : gridHz)
    {
        const auto x = geo.xForHz (hz);
        if (geo.plotHeight > 0.0f)
        {
            g.setColour (juce::Colour (gridColour));
            g.fillRect (juce::Rectangle<float> ((float)juce::roundToInt (x), geo.plotTop(), 1.0f, geo.plotHeight));
        }
        g.setColour (juce::Colour (scaleTextColour));
        look::drawTextAt (g, gridLabel (hz), labelFont, x, yF + scaleBaselineBelowFloor,
                          juce::Justification::horizontallyCentred);
    }

    if (geo.plotWidth > 0.0f)
    {
        g.setColour (juce::Colour (gridColour));
        g.fillRect (juce::Rectangle<float> (geo.plotLeft(), (float)juce::roundToInt (yF), geo.plotWidth, 1.0f));
    }
}

namespace
{
/** Everything of a band is cut at its column. Automation can cross the splits; a column
    that ends before it starts shows nothing. */
void clipToColumn (juce::Graphics& g, const Geometry& geo, float x0, float x1)
{
    g.reduceClipRegion (juce::roundToInt (x0), juce::roundToInt (geo.plotTop()),
                        std::max (juce::roundToInt (x1 - x0), 0), juce::roundToInt (geo.plotHeight));
}
} // namespace

void BandDisplay::paintHighlight (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x) const
{
    for (int b = 0; b < ondrel::numBands; ++b)
    {
        if (b != hoverBand && b != dragBand)
            continue;

        const auto x0 = x[(size_t)b];
        const auto x1 = x[(size_t)b + 1];
        juce::Graphics::ScopedSaveState column (g);
        clipToColumn (g, geo, x0, x1);
        g.setColour (juce::Colour (columnHighlightColour));
        g.fillRect (juce::Rectangle<float> (x0, geo.plotTop(), x1 - x0, geo.plotHeight));
    }
}

BandDisplay::Wave BandDisplay::wave (int b, const Geometry& geo, const Geometry::Boundaries& x) const
{
    // One load each; values from different audio blocks are fine on screen.
    auto& tree = processor.apvts;
    const auto depth = tree.getRawParameterValue (ParamIDs::depth)->load();
    const auto lush = tree.getRawParameterValue (ParamIDs::lush)->load();
    const auto& voicing = ondrel::voicings[(size_t)b];

    Wave w;
    w.x0 = x[(size_t)b];
    w.x1 = x[(size_t)b + 1];
    w.amount = amount (b);
    w.y0 = geo.floorY() - waveLift - geo.pixelsPerAmount() * w.amount;
    w.amplitude = (bloomFloor + bloomShare * processor.bloomLevel[(size_t)b].load()) *
                  std::min (amountToFullSwing * w.amount, 1.0f) *
                  (swingBase + swingPerDepth * depth * voicing.depthMs / referenceDepthMs);
    w.lush = lush;
    // Without swing every phase draws the same lines.
    w.phase = w.amplitude != 0.0f ? processor.bandPhase[(size_t)b].load() : 0.0f;
    return w;
}

bool BandDisplay::Wave::operator== (const Wave& other) const noexcept
{
    return x0 == other.x0 && x1 == other.x1 && amount == other.amount && y0 == other.y0 &&
           amplitude == other.amplitude && lush == other.lush && phase == other.phase;
}

juce::Rectangle<int> BandDisplay::Wave::bounds (const Geometry& geo) const
{
    // The swing, the voice lines' lush shift and the thicker line's half width (0.8), up to
    // whole pixels.
    constexpr float strokeMargin = 1.0f;
    const auto reach = amplitude + lushOffset * lush * amount + strokeMargin;
    const auto left = juce::roundToInt (x0);
    const auto top = std::max ((int)std::floor (y0 - reach), juce::roundToInt (geo.plotTop()));
    const auto bottom = std::min ((int)std::ceil (y0 + reach), juce::roundToInt (geo.floorY()));
    return {left, top, std::max (juce::roundToInt (x1 - x0), 0), std::max (bottom - top, 0)};
}

void BandDisplay::repaintMoved()
{
    if (const auto state = stillState(); state != tickState)
    {
        tickState = state;
        tickWaves.fill (std::nullopt);
        repaint();
        return;
    }

    const auto geo = geometry();
    const auto x = boundaries (geo);
    for (int b = 0; b < ondrel::numBands; ++b)
    {
        const auto now = wave (b, geo, x);
        auto& before = tickWaves[(size_t)b];
        if (before.has_value() && *before == now)
            continue;

        // Below the lowest swing the body is one even fill that does not change: only the
        // rows the old and the new lines pass through are painted again.
        auto area = now.bounds (geo);
        if (before.has_value())
            area = area.getUnion (before->bounds (geo));
        repaint (area);
        before = now;
    }
}

void BandDisplay::paintBandWaves (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x) const
{
    const auto yF = geo.floorY();

    for (int b = 0; b < ondrel::numBands; ++b)
    {
        const auto w = wave (b, geo, x);
        const auto x0 = w.x0;
        const auto x1 = w.x1;
        const auto a = w.amount;
        const auto y0 = w.y0;
        const auto amplitude = w.amplitude;
        const auto phase = w.phase;
        const auto lush = w.lush;
        const auto bc = juce::Colour (OndrelColours::band[(size_t)b]);
        const auto& voicing = ondrel::voicings[(size_t)b];

        if (!g.clipRegionIntersects (w.bounds (geo).withBottom (juce::roundToInt (yF))))
            continue; // nothing of this band in the area being painted

        juce::Graphics::ScopedSaveState column (g);
        clipToColumn (g, geo, x0, x1);

        const auto wavelength = wavelengthBase + wavelengthPerVoice / (float)voicing.voices;
        const auto waveY = [&] (float sx, float offset)
        { return y0 + amplitude * std::sin (twoPi * ((sx - x0) / wavelength - phase - offset)); };

        // Samples every 2 px from just left of the column to just past its right edge.
        const auto sampleX = [x0] (int i) { return x0 - sampleStep + sampleStep * (float)i; };
        const auto lastX = x1 + sampleStep;

        const auto samples = (int)((lastX - sampleX (0)) / sampleStep) + 2;
        const auto traceWave = [&] (float offset, float shift)
        {
            juce::Path path;
            path.preallocateSpace (3 * samples + 8);
            path.startNewSubPath (sampleX (0), waveY (sampleX (0), offset) + shift);
            for (int i = 1; sampleX (i) <= lastX; ++i)
                path.lineTo (sampleX (i), waveY (sampleX (i), offset) + shift);
            return path;
        };

        auto body = traceWave (0.0f, 0.0f);
        body.lineTo (lastX, yF);
        body.lineTo (sampleX (0), yF);
        body.closeSubPath();
        g.setColour (bc.withAlpha (bodyAlpha.at (a)));
        g.fillPath (body);

        // The band's other voices, a fraction of a cycle apart; lush pulls them up and down
        // off the main wave in the order the chorus seats them.
        const auto n = voicing.voices;
        if (n >= 2)
        {
            g.setColour (bc.withAlpha (voiceAlpha.at (a)));
            for (int v = 1; v < n; ++v)
            {
                const auto seat = (v + n / 2) % n;
                const auto shift = (2.0f * (float)seat / (float)(n - 1) - 1.0f) * lushOffset * lush * a;
                g.strokePath (traceWave ((float)v / (float)n, shift), juce::PathStrokeType (voiceThickness));
            }
        }

        g.setColour (bc.withAlpha (mainAlpha.at (a)));
        g.strokePath (traceWave (0.0f, 0.0f), juce::PathStrokeType (mainThickness));
    }
}

void BandDisplay::paintBandHeaders (juce::Graphics& g, const Geometry::Boundaries& x) const
{
    auto& tree = processor.apvts;
    const auto rate = tree.getRawParameterValue (ParamIDs::rate)->load();
    const auto spread = tree.getRawParameterValue (ParamIDs::spread)->load();
    const auto synced = tree.getRawParameterValue (ParamIDs::sync)->load() > 0.5f;
    const auto& note = ondrel::params::syncNoteAt (tree.getRawParameterValue (ParamIDs::syncNote)->load());
    const auto nameFont = look::font (nameSize, look::Weight::medium, nameTracking);
    const auto detailFont = look::font (detailSize, look::Weight::regular, detailTracking);

    for (int b = 0; b < ondrel::numBands; ++b)
    {
        const auto x0 = x[(size_t)b];
        const auto x1 = x[(size_t)b + 1];
        const auto a = amount (b);
        const auto bc = juce::Colour (OndrelColours::band[(size_t)b]);
        const auto& voicing = ondrel::voicings[(size_t)b];
        const auto w = std::max (x1 - x0 - 2.0f * headerInset, 0.0f);
        const auto cx = x0 + headerInset + 0.5f * w;
        const auto audible = a > audibleAmount;

        g.setColour (bc.withAlpha (audible ? 1.0f : dimmedNameAlpha));
        look::drawTextAt (g, juce::String (voicing.name).toUpperCase(), nameFont, cx, nameBaseline,
                          juce::Justification::horizontallyCentred);

        if (!(w > minDetailWidth))
            continue;

        juce::String detail ("off");
        if (audible)
        {
            const auto ratio = std::pow (voicing.rateRatio, 2.0f * spread);
            // The movement rate the chorus actually runs the band at, written as the rate knob
            // writes it: in Hz, or synced as the note and the band's share of its rate.
            const auto rateShown = !synced ? ondrel::params::rateText (rate * ratio)
                                   : std::abs (ratio - 1.0f) < sameRateTolerance
                                       ? juce::String (note.name)
                                       : juce::String (note.name) + " " + juce::String::charToString (timesSign) +
                                             ondrel::text::fixed (ratio, 2);
            detail = rateShown + "  " + juce::String (juce::roundToInt (a * 100.0f)) + "%";
        }
        g.setColour (juce::Colour (headerDetailColour));
        look::drawTextAt (g, detail, detailFont, cx, detailBaseline, juce::Justification::horizontallyCentred);
    }
}

void BandDisplay::paintDividers (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x) const
{
    const auto yF = geo.floorY();
    const auto tagFont = look::font (tagTextSize, look::Weight::regular, 0.0f);

    for (int k = 0; k < numSplits; ++k)
    {
        const auto dx = x[(size_t)k + 1];
        const auto active = k == hoverHandle || k == dragHandle;
        const auto line = juce::Colour (active ? dividerActiveColour : dividerColour);

        g.setColour (line);
        g.drawLine (dx, dividerTop, dx, yF, active ? activeDividerThickness : dividerThickness);

        const juce::Rectangle<float> tag (dx - 0.5f * tagWidth, yF - tagAboveFloor, tagWidth, tagHeight);
        if (!g.clipRegionIntersects (tag.getSmallestIntegerContainer()))
            continue; // a tick that repaints only the waves above it
        g.setColour (juce::Colour (tagFillColour));
        g.fillRoundedRectangle (tag, 0.5f * tagHeight);
        g.setColour (line);
        const auto rim = tag.reduced (0.5f * tagOutlineThickness);
        g.drawRoundedRectangle (rim, 0.5f * rim.getHeight(), tagOutlineThickness);

        g.setColour (juce::Colour (active ? tagTextActiveColour : tagTextColour));
        look::drawTextAt (g, OndrelChorusProcessor::formatHz (splitHz (k)), tagFont, dx, yF - tagBaselineAboveFloor,
                          juce::Justification::horizontallyCentred);
    }
}
