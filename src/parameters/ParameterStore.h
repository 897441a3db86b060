// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace ondrel::params
{
/** The parameter values the signal path reads: one atomic per parameter in table order,
    in the parameter's own units. The framework's raw parameter values or a
    ParameterStore's; the signal path reads them the same way, by Param, never by ID. */
struct ParameterRefs
{
    std::array<std::atomic<float>*, numParameters> values{};

    /** The value now. Any thread. */
    float load (Param p) const noexcept { return values[(size_t)p]->load (std::memory_order_relaxed); }
    std::atomic<float>& operator[] (Param p) const noexcept { return *values[(size_t)p]; }
};

/** Every parameter's value without the framework's parameter classes, for hosts that are
    not the framework (the LV2) and for programs that need no window. A value set here
    rounds exactly as the framework's parameter of the same kind rounds it, through the
    same range class: setting the same plain or normalised value gives the same bits the
    framework's parameter tree would give the signal path. */
class ParameterStore
{
public:
    /** Every parameter as a fresh framework parameter tree holds it. */
    ParameterStore();

    /** The value the signal path reads, in the parameter's units. Any thread. */
    float get (int index) const noexcept { return plain[(size_t)index].load (std::memory_order_relaxed); }
    float get (Param p) const noexcept { return get ((int)p); }

    /** The normalised value the host sees (a switch keeps what it was set to, as the
        framework's switch does). Any thread. */
    float normalised (int index) const noexcept { return norm[(size_t)index].load (std::memory_order_relaxed); }

    /** Sets parameter `index` from a normalised value, as a host's automation does. Any
        thread; the audio thread reads the new value at its next block. */
    void setNormalised (int index, float normalisedValue) noexcept;

    /** Sets parameter `index` from a value in its own units (clamped and snapped to the
        range). Any thread. */
    void setPlain (int index, float plainValue) noexcept { setNormalised (index, toNormalised (index, plainValue)); }

    /** Sets the value the signal path reads and nothing else: the normalised value and the
        saved tree's marks stay as they are, as when a host that holds the values itself
        (the LV2's control ports) writes the framework's raw value. Any thread. */
    void setValueDirectly (int index, float plainValue) noexcept
    {
        plain[(size_t)index].store (plainValue, std::memory_order_relaxed);
    }

    /** The plain value a normalised one gives, as the framework converts it. Any thread. */
    float toPlain (int index, float normalisedValue) const noexcept;
    /** The normalised value of a plain one, as the framework converts it. Any thread. */
    float toNormalised (int index, float plainValue) const noexcept;

    /** What parameter `index` holds in a fresh store (the framework leaves a skewed
        default a rounding step beside the table's: that value, to the bit). */
    float freshValue (int index) const noexcept { return fresh[(size_t)index]; }
    /** The normalised default the framework's parameter reports. */
    float freshNormalised (int index) const noexcept { return freshNorm[(size_t)index]; }

    /** Sets every parameter to factory preset `index` (the programs), each as a host sets
        a plain value; any other index changes nothing and gives false. Any thread. */
    bool applyFactoryPreset (int index) noexcept;

    /** Every parameter back to its fresh value. Any thread. */
    void reset() noexcept;

    /** The values as the signal path reads them. The store must outlive every user. */
    ParameterRefs refs() noexcept;

    const juce::NormalisableRange<float>& range (int index) const noexcept { return ranges[(size_t)index]; }

    /** Whether parameter `index` changed since the saved state's tree last took its value,
        clearing the mark: the framework's tree writes a value into its saved tree only
        then, and a saved block through the store must hold the same bytes. Not beside
        another caller of this. */
    bool takeChange (int index) noexcept { return changed[(size_t)index].exchange (false); }

private:
    std::array<juce::NormalisableRange<float>, numParameters> ranges;
    std::array<float, numParameters> fresh{}, freshNorm{};
    std::array<std::atomic<float>, numParameters> plain{}, norm{};
    // As the framework's tree tracks each parameter: whether it changed since the saved
    // tree took it, and whether it has yet to report its first change.
    std::array<std::atomic<bool>, numParameters> changed{}, firstChange{};

    JUCE_DECLARE_NON_COPYABLE (ParameterStore)
};
} // namespace ondrel::params
