// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/ParameterStore.h"
#include "plugin/Lv2Ports.h"
#include "plugin/Lv2Shared.h"
#include "processor/ChorusEngine.h"
#include "state/SavedState.h"

#include <lv2/atom/atom.h>
// The header's own loops write their declarations in parentheses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstring>
#include <type_traits>

namespace ondrel::lv2
{
/** The host's transport as the engine asks for it: what the last time:Position of the
    current run told, or nothing in a run without one (the engine then runs the song on
    at its tempo). Audio thread. */
class HostPlayHead final : public juce::AudioPlayHead
{
public:
    explicit HostPlayHead (const LV2_URID_Map& map);

    void startRun() noexcept { info = juce::nullopt; }
    /** Reads one event of the input sequence; anything but a time:Position is ignored. */
    void read (const LV2_Atom& body, double sampleRate) noexcept;
    juce::Optional<PositionInfo> getPosition() const override { return info; }

private:
    static constexpr double maxBeatsPerBar = 1024.0;
    static constexpr int maxBeatUnit = 1024;

    LV2_URID atomObject, atomBlank, atomInt, atomLong, atomFloat, atomDouble, position, frame, speed, bar, barBeat,
        beat, beatUnit, beatsPerBar, beatsPerMinute;
    juce::Optional<PositionInfo> info;

    template <typename T> juce::Optional<T> number (const LV2_Atom* atom) const noexcept;
    /** The song position in quarter notes from the bars before this one, the beat in it
        and the meter, or nothing where they are missing or no meter's. */
    juce::Optional<double> beatsFromBars (const LV2_Atom* atomBar, const LV2_Atom* atomBarBeat,
                                          const LV2_Atom* atomBeatsPerBar, const LV2_Atom* atomBeatUnit) const noexcept;
};

/** One instance of the plug-in in an LV2 host: the engine with its parameter store, the
    host's ports and the state extension. The host's control ports are the parameters: a
    port whose value changed since the last run sets its parameter for the signal path at
    the start of the run. A restored state sets them too, and holds until the host moves a
    port. */
class Instance
{
public:
    Instance (double sampleRate, const LV2_URID_Map& map, int maxBlockLength, SharedView& view);

    /** Audio thread (LV2's audio class). Any port may be connected, reconnected or never
        connected; an unconnected one reads as "unchanged" or is left alone. */
    void connect (uint32_t port, void* data) noexcept;
    /** The host starts (or restarts) the plug-in: the next run begins from a fresh signal
        path with the port values it brings. Not beside `run`. */
    void activate() noexcept { fresh = true; }
    /** Audio thread. Any number of frames: longer runs than prepared go in pieces. */
    void run (uint32_t frames) noexcept;

    /** LV2 state: the saved block, as base64 text. Any thread but the audio thread; may
        run while the audio runs. */
    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    /** Takes the saved block (or a 0.5.2 program number). Never runs beside `run`. */
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    int preparedBlockLength() const noexcept { return blockLength; }

    /** The value the signal path runs with for parameter `index` (host order). Any thread. */
    float currentValue (int index) const noexcept { return current[(size_t)index].load(); }
    /** The host's port value for parameter `index` that the signal path last took (see
        SharedView). Any thread. */
    float lastPortValue (int index) const noexcept { return lastPort[(size_t)index].load(); }

private:
    void applyPortValues() noexcept;
    void processPiece (int offset, int length, bool enabledNow) noexcept;
    float storedValue (int index, float plain) const noexcept;

    // The parameters, their saved state and the signal path reading them.
    params::ParameterStore parameters;
    state::StoreState savedState;
    ChorusEngine engine;
    const int blockLength;
    const double sampleRate;
    LV2_URID atomString, atomInt, atomSequence, stateString, program;
    HostPlayHead playHead;

    // What the signal path runs with (plain values), and the host's port values the last
    // run took: a port moves a parameter only when it differs from this. Kept where a
    // window in the same process reads them.
    SharedView& shared;
    std::array<std::atomic<float>, params::numParameters>& current;
    std::array<std::atomic<float>, params::numParameters>& lastPort;

    const float* audioIn[numChannels]{};
    float* audioOut[numChannels]{};
    const LV2_Atom_Sequence* events = nullptr;
    LV2_Atom_Sequence* eventsOutPort = nullptr;
    float* latencyPort = nullptr;
    const float* freeWheelingPort = nullptr;
    const float* enabledPort = nullptr;
    std::array<const float*, params::numParameters> controls{};

    bool fresh = true;
    // Whether the next run sets every parameter from `current` (a restore may have written
    // them), not only those whose port moved. Audio thread, and restore (never beside it).
    bool rewriteValues = true;
    juce::AudioBuffer<float> buffer;
};
/** What the host holds as the plug-in's handle: the shared view first, so that a window
    given the handle (instance access) finds it there, then the instance. */
struct Handle
{
    SharedView view;
    Instance* instance = nullptr;
};
static_assert (std::is_standard_layout_v<Handle>, "a window reads the view at the handle's address");
} // namespace ondrel::lv2
