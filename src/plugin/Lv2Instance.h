// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "plugin/Lv2Ports.h"
#include "processor/OndrelChorusProcessor.h"

#include <lv2/atom/atom.h>
// The header's own loops write their declarations in parentheses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstring>

namespace ondrel::lv2
{
/** The host's feature of that URI among `features` (null-terminated, or null), or null. */
inline const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return *f;
    return nullptr;
}

/** The host's transport as the processor asks for it: what the last time:Position of
    the current run told, or nothing in a run without one (the processor then runs the
    song on at its tempo). Audio thread. */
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

/** One instance of the plug-in in an LV2 host: the processor, the host's ports and the
    state extension. The host's control ports are the parameters: a port whose value
    changed since the last run sets its parameter for the signal path at the start of the
    run. A restored state sets them too, and holds until the host moves a port. */
class Instance
{
public:
    Instance (double sampleRate, const LV2_URID_Map& map, int maxBlockLength);

    /** Audio thread (LV2's audio class). Any port may be connected, reconnected or never
        connected; an unconnected one reads as "unchanged" or is left alone. */
    void connect (uint32_t port, void* data) noexcept;
    /** The host starts (or restarts) the plug-in: the next run begins from a fresh signal
        path with the port values it brings. Not beside `run`. */
    void activate() noexcept { fresh = true; }
    /** Audio thread. Any number of frames: longer runs than prepared go in pieces. */
    void run (uint32_t frames) noexcept;

    /** LV2 state: the saved block of the processor, as base64 text. Any thread but the
        audio thread; may run while the audio runs. */
    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    /** Takes the saved block (or a 0.5.2 program number). Never runs beside `run`. */
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    /** The processor, for a window in the same process (instance access): it reads the
        published meters and phases, never the parameters. */
    OndrelChorusProcessor& getProcessor() noexcept { return processor; }

    int preparedBlockLength() const noexcept { return blockLength; }

    /** The value the signal path runs with for parameter `index` (host order). Any thread. */
    float currentValue (int index) const noexcept { return current[(size_t)index].load(); }
    /** The host's port value for parameter `index` that the signal path last took (or
        passed over for a restored state's), NaN when the next run takes whatever the port
        holds. A port holding another value has news the signal path has not run yet. Any
        thread. */
    float lastPortValue (int index) const noexcept { return lastPort[(size_t)index].load(); }

private:
    void applyPortValues() noexcept;
    void processPiece (int offset, int length, bool enabledNow) noexcept;
    float storedValue (int index, float plain) const noexcept;

    // The framework's message manager and its shared objects, for the processor's
    // parameter tree; first, so it outlives the processor.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    OndrelChorusProcessor processor;
    const int blockLength;
    const double sampleRate;
    LV2_URID atomString, atomInt, atomSequence, stateString, program;
    HostPlayHead playHead;

    std::array<juce::RangedAudioParameter*, params::numParameters> parameters{};
    std::array<std::atomic<float>*, params::numParameters> raw{};
    // What the signal path runs with (plain values), and the host's port values the last
    // run took: a port moves a parameter only when it differs from this.
    std::array<std::atomic<float>, params::numParameters> current{};
    std::array<std::atomic<float>, params::numParameters> lastPort{};
    // The tree's values in a fresh instance, where every restore starts from.
    std::array<float, params::numParameters> initial{};
    std::array<float, params::numParameters> plainDefault{};

    const float* audioIn[numChannels]{};
    float* audioOut[numChannels]{};
    const LV2_Atom_Sequence* events = nullptr;
    LV2_Atom_Sequence* eventsOutPort = nullptr;
    float* latencyPort = nullptr;
    const float* freeWheelingPort = nullptr;
    const float* enabledPort = nullptr;
    std::array<const float*, params::numParameters> controls{};

    bool fresh = true;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace ondrel::lv2
