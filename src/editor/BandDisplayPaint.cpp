// SPDX-License-Identifier: GPL-3.0-or-later
// What the band display paints: the still picture (background, grid, scale, highlight and
// band headers), the moving waves over it, and the dividers with their tags on top. Where
// everything sits is BandDisplayGeometry's.
#include "editor/BandDisplay.h"

#include "corvel/Look.h"
#include "dsp/Voicings.h"
#include "editor/OndrelColours.h"
#include "editor/StripCompose.h"
#include "parameters/NumberText.h"
#include "parameters/Parameters.h"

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

// The wave of a band.
constexpr float wavelengthBase = 46.0f; // pixels; fewer voices give longer waves
constexpr float wavelengthPerVoice = 44.0f;
constexpr float sampleStep = 2.0f; // pixels between wave samples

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

/** Everything of a band is cut at its column. Automation can cross the splits; a column
    that ends before it starts shows nothing. */
void clipToColumn (juce::Graphics& g, const Geometry& geo, float x0, float x1)
{
    g.reduceClipRegion (juce::roundToInt (x0), juce::roundToInt (geo.plotTop()),
                        std::max (juce::roundToInt (x1 - x0), 0), juce::roundToInt (geo.plotHeight));
}
} // namespace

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
        // Where a band's lines are composed over the still picture here, that strip is
        // drawn once, opaque, in place of the picture's copy and the lines' blend.
        const auto placed = placeWaves (g, geo, x);
        juce::RectangleList<int> composed;
        for (const auto& p : placed)
            if (!p.composed.isEmpty())
                composed.addWithoutMerging (p.composed);
        stillLayer.draw (
            g, getLocalBounds(), backdrop != nullptr, [&] (juce::Graphics& layer) { paintStill (layer, geo, x); },
            composed);
        paintPlacedWaves (g, geo, placed);
    }
    else
    {
        paintStill (g, geo, x);
        paintBandWaves (g, geo, x);
    }

    // Last, so the dividers and their tags lie over the waves and the header.
    paintDividers (g, geo, x);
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

