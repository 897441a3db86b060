// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "maths/FloatMath.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>

// Parameter IDs, in the host's parameter order. They key the saved state, the
// editor's attachments and the host's automation: never rename one.
namespace ParamIDs
{
inline constexpr const char* rate = "rate";
inline constexpr const char* depth = "depth";
inline constexpr const char* spread = "spread";
inline constexpr const char* swirl = "swirl";
inline constexpr const char* lush = "lush";
inline constexpr const char* width = "width";
inline constexpr const char* mix = "mix";
inline constexpr const char* output = "output";
inline constexpr const char* bloom = "bloom";
inline constexpr const char* bloomOn = "bloomon";

// Per band, in band order: split k divides band k - 1 from band k.
inline constexpr std::array<const char*, 3> split{"split1", "split2", "split3"};
inline constexpr std::array<const char*, 4> amount{"amtlow", "amtbody", "amtmids", "amtair"};

// Tempo sync, appended after the first seventeen.
inline constexpr const char* sync = "sync";
inline constexpr const char* syncNote = "syncnote";
} // namespace ParamIDs

namespace ondrel::params
{
inline constexpr int versionHint = 1;
inline constexpr int numParameters = 19;
// The parameters of 0.5.2. Those after them came later, with defaults that keep the sound
// of a state or preset made before they existed.
inline constexpr int numParametersIn052 = 17;

/** One length the synced movement can take for a cycle: its text and its length in
    quarter notes (the host's beats). A bar is four quarter notes. */
struct SyncNote
{
    const char* name;
    double beats;
};

// Longest first, so the control sweeps the rate one way. Dotted values are 3/2 of the
// plain one, triplets 2/3.
inline constexpr std::array<SyncNote, 16> syncNotes{{
    {"8 bars", 32.0},
    {"4 bars", 16.0},
    {"2 bars", 8.0},
    {"1 bar", 4.0},
    {"1/2.", 3.0},
    {"1/2", 2.0},
    {"1/4.", 1.5},
    {"1/2T", 4.0 / 3.0},
    {"1/4", 1.0},
    {"1/8.", 0.75},
    {"1/4T", 2.0 / 3.0},
    {"1/8", 0.5},
    {"1/16.", 0.375},
    {"1/8T", 1.0 / 3.0},
    {"1/16", 0.25},
    {"1/16T", 1.0 / 6.0},
}};
inline constexpr int defaultSyncNote = 3; // 1 bar

/** The note of a "syncnote" value (its index), clamped into the table. Any thread. */
inline const SyncNote& syncNoteAt (float index) noexcept
{
    const int i = index > 0.0f ? (int)(index + 0.5f) : 0;
    return syncNotes[(size_t)std::min (i, (int)syncNotes.size() - 1)];
}

/** The synced movement rate in Hz: one cycle per note at `bpm` quarter notes a minute. */
inline double syncedRateHz (const SyncNote& note, double bpm) noexcept { return bpm / 60.0 / note.beats; }

// The output level at or below which the gain is exactly 0.
inline constexpr float silenceDb = -100.0f;

/** "200 Hz", "1.5 kHz", "10.3 kHz": the one way frequencies are shown. Any thread. */
juce::String formatHz (float hz);

// Value/text conversions of the parameters (pure; any thread).
juce::String percentText (float value);
float percentParse (const juce::String& text);
float frequencyParse (const juce::String& text);
juce::String rateText (float hz);
juce::String decibelText (float db);

/** Skew that puts `centre` at mid-travel of [min, max]. */
float skewForCentre (float min, float max, float centre);

/** Linear gain of an output level in dB; 0 at or below the silence floor. */
// 10^(dB / 20) with our own pow, which rounds alike on every platform (what the framework's
// decibel conversion gives with the GNU C library).
inline float outputGain (float db) { return db <= silenceDb ? 0.0f : fmath::decibelsToGain (db, silenceDb); }
} // namespace ondrel::params
