// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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
inline constexpr std::array<const char*, 3> split { "split1", "split2", "split3" };
inline constexpr std::array<const char*, 4> amount { "amtlow", "amtbody", "amtmids", "amtair" };
} // namespace ParamIDs

namespace ondrel::params
{
inline constexpr int versionHint = 1;
inline constexpr int numParameters = 17;

// The output level at or below which the gain is exactly 0.
inline constexpr float silenceDb = -100.0f;

/** The seventeen parameters in host order. Any thread. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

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
inline float outputGain (float db)
{
    return db <= silenceDb ? 0.0f : juce::Decibels::decibelsToGain (db, silenceDb);
}
} // namespace ondrel::params
