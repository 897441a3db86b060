// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <any>
#include <functional>
#include <vector>

/** Undo and redo of what is changed in the window.

    A step is one gesture: everything that changes between the first parameter gesture
    starting and the last one ending (a knob drag, a divider drag that pushes a neighbour,
    a click on a switch, a double-click reset). A change without a gesture is a host's
    (automation, a program change, a restored state) and is no step. The window groups
    changes of its own that span many gestures (a preset load) with `ScopedStep`.

    Undo and redo set the parameters back through gestures, so the host records them as
    edits like any other; while they do, nothing is recorded.

    Message thread only. The parameters must outlive the history. */
class EditHistory : private juce::AudioProcessorParameter::Listener
{
public:
    explicit EditHistory (juce::AudioProcessor& processor);
    ~EditHistory() override;

    bool canUndo() const noexcept { return !undoSteps.empty(); }
    bool canRedo() const noexcept { return !redoSteps.empty(); }

    /** Sets back the last step's parameters, or does nothing when there is none; a
        gesture still under way is finished first. */
    void undo();
    void redo();

    /** Forgets every step. */
    void clear();

    /** Called after every change of what can be undone or redone. */
    std::function<void()> onChange;

    /** What the window shows beside the parameters (the preset the setting was loaded
        as): taken as a step begins and as it ends, and given back after the step's
        parameters are set back by undo (the first) or redo (the second). */
    std::function<std::any()> captureContext;
    std::function<void (const std::any& context)> restoreContext;

    /** Undoes or redoes a step in place of setting its parameters back: for a change of
        more than parameters (which of the A/B settings is active). Returns false when it
        cannot, and the parameters are set back as usual. Nothing it sets is recorded. */
    using Replay = std::function<bool (bool forwards)>;

    /** Makes everything changed while it lives one step, with `replay` (if any) as the
        way to undo and redo it; such a step is kept even when no parameter changed. */
    class ScopedStep
    {
    public:
        explicit ScopedStep (EditHistory& h, Replay replay = {}) : history (h) { history.begin (std::move (replay)); }
        ~ScopedStep() { history.end(); }

    private:
        EditHistory& history;
        JUCE_DECLARE_NON_COPYABLE (ScopedStep)
    };

    /** Steps kept; the oldest go first. */
    static constexpr size_t maxSteps = 200;

private:
    struct Change
    {
        juce::AudioProcessorParameter* parameter;
        float before, after; // normalised
    };
    struct Step
    {
        std::vector<Change> changes;
        Replay replay;
        std::any before, after; // captureContext's, as the step began and ended
    };

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override;

    void begin (Replay replay = {});
    void end();
    void apply (const Step& step, bool forwards);
    std::any capture() const { return captureContext ? captureContext() : std::any(); }
    void replayLast (std::vector<Step>& from, std::vector<Step>& to, bool forwards);
    void changed();

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::vector<float> valuesAtStart;
    Replay replayOfOpenStep;
    std::any contextAtStart;
    std::vector<Step> undoSteps, redoSteps;
    int openGestures = 0;
    bool replaying = false;

    JUCE_DECLARE_NON_COPYABLE (EditHistory)
};
