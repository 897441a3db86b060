// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the saved-state restore, as a host does with whatever a project
// file holds. Whatever the block, the parameters must come out valid: every one inside
// its range, and a save that restores to the same values in a fresh instance. It runs the
// engine's parameter store, which the adapter matches to the bit (adapter_test).
//
// Any broken rule aborts, which libFuzzer reports as a crash and saves the input.
#include "parameters/ParameterStore.h"
#include "state/SavedState.h"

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

void expectValid (const ondrel::params::ParameterStore& store, const char* when)
{
    for (size_t i = 0; i < ondrel::params::table.size(); ++i)
    {
        const auto& p = ondrel::params::table[i];
        const float normalised = store.normalised ((int)i);
        const float value = store.get ((int)i);
        if (!(normalised >= 0.0f && normalised <= 1.0f) || !(value >= p.min && value <= p.max))
            fail (juce::String (when) + ": " + p.id + " out of range (value " + juce::String (value) + ", normalised " +
                  juce::String (normalised) + ")");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // libFuzzer ends the process with exit(), where shutting the framework down from a
    // static destructor would meet its own statics already destroyed: it stays up until
    // the process ends.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t)std::numeric_limits<int>::max())
        return 0;

    ondrel::params::ParameterStore restored;
    ondrel::state::StoreState restoredState;
    restoredState.restore (restored, data, (int)size);
    expectValid (restored, "after restoring the input");

    juce::MemoryBlock saved;
    restoredState.save (restored, saved);

    ondrel::params::ParameterStore again;
    ondrel::state::StoreState againState;
    againState.restore (again, saved.getData(), (int)saved.getSize());
    expectValid (again, "after restoring its save");

    for (int i = 0; i < ondrel::params::numParameters; ++i)
        if (std::abs (restored.normalised (i) - again.normalised (i)) > roundTripTolerance)
            fail ("parameter " + juce::String (i) + " did not survive save and restore: " +
                  juce::String (restored.normalised (i)) + " became " + juce::String (again.normalised (i)));

    return 0;
}
