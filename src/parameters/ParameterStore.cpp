// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameters/ParameterStore.h"

#include "parameters/FactoryPresets.h"

namespace ondrel::params
{
ParameterStore::ParameterStore()
{
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& p = table[i];
        ranges[i] = rangeOf (p);
        // The framework's default as its parameters report it: a switch its 0 or 1, the
        // others their default passed through their range.
        freshNorm[i] =
            p.kind == Kind::toggle ? (p.defaultValue >= 0.5f ? 1.0f : 0.0f) : toNormalised ((int)i, p.defaultValue);
        // The parameter tree starts from that default mapped back, unsnapped.
        fresh[i] = ranges[i].convertFrom0to1 (freshNorm[i]);
    }
    reset();
}

float ParameterStore::toPlain (int index, float normalisedValue) const noexcept
{
    const auto& r = ranges[(size_t)index];
    return r.snapToLegalValue (r.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue)));
}

float ParameterStore::toNormalised (int index, float plainValue) const noexcept
{
    const auto& r = ranges[(size_t)index];
    return r.convertTo0to1 (r.snapToLegalValue (plainValue));
}

void ParameterStore::setNormalised (int index, float normalisedValue) noexcept
{
    // A switch holds the normalised value as set; the other kinds hold their plain value
    // and report it normalised again. The tree's value is the reported one in plain units.
    const bool toggle = table[(size_t)index].kind == Kind::toggle;
    const float reported = toggle ? normalisedValue : toNormalised (index, toPlain (index, normalisedValue));
    norm[(size_t)index].store (reported, std::memory_order_relaxed);
    // The framework's tree counts a change only when the plain value moved (or for a
    // parameter's first report).
    const float now = toPlain (index, reported);
    if (plain[(size_t)index].load (std::memory_order_relaxed) == now && !firstChange[(size_t)index].load())
        return;
    plain[(size_t)index].store (now, std::memory_order_relaxed);
    firstChange[(size_t)index] = false;
    changed[(size_t)index] = true;
}

bool ParameterStore::applyFactoryPreset (int index) noexcept
{
    if (!juce::isPositiveAndBelow (index, (int)presets::factoryPresets.size()))
        return false;
    for (const auto& setting : presets::factoryPresets[(size_t)index].settings)
        if (const int i = indexOf (setting.id); i >= 0)
            setPlain (i, setting.value);
    return true;
}

void ParameterStore::reset() noexcept
{
    for (size_t i = 0; i < table.size(); ++i)
    {
        norm[i].store (freshNorm[i], std::memory_order_relaxed);
        plain[i].store (fresh[i], std::memory_order_relaxed);
        changed[i] = true;
        firstChange[i] = true;
    }
}

ParameterRefs ParameterStore::refs() noexcept
{
    ParameterRefs r;
    for (size_t i = 0; i < plain.size(); ++i)
        r.values[i] = &plain[i];
    return r;
}
} // namespace ondrel::params