namespace
{
/** Rounds to a step fine enough to be invisible and coarse enough that a shape moved by
    whole pixels (up to 8192 from where it was made) is moved exactly, so the renderer lays
    down exactly the same coverage wherever the shape is drawn. */
constexpr float stepsPerPixel = 2048.0f;
float onRendererStep (float v) noexcept { return std::round (v * stepsPerPixel) / stepsPerPixel; }

juce::Path onRendererSteps (const juce::Path& path)
{
    juce::Path snapped;
    snapped.preallocateSpace (64);
    for (juce::Path::Iterator i (path); i.next();)
    {
        using E = juce::Path::Iterator;
        switch (i.elementType)
        {
        case E::startNewSubPath:
            snapped.startNewSubPath (onRendererStep (i.x1), onRendererStep (i.y1));
            break;
        case E::lineTo:
            snapped.lineTo (onRendererStep (i.x1), onRendererStep (i.y1));
            break;
        case E::quadraticTo:
            snapped.quadraticTo (onRendererStep (i.x1), onRendererStep (i.y1), onRendererStep (i.x2),
                                 onRendererStep (i.y2));
            break;
        case E::cubicTo:
            snapped.cubicTo (onRendererStep (i.x1), onRendererStep (i.y1), onRendererStep (i.x2), onRendererStep (i.y2),
                             onRendererStep (i.x3), onRendererStep (i.y3));
            break;
        case E::closePath:
            snapped.closeSubPath();
            break;
        }
    }
    return snapped;
}

/** A band's body fill and lines at phase 0, in device pixels from `origin` (a whole device
    pixel of the display), sampled over one wavelength more than the column to its left:
    shifted right by a whole number of pixels, they show any phase. */
struct WaveShapes
{
    juce::Point<int> origin;
    juce::Rectangle<int> extent; // from the origin: every pixel the shapes touch
    juce::Path body, main;
    std::vector<juce::Path> voices;
};

float wavelengthOf (int band)
{
    return wavelengthBase + wavelengthPerVoice / (float)ondrel::voicings[(size_t)band].voices;
}

WaveShapes waveShapes (int band, const ondrel::BandWave& w, float floorY, float scale)
{
    const auto& voicing = ondrel::voicings[(size_t)band];
    const auto wavelength = wavelengthOf (band);
    const auto a = w.amount;

    // Samples every 2 px on the column's own grid, from a wavelength and a margin left of
    // the column to just past its right edge.
    const auto firstSample = -sampleStep * std::ceil ((wavelength + 3.0f * sampleStep) / sampleStep);
    const auto lastSample = sampleStep * std::ceil ((w.x1 - w.x0 + sampleStep) / sampleStep);
    const auto samples = (int)std::lround ((lastSample - firstSample) / sampleStep) + 1;

    constexpr float strokeMargin = 2.0f; // the thicker line's half width and its joins
    const auto reach = w.amplitude + ondrel::BandWave::lushOffset * w.lush * a + strokeMargin;
    WaveShapes shapes;
    shapes.origin = {(int)std::floor ((w.x0 + firstSample - strokeMargin) * scale),
                     (int)std::floor ((w.y0 - reach) * scale)};
    const auto right = (int)std::ceil ((w.x0 + lastSample + strokeMargin) * scale);
    const auto bottom = (int)std::ceil (floorY * scale) + 1;
    shapes.extent = {0, 0, right - shapes.origin.x, std::max (bottom - shapes.origin.y, 1)};

    const auto toX = [&] (float u) { return (w.x0 + u) * scale - (float)shapes.origin.x; };
    const auto toY = [&] (float y) { return y * scale - (float)shapes.origin.y; };
    const auto traceWave = [&] (float offset, float shift)
    {
        juce::Path path;
        path.preallocateSpace (3 * samples + 8);
        for (int i = 0; i < samples; ++i)
        {
            const auto u = firstSample + sampleStep * (float)i;
            const auto y = w.y0 + w.amplitude * std::sin (twoPi * (u / wavelength - offset)) + shift;
            const auto x = onRendererStep (toX (u));
            if (i == 0)
                path.startNewSubPath (x, onRendererStep (toY (y)));
            else
                path.lineTo (x, onRendererStep (toY (y)));
        }
        return path;
    };
    const auto stroked = [scale] (const juce::Path& line, float thickness)
    {
        juce::Path outline;
        juce::PathStrokeType (thickness * scale).createStrokedPath (outline, line);
        return onRendererSteps (outline);
    };

    auto line = traceWave (0.0f, 0.0f);
    shapes.body = line;
    shapes.body.lineTo (onRendererStep (toX (lastSample)), onRendererStep (toY (floorY)));
    shapes.body.lineTo (onRendererStep (toX (firstSample)), onRendererStep (toY (floorY)));
    shapes.body.closeSubPath();

    // The band's other voices, a fraction of a cycle apart; lush pulls them up and down off
    // the main wave in the order the chorus seats them.
    const auto n = voicing.voices;
    for (int v = 1; v < n; ++v)
    {
        const auto seat = (v + n / 2) % n;
        const auto shift = (2.0f * (float)seat / (float)(n - 1) - 1.0f) * ondrel::BandWave::lushOffset * w.lush * a;
        shapes.voices.push_back (stroked (traceWave ((float)v / (float)n, shift), voiceThickness));
    }
    shapes.main = stroked (line, mainThickness);
    return shapes;
}

/** Fills the shapes in their band's colours, moved by `offset` device pixels (a whole number
    of sub-steps). */
void fillWaveShapes (juce::Graphics& g, const WaveShapes& shapes, int band, float amount, juce::Point<float> offset)
{
    const auto bc = juce::Colour (OndrelColours::band[(size_t)band]);
    const auto at = juce::AffineTransform::translation (offset);
    g.setColour (bc.withAlpha (bodyAlpha.at (amount)));
    g.fillPath (shapes.body, at);
    g.setColour (bc.withAlpha (voiceAlpha.at (amount)));
    for (const auto& voice : shapes.voices)
        g.fillPath (voice, at);
    g.setColour (bc.withAlpha (mainAlpha.at (amount)));
    g.fillPath (shapes.main, at);
}
/** How finely the lines move: in quarters of a pixel of the layout (as smooth to the eye as
    moving them freely), in whole device pixels from four device pixels per layout pixel up.
    A power of two, so a sub-step is an exact move of the shapes. */
int subStepsAt (float scale) noexcept { return scale < 2.0f ? 4 : scale < 4.0f ? 2 : 1; }

} // namespace

