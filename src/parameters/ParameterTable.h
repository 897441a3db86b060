// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/Parameters.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstring>

// Every fact about a parameter, written once: the framework's parameters (the adapter's
// layout), the GUI-free parameter store, the LV2 bundle's metadata and the render tool's
// units all read this table. The host order is the table's order.
namespace ondrel::params
{
/** What a parameter holds: a value on a range, an on/off switch, or one of a list. */
enum class Kind
{
    continuous,
    toggle,
    choice,
};

/** How a value reads as text (and text as a value). */
enum class TextStyle
{
    percent,   // "50%", fractions 0..1 shown as percentages
    frequency, // "200 Hz", "1.5 kHz"
    rate,      // "0.50 Hz"
    decibels,  // "+3.0 dB"
    onOff,     // the framework's switch texts
    noteName,  // the sync note's name
};

/** The unit a host may show beside the plain value (LV2's units), where there is one. */
enum class Unit
{
    none,
    hertz,
    decibels,
};

struct ParameterInfo
{
    const char* id;
    const char* name;
    Kind kind;
    float min, max;
    float skew; // 1 for a linear travel
    float defaultValue;
    const char* label; // the unit label the framework's parameter carries ("" for none)
    TextStyle text;
    Unit unit;
};

// Skews for the splits: each puts the geometric mean of its range at mid-travel
// (skewForCentre (min, max, sqrt (min * max)), which parameters_test checks bit for bit).
inline constexpr float split1Skew = 0.510577917f, split2Skew = 0.486056685f, split3Skew = 0.516328394f;
// ln(0.5) / ln(0.65 / 3.95): 0.7 Hz at mid-travel of 0.05..4 Hz.
inline constexpr float rateSkew = 0.38412177f;

inline constexpr float lastNote = (float)(syncNotes.size() - 1);

// clang-format off
inline constexpr std::array<ParameterInfo, numParameters> table{{
    {ParamIDs::rate,      "Rate",            Kind::continuous, 0.05f,    4.0f,     rateSkew,   0.5f,    "Hz", TextStyle::rate,      Unit::hertz},
    {ParamIDs::depth,     "Depth",           Kind::continuous, 0.0f,     1.0f,     1.0f,       0.5f,    "",   TextStyle::percent,   Unit::none},
    {ParamIDs::spread,    "Spread",          Kind::continuous, 0.0f,     1.0f,     1.0f,       0.4f,    "",   TextStyle::percent,   Unit::none},
    {ParamIDs::swirl,     "Swirl",           Kind::continuous, 0.0f,     1.0f,     1.0f,       0.5f,    "",   TextStyle::percent,   Unit::none},
    {ParamIDs::lush,      "Lush",            Kind::continuous, 0.0f,     1.0f,     1.0f,       0.6f,    "",   TextStyle::percent,   Unit::none},
    {ParamIDs::width,     "Width",           Kind::continuous, 0.0f,     1.0f,     1.0f,       0.8f,    "",   TextStyle::percent,   Unit::none},
    {ParamIDs::mix,       "Mix",             Kind::continuous, 0.0f,     1.0f,     1.0f,       0.5f,    "",   TextStyle::percent,   Unit::none},
    {ParamIDs::output,    "Output",          Kind::continuous, -24.0f,   12.0f,    1.0f,       0.0f,    "dB", TextStyle::decibels,  Unit::decibels},
    {ParamIDs::bloom,     "Bloom",           Kind::continuous, 0.0f,     1.0f,     1.0f,       0.5f,    "",   TextStyle::percent,   Unit::none},
    {ParamIDs::bloomOn,   "Bloom On",        Kind::toggle,     0.0f,     1.0f,     1.0f,       0.0f,    "",   TextStyle::onOff,     Unit::none},
    {ParamIDs::split[0],  "Split Low/Body",  Kind::continuous, 60.0f,    500.0f,   split1Skew, 200.0f,  "",   TextStyle::frequency, Unit::hertz},
    {ParamIDs::split[1],  "Split Body/Mids", Kind::continuous, 300.0f,   3000.0f,  split2Skew, 1000.0f, "",   TextStyle::frequency, Unit::hertz},
    {ParamIDs::split[2],  "Split Mids/Air",  Kind::continuous, 1500.0f,  12000.0f, split3Skew, 4000.0f, "",   TextStyle::frequency, Unit::hertz},
    {ParamIDs::amount[0], "Low Amount",      Kind::continuous, 0.0f,     1.0f,     1.0f,       0.0f,    "",   TextStyle::percent,   Unit::none},
    {ParamIDs::amount[1], "Body Amount",     Kind::continuous, 0.0f,     1.0f,     1.0f,       0.75f,   "",   TextStyle::percent,   Unit::none},
    {ParamIDs::amount[2], "Mids Amount",     Kind::continuous, 0.0f,     1.0f,     1.0f,       1.0f,    "",   TextStyle::percent,   Unit::none},
    {ParamIDs::amount[3], "Air Amount",      Kind::continuous, 0.0f,     1.0f,     1.0f,       0.8f,    "",   TextStyle::percent,   Unit::none},
    {ParamIDs::sync,      "Sync",            Kind::toggle,     0.0f,     1.0f,     1.0f,       0.0f,    "",   TextStyle::onOff,     Unit::none},
    {ParamIDs::syncNote,  "Sync Note",       Kind::choice,     0.0f,     lastNote, 1.0f,       (float)defaultSyncNote, "", TextStyle::noteName, Unit::none},
}};
// clang-format on

/** Index of each parameter in the table (host order): typed references for the signal
    path, which never looks a parameter up by its ID. */
enum class Param : int
{
    rate,
    depth,
    spread,
    swirl,
    lush,
    width,
    mix,
    output,
    bloom,
    bloomOn,
    split1,
    split2,
    split3,
    amountLow,
    amountBody,
    amountMids,
    amountAir,
    sync,
    syncNote,
};

inline constexpr const ParameterInfo& info (Param p) noexcept { return table[(size_t)p]; }

namespace detail
{
    constexpr bool same (const char* a, const char* b) noexcept
    {
        while (*a != '\0' && *a == *b)
            ++a, ++b;
        return *a == *b;
    }
} // namespace detail

/** The table index of a parameter ID, or -1. Any thread. */
constexpr int indexOf (const char* id) noexcept
{
    for (size_t i = 0; i < table.size(); ++i)
        if (detail::same (table[i].id, id))
            return (int)i;
    return -1;
}

inline int indexOf (const juce::String& id) noexcept { return indexOf (id.toRawUTF8()); }

static_assert (indexOf (ParamIDs::split[0]) == (int)Param::split1 &&
               indexOf (ParamIDs::split[2]) == (int)Param::split3);
static_assert (indexOf (ParamIDs::amount[0]) == (int)Param::amountLow &&
               indexOf (ParamIDs::amount[3]) == (int)Param::amountAir);
static_assert (indexOf (ParamIDs::syncNote) == (int)Param::syncNote && indexOf (ParamIDs::sync) == (int)Param::sync);

/** The range the parameter's plain values travel, exactly as the framework's parameter of
    that kind builds it (the same class, so conversions round alike bit for bit). Any
    thread. */
juce::NormalisableRange<float> rangeOf (const ParameterInfo& p);

/** The parameter's value as text, as the host and the window show it. Any thread. */
juce::String valueText (const ParameterInfo& p, float plain);

/** The plain value a text names, or NaN when it names none (the parameter then stays as
    it is). A switch reads the framework's on/off words. Any thread. */
float plainForText (const ParameterInfo& p, const juce::String& text);
} // namespace ondrel::params
