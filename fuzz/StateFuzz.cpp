// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to setStateInformation, as a host does with whatever a project
// file holds. Whatever the block, the plug-in must come out valid: every parameter inside
// its range, and a save that restores to the same values in a fresh instance.
//
// Any broken rule aborts, which libFuzzer reports as a crash and saves the input.
#include "processor/OndrelChorusProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
// Through the normalised value a skewed parameter can move by a rounding step on each
// restore; anything more is a lost value.
constexpr float roundTripTolerance = 1.0e-6f;

[[noreturn]] void fail (const juce::String& what)
{
    std::fprintf (stderr, "state fuzz: %s\n", what.toRawUTF8());
    std::abort();
}

void expectValid (OndrelChorusProcessor& p, const char* when)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr)
            fail (juce::String (when) + ": a parameter without a range");

        const float normalised = ranged->getValue();
        const float value = p.apvts.getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();
        if (!(normalised >= 0.0f && normalised <= 1.0f) || !(value >= range.start && value <= range.end))
            fail (juce::String (when) + ": " + ranged->paramID + " out of range (value " + juce::String (value) +
                  ", normalised " + juce::String (normalised) + ")");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The parameter tree starts a timer, which needs the message manager. libFuzzer ends
    // the process with exit(), where shutting the framework down from a static destructor
    // would meet its own statics already destroyed: it stays up until the process ends.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t)std::numeric_limits<int>::max())
        return 0;

    OndrelChorusProcessor restored;
    restored.setStateInformation (data, (int)size);
    expectValid (restored, "after restoring the input");

    juce::MemoryBlock saved;
    restored.getStateInformation (saved);

    OndrelChorusProcessor again;
    again.setStateInformation (saved.getData(), (int)saved.getSize());
    expectValid (again, "after restoring its save");

    const auto& first = restored.getParameters();
    const auto& second = again.getParameters();
    for (int i = 0; i < first.size(); ++i)
        if (std::abs (first[i]->getValue() - second[i]->getValue()) > roundTripTolerance)
            fail ("parameter " + juce::String (i) + " did not survive save and restore: " +
                  juce::String (first[i]->getValue()) + " became " + juce::String (second[i]->getValue()));

    return 0;
}
