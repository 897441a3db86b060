// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

namespace ondrel
{
inline constexpr int numBands = 4;
inline constexpr int maxVoices = 4;

/** The fixed character of one band's chorus. */
struct Voicing
{
    const char* name;
    float depthMs;   // modulation depth at "depth" 0.5; twice this at full depth
    int voices;      // number of voices
    float rateRatio; // speed ratio of the band, raised to the power 2 x spread
    float stereo;    // how strongly width acts on the band (0..1)
    float driftMs;   // random drift depth
    float spreadMs;  // spread of the voices' base delays at full lush
    float shimmerHz; // shimmer rate
    float shimmerMs; // shimmer depth at full lush
};

// clang-format off
inline constexpr std::array<Voicing, numBands> voicings { {
    //  name    depthMs voices rateRatio stereo driftMs spreadMs shimmerHz shimmerMs
    { "LOW",    0.9f,   2,     0.5f,     0.0f,  0.05f,  0.8f,    4.1f,     0.05f },
    { "BODY",   3.0f,   3,     0.7f,     0.7f,  0.15f,  3.0f,    5.3f,     0.14f },
    { "MIDS",   2.2f,   3,     1.0f,     0.9f,  0.2f,   2.5f,    6.1f,     0.12f },
    { "AIR",    1.4f,   4,     1.6f,     1.0f,  0.3f,   2.0f,    7.3f,     0.08f },
} };
// clang-format on
} // namespace ondrel
