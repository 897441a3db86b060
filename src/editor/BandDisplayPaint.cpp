// SPDX-License-Identifier: GPL-3.0-or-later
// What the band display paints: the still picture (background, grid, scale, highlight and
// band headers), the moving waves over it, and the dividers with their tags on top. Where
// everything sits is BandDisplayGeometry's.
#include "editor/BandDisplay.h"

#include "corvel/Look.h"
#include "dsp/Voicings.h"
#include "editor/OndrelColours.h"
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
                const auto shift = (2.0f * (float)seat / (float)(n - 1) - 1.0f) * Wave::lushOffset * lush * a;
                g.strokePath (traceWave ((float)v / (float)n, shift), juce::PathStrokeType (voiceThickness));
            }
        }

        g.setColour (bc.withAlpha (mainAlpha.at (a)));
        g.strokePath (traceWave (0.0f, 0.0f), juce::PathStrokeType (mainThickness));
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