bool BandDisplay::WaveStrip::shows (const Wave& w, float floorY, float scale) const noexcept
{
    return drawnScale == scale && drawnFloor == floorY && w.x0 == drawn.x0 && w.x1 == drawn.x1 &&
           w.amount == drawn.amount && w.y0 == drawn.y0 && w.amplitude == drawn.amplitude && w.lush == drawn.lush;
}

namespace
{
/** How far a band's lines have moved at its phase: whole device pixels and the sub-step. */
struct WaveStep
{
    int wholePixels, subStep;
    float subShift;
};

WaveStep waveStepAt (int band, const ondrel::BandWave& w, float scale)
{
    // The phase moves the lines in sub-steps of a device pixel: one picture of them at
    // phase 0 for each sub-step, moved by whole pixels, then shows every phase, and the
    // straight drawing moves the same shapes as far.
    const auto subSteps = subStepsAt (scale);
    const auto cycle = w.phase - std::floor (w.phase);
    const auto steps = (int)std::lround (cycle * wavelengthOf (band) * scale * (float)subSteps);
    return {steps / subSteps, steps % subSteps, (float)(steps % subSteps) / (float)subSteps};
}

/** `area` (g's device pixels) without the rows at its top and bottom that g's clip misses:
    the clip's bounds span every area a tick repaints, a band's lines only some of the rows.
    A row the clip misses between two it lets through is kept; it costs only its blend. */
juce::Rectangle<int> rowsTheClipReaches (juce::Graphics& g, juce::Rectangle<int> area, float scale)
{
    juce::Graphics::ScopedSaveState probe (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    const auto reaches = [&] (int y) { return g.clipRegionIntersects (area.withY (y).withHeight (1)); };
    auto top = area.getY(), bottom = area.getBottom();
    while (top < bottom && !reaches (top))
        ++top;
    while (bottom > top && !reaches (bottom - 1))
        --bottom;
    return area.withTop (top).withBottom (bottom);
}

/** The column's part of g's clip, in g's device pixels. */
juce::Rectangle<int> columnInDevicePixels (juce::Graphics& g, const Geometry& geo, float x0, float x1, float scale)
{
    juce::Graphics::ScopedSaveState probe (g);
    clipToColumn (g, geo, x0, x1);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    return g.getClipBounds();
}
} // namespace

BandDisplay::PlacedWaves BandDisplay::placeWaves (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x)
{
    const auto yF = geo.floorY();
    // Device pixels per unit of g: the display scale times any scaling of the component.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    static_assert (maxWaveSubSteps == 4, "a picture for each of subStepsAt's sub-steps");

    // Composed only over an opaque still picture, which then is what lies beneath the lines,
    // and only where device pixels map whole onto g's.
    const auto composes = backdrop != nullptr && ondrel::compose::isExact (g);
    const juce::Rectangle<int> stillArea{(int)std::ceil ((float)getWidth() * scale),
                                         (int)std::ceil ((float)getHeight() * scale)};
    juce::RectangleList<int> drawnBefore; // what earlier bands' pictures cover

    PlacedWaves placed;
    for (int b = 0; b < ondrel::numBands; ++b)
    {
        const auto w = wave (b, geo, x);
        if (!g.clipRegionIntersects (w.bounds (geo).withBottom (juce::roundToInt (yF))))
            continue; // nothing of this band in the area being painted

        const auto step = waveStepAt (b, w, scale);
        auto& strip = waveStrips[(size_t)b];
        if (!strip.shows (w, yF, scale))
        {
            for (auto& picture : strip.pictures)
                picture = {};
            strip.drawn = w;
            strip.drawnFloor = yF;
            strip.drawnScale = scale;
        }
        auto& picture = strip.pictures[(size_t)step.subStep];
        if (picture.isNull())
        {
            const auto shapes = waveShapes (b, w, yF, scale);
            // One pixel wider, for the sub-step.
            picture = juce::Image (juce::Image::ARGB, shapes.extent.getWidth() + 1, shapes.extent.getHeight(), true);
            juce::Graphics onPicture (picture);
            fillWaveShapes (onPicture, shapes, b, w.amount, {step.subShift, 0.0f});
            strip.origin = shapes.origin;
        }

        auto& p = placed[(size_t)b];
        p.picture = &picture;
        p.at = strip.origin + juce::Point<int> (step.wholePixels, 0);
        p.x0 = w.x0;
        p.x1 = w.x1;
        if (composes)
        {
            auto area = columnInDevicePixels (g, geo, w.x0, w.x1, scale)
                            .getIntersection (picture.getBounds() + p.at)
                            .getIntersection (stillArea);
            area = rowsTheClipReaches (g, area, scale);
            // Over an earlier band's lines (columns that touch) the renderer blends, as it
            // would over anything but the still picture.
            if (!drawnBefore.intersectsRectangle (area))
                p.composed = area;
            drawnBefore.addWithoutMerging (area);
        }
    }
    return placed;
}

void BandDisplay::paintPlacedWaves (juce::Graphics& g, const Geometry& geo, const PlacedWaves& placed)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    for (const auto& p : placed)
    {
        if (p.picture == nullptr)
            continue;
        if (!p.composed.isEmpty())
        {
            ondrel::compose::drawComposed (g, stillLayer.currentPicture(), *p.picture, p.at, p.composed, composedStrip);
            continue;
        }
        juce::Graphics::ScopedSaveState column (g);
        clipToColumn (g, geo, p.x0, p.x1);
        // In device pixels, the display's origin where it was: whole-pixel moves of a
        // picture are then copies.
        g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        g.setOpacity (1.0f);
        g.drawImageAt (*p.picture, p.at.x, p.at.y);
    }
}

