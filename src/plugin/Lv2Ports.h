// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/Parameters.h"

#include <cstdint>

// The LV2's ports. Their indices and symbols are a contract with every saved session and
// preset: the first nine are those of 0.5.2, then one control input per parameter in the
// parameters' host order, its symbol the parameter ID. A parameter added later gets the
// next index; no port is ever renumbered.
namespace ondrel::lv2
{
// The URI comes from the build (ONDREL_LV2_URI), its one definition.
inline constexpr const char* pluginUri = ONDREL_LV2_URI;
inline constexpr const char* uiUri = ONDREL_LV2_URI ":UI";
// The saved block, as 0.5.2 stored it: the framework's base64 text of the state block.
inline constexpr const char* stateStringUri = ONDREL_LV2_URI ":StateString";
// A factory preset as 0.5.2 listed it: the program number. Hosts may still hold one.
inline constexpr const char* programUri = ONDREL_LV2_URI ":Program";

inline constexpr int numChannels = 2;
inline constexpr uint32_t audioIn1 = 0, audioIn2 = 1, audioOut1 = 2, audioOut2 = 3;
inline constexpr uint32_t eventsIn = 4;  // atom sequence: the host's time:Position
inline constexpr uint32_t eventsOut = 5; // atom sequence: always empty, kept for its index
inline constexpr uint32_t latency = 6;
inline constexpr uint32_t freeWheeling = 7;
inline constexpr uint32_t enabled = 8; // the host's bypass: off crossfades to the dry input
inline constexpr uint32_t firstParameter = 9;
inline constexpr uint32_t numPorts = firstParameter + (uint32_t)params::numParameters;

/** The parameter index (host order) of a port, or -1 for a port that is none. */
inline constexpr int parameterOfPort (uint32_t port) noexcept
{
    return port >= firstParameter && port < numPorts ? (int)(port - firstParameter) : -1;
}

// Block lengths: a host that states no maximum gets this prepared, and longer runs are
// cut into pieces of it; one that states a larger maximum gets that, up to the cap.
inline constexpr int defaultBlockLength = 4096;
inline constexpr int maxPreparedBlockLength = 65536;
} // namespace ondrel::lv2
