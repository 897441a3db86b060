// SPDX-License-Identifier: GPL-3.0-or-later
// What the test references of the signal path share: the settings they render with and
// the bands' voicing table. The table is typed here on its own, from the product's
// documented values, and never read from the engine's: a changed number in the engine's
// table then shows up as a difference from the references instead of moving both alike.
#pragma once

#include <array>

namespace ondrel::reference
{
inline constexpr int bandCount = 4;
// Drift records per band and channel, whatever the band's voice count.
inline constexpr int driftsPerChannel = 4;

/** Every parameter, in its own units. */
struct Settings
{
    float rate = 0.5f, depth = 0.5f, spread = 0.4f, swirl = 0.5f, lush = 0.6f, width = 0.8f, mix = 0.5f;
    float outputDb = 0.0f, bloom = 0.5f;
    bool bloomOn = false;
    std::array<float, 3> splits{200.0f, 1000.0f, 4000.0f};
    std::array<float, bandCount> amounts{0.0f, 0.75f, 1.0f, 0.8f};
};

/** One band's fixed chorus character. */
struct BandVoicing
{
    const char* name;
    float depthMs;   // modulation depth at depth 0.5; twice this at full depth
    int voices;      // number of voices
    float rateRatio; // speed ratio, raised to the power 2 x spread
    float stereo;    // how strongly width acts on the band
    float driftMs;   // random drift depth
    float spreadMs;  // spread of the voices' base delays at full lush
    float shimmerHz; // shimmer rate
    float shimmerMs; // shimmer depth at full lush
};

// clang-format off
inline constexpr std::array<BandVoicing, bandCount> bandVoicings { {
    //  name    depthMs voices rateRatio stereo driftMs spreadMs shimmerHz shimmerMs
    { "LOW",    0.9f,   2,     0.5f,     0.0f,  0.05f,  0.8f,    4.1f,     0.05f },
    { "BODY",   3.0f,   3,     0.7f,     0.7f,  0.15f,  3.0f,    5.3f,     0.14f },
    { "MIDS",   2.2f,   3,     1.0f,     0.9f,  0.2f,   2.5f,    6.1f,     0.12f },
    { "AIR",    1.4f,   4,     1.6f,     1.0f,  0.3f,   2.0f,    7.3f,     0.08f },
} };
// clang-format on
} // namespace ondrel::reference
