// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/BandDisplay.h"

#include "dsp/Voicings.h"
#include "parameters/Parameters.h"

#include <cmath>

using Geometry = ondrel::BandDisplayGeometry;

// Looks every parameter up by ID once and keeps the pointers, so the tree must outlive the
// display. The order in params is a rule the other methods index by: splits at 0 to 2, amounts
// from 3, so amountParam (2) reads params[5].
BandDisplay::BandDisplay (const ondrel::EditorModel& m) : model (m)
{
    for (size_t k = 0; k < ParamIDs::split.size(); ++k)
        params[k] = model.tree.getParameter (ParamIDs::split[k]);
    for (size_t b = 0; b < ParamIDs::amount.size(); ++b)
        params[ParamIDs::split.size() + b] = model.tree.getParameter (ParamIDs::amount[b]);

    for ([[maybe_unused]] auto* param : params)
        jassert (param != nullptr); // all seven are part of the fixed parameter set

    auto& tree = model.tree;
    // These point at the plain values in the parameters' own units, while getValue() on the
    // entries of params gives 0 to 1.
    rateValue = tree.getRawParameterValue (ParamIDs::rate);
    spreadValue = tree.getRawParameterValue (ParamIDs::spread);
    syncValue = tree.getRawParameterValue (ParamIDs::sync);
    syncNoteValue = tree.getRawParameterValue (ParamIDs::syncNote);
    depthValue = tree.getRawParameterValue (ParamIDs::depth);
    lushValue = tree.getRawParameterValue (ParamIDs::lush);
}

BandDisplay::~BandDisplay() { endOpenGesture(); }

Geometry BandDisplay::geometry() const { return {(float)getWidth(), (float)getHeight()}; }

// The parameter holds its value as 0 to 1, and its own range turns that into Hz, which the
// geometry's log axis expects.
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
    // A divider takes precedence over the column beneath it, so at most one of the two hover
    // indices is ever set.
    const auto b = h < 0 ? bandAt (p) : -1;
    // Mouse moves arrive far more often than the target changes; without this return each one
    // would repaint the whole display.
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

// Closes whichever gesture is open and clears both indices, so a second call does nothing. That
// lets the destructor, mouseDown and mouseUp call it without checking, and each begin gets exactly
// one end.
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
        // The drag distance is counted from the press, so mouseDrag must subtract it from the
        // amount at the press; using the current value would add the same movement again on each
        // event. With 68 pixels of travel, a start of 0.5 and 17 pixels upwards give 0.75.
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

        auto& param = *params[(size_t)dragHandle];
        const auto& range = param.getNormalisableRange();
        // The neighbours' current splits limit the move and are never pushed along. With splits at
        // 200, 1000 and 5000 Hz, the middle divider can go from 300 to about 3333 Hz, as far as
        // its own range allows.
        const auto f = geo.draggedSplitHz (dragHandle, e.position.x, {splitHz (0), splitHz (1), splitHz (2)},
                                           range.start, range.end);
        param.setValueNotifyingHost (param.convertTo0to1 (f));
        repaint();
    }
    else if (dragBand >= 0)
    {
        if (!geo.hasTravel())
            return; // a plot without height has no travel to map

        const auto dy = (float)e.getDistanceFromDragStartY(); // positive downwards
        const auto a = geo.draggedAmount (dragStartAmount, dy);
        auto& param = amountParam (dragBand);
        param.setValueNotifyingHost (param.convertTo0to1 (a));
        repaint();
    }
}

void BandDisplay::mouseUp (const juce::MouseEvent& e)
{
    endOpenGesture();
    // The hover is not updated while dragging, so it is worked out again where the pointer was
    // released. It may turn out unchanged and repaint nothing, hence the repaint that follows for
    // the ended drag.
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
    // The default is already normalised, so it needs no conversion.
    target->setValueNotifyingHost (target->getDefaultValue());
    target->endChangeGesture();
    repaint();
}

juce::String BandDisplay::getTooltip()
{
    if (dragHandle >= 0 || dragBand >= 0)
        return {};

    const auto& v = ondrel::voicings;
    // Divider k lies between bands k and k + 1, so the last one, 2, names voicings 2 and 3.
    if (hoverHandle >= 0)
        return juce::String ("Drag to move the split between ") + v[(size_t)hoverHandle].name + " and " +
               v[(size_t)hoverHandle + 1].name + ". Double-click to reset.";
    if (hoverBand >= 0)
        return juce::String ("Drag up or down to set how much chorus ") + v[(size_t)hoverBand].name +
               " gets. Double-click to reset.";
    return {};
}

// Exact float comparison is right here because the values are copied, not computed. Depth and lush
// are left out since they only shape the waves, which repaintMoved() compares separately. A value
// newly shown in the still picture must be added here and in stillState(), or its changes go
// unnoticed.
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
    state.rate = rateValue->load();
    state.spread = spreadValue->load();
    state.sync = syncValue->load();
    state.syncNote = syncNoteValue->load();
    state.hoverBand = hoverBand;
    state.dragBand = dragBand;
    return state;
}

void BandDisplay::setBackdrop (std::function<void (juce::Graphics&)> paintBackdrop)
{
    backdrop = std::move (paintBackdrop);
    // JUCE does not paint what lies behind an opaque component, so the backdrop has to cover the
    // full bounds. An empty function makes the display see-through again.
    setOpaque (backdrop != nullptr);
    // StillState knows nothing of the backdrop, so the cached picture has to be dropped by hand.
    stillLayer.invalidate();
    repaint();
}

BandDisplay::Wave BandDisplay::wave (int b, const Geometry& geo, const Geometry::Boundaries& x) const
{
    // One load each; values from different audio blocks are fine on screen.
    const auto depth = depthValue->load();
    const auto lush = lushValue->load();
    const auto& voicing = ondrel::voicings[(size_t)b];

    Wave w;
    w.x0 = x[(size_t)b];
    w.x1 = x[(size_t)b + 1];
    w.amount = amount (b);
    w.y0 = geo.waveBaseline (w.amount);
    // At Bloom level 1, amount 0.2, depth 0.5 and a 2.2 ms voicing, the swing is 1 x 0.5 x (2 +
    // 6.5) = 4.25 pixels. An amount of 0 gives no swing, and the phase is then held at 0 so that a
    // still wave compares equal from tick to tick.
    w.amplitude = Wave::swing (w.amount, model.published.bloomLevel[(size_t)b].load(), depth, voicing.depthMs);
    w.lush = lush;
    // Without swing every phase draws the same lines.
    w.phase = w.amplitude != 0.0f ? model.published.bandPhase[(size_t)b].load() : 0.0f;
    return w;
}

void BandDisplay::repaintMoved()
{
    if (const auto state = stillState(); state != tickState)
    {
        tickState = state;
        // The full repaint covers the old lines wherever they were, so their record is dropped;
        // the next tick finds none and paints each band's rows once more.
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
        // The old rows must be included: if the reach shrinks from 10 to 4 pixels, the new bounds
        // alone would leave the outer parts of the old lines on screen.
        if (before.has_value())
            area = area.getUnion (before->bounds (geo));
        repaint (area);
        before = now;
    }
}