void BandDisplay::paintBandWaves (juce::Graphics& g, const Geometry& geo, const Geometry::Boundaries& x)
{
    const auto yF = geo.floorY();
    // Device pixels per unit of g: the display scale times any scaling of the component.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    for (int b = 0; b < ondrel::numBands; ++b)
    {
        const auto w = wave (b, geo, x);
        if (!g.clipRegionIntersects (w.bounds (geo).withBottom (juce::roundToInt (yF))))
            continue; // nothing of this band in the area being painted

        const auto step = waveStepAt (b, w, scale);
        // In device pixels, the display's origin where it was: whole-pixel moves of a
        // shape are then exact.
        const auto inDevicePixels = juce::AffineTransform::scale (1.0f / scale);

        // Straight: the same shapes as the pictures, composed over transparency first as the
        // picture is, then laid over the display in one go. The layer reaches past both edges
        // of the column and is emptied there, so the column cuts the shapes as it cuts the
        // picture: the renderer's own edges, which it treats apart, never lie inside the column.
        juce::Graphics::ScopedSaveState column (g);
        const auto columnArea = columnInDevicePixels (g, geo, w.x0, w.x1, scale);
        if (columnArea.isEmpty())
            continue;
        const auto shapes = waveShapes (b, w, yF, scale);
        const auto offset = shapes.origin + juce::Point<int> (step.wholePixels, 0);
        const auto placed = shapes.extent.withWidth (shapes.extent.getWidth() + 1) + offset;
        const auto layer = columnArea.withLeft (std::min (columnArea.getX(), placed.getX() - 1))
                               .withRight (std::max (columnArea.getRight(), placed.getRight() + 1));
        g.addTransform (inDevicePixels);
        g.reduceClipRegion (layer);
        g.beginTransparencyLayer (1.0f);
        fillWaveShapes (g, shapes, b, w.amount, offset.toFloat() + juce::Point<float> (step.subShift, 0.0f));
        g.setColour (juce::Colours::transparentBlack);
        g.getInternalContext().fillRect (layer.withRight (columnArea.getX()), true);
        g.getInternalContext().fillRect (layer.withLeft (columnArea.getRight()), true);
        g.endTransparencyLayer();
    }
}

void BandDisplay::paintBandHeaders (juce::Graphics& g, const Geometry::Boundaries& x) const
{
    auto& tree = model.tree;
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
        look::drawTextAt (g, ondrel::params::formatHz (splitHz (k)), tagFont, dx, yF - tagBaselineAboveFloor,
                          juce::Justification::horizontallyCentred);
    }
}
