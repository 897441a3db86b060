// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditHistory.h"

#include <utility>

// Turns parameter gestures into undoable steps by comparing every parameter's value at the start
// of the outermost gesture with its value at the end. Finished steps go onto the undo stack; undo
// and redo move a step between the two stacks and play it back through the host. Playback raises
// gestures of its own, which the listener ignores while `replaying` is set.
EditHistory::EditHistory (juce::AudioProcessor& processor) : parameters (processor.getParameters())
{
    for (auto* p : parameters)
        p->addListener (this);
}

EditHistory::~EditHistory()
{
    for (auto* p : parameters)
        p->removeListener (this);
}

void EditHistory::parameterGestureChanged (int, bool starting)
{
    // Gestures come from the window, on the message thread; anything else is not ours.
    if (replaying || !juce::MessageManager::existsAndIsCurrentThread())
        return;
    if (starting)
        begin();
    else if (openGestures > 0) // an end without its start (one begun before we listened)
        end();
}

// Gestures nest: only the first one open takes the snapshot, and a `replay` passed to an inner
// call is dropped.
void EditHistory::begin (Replay replay)
{
    if (openGestures++ > 0)
        return;
    replayOfOpenStep = std::move (replay);
    contextAtStart = capture();
    valuesAtStart.resize ((size_t)parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
        valuesAtStart[(size_t)i] = parameters[i]->getValue();
}

void EditHistory::end()
{
    if (openGestures == 0 || --openGestures > 0)
        return;
    Step step;
    step.replay = std::exchange (replayOfOpenStep, {});
    step.before = std::exchange (contextAtStart, {});
    // Compares end points only, so a parameter moved from 0.2 to 0.7 and back to 0.2 leaves no
    // change.
    for (int i = 0; i < parameters.size(); ++i)
        if (const auto now = parameters[i]->getValue(); now != valuesAtStart[(size_t)i])
            step.changes.push_back ({parameters[i], valuesAtStart[(size_t)i], now});
    if (step.changes.empty() && step.replay == nullptr)
        return;
    step.after = capture();
    undoSteps.push_back (std::move (step));
    if (undoSteps.size() > maxSteps)
        undoSteps.erase (undoSteps.begin());
    // A new step starts from the present state, so steps undone earlier no longer follow from it.
    redoSteps.clear();
    changed();
}

void EditHistory::apply (const Step& step, bool forwards)
{
    const juce::ScopedValueSetter<bool> quiet (replaying, true);
    // A replay that returns true has done the whole step; on false the recorded values and context
    // are applied instead.
    if (step.replay != nullptr && step.replay (forwards))
        return;
    for (const auto& change : step.changes)
    {
        change.parameter->beginChangeGesture();
        change.parameter->setValueNotifyingHost (forwards ? change.after : change.before);
        change.parameter->endChangeGesture();
    }
    if (restoreContext)
        restoreContext (forwards ? step.after : step.before);
}

void EditHistory::undo() { replayLast (undoSteps, redoSteps, false); }

void EditHistory::redo() { replayLast (redoSteps, undoSteps, true); }

// Closing a held drag that changed something clears `redoSteps`, so a redo then finds nothing. The
// drag's own later end is ignored, as the count is already zero.
void EditHistory::replayLast (std::vector<Step>& from, std::vector<Step>& to, bool forwards)
{
    // A drag still held: its step is what the user undoes.
    while (openGestures > 0)
        end();
    if (from.empty())
        return;
    auto step = std::move (from.back());
    from.pop_back();
    apply (step, forwards);
    to.push_back (std::move (step));
    changed();
}

void EditHistory::clear()
{
    undoSteps.clear();
    redoSteps.clear();
    changed();
}

void EditHistory::changed()
{
    if (onChange)
        onChange();
}
