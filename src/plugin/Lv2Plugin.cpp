// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2's audio side: lv2_descriptor, one Instance per plug-in in the host.
//
// What a host must offer is the URID map alone (for the transport's atoms and the state's
// types). A stated maximum block length (options, bounded block length) is used when
// given; without one the engine is prepared for a default length and longer runs go in
// pieces, so hosts that run whatever their input brings (FFmpeg, lv2file, GStreamer) work.
#include "plugin/Lv2Instance.h"

#include "parameters/FactoryPresets.h"
#include "state/SavedState.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace ondrel::lv2
{
namespace
{
    /** The block length to prepare for: the host's stated maximum (or, failing that, its
        nominal length) within reason, else the default. */
    int blockLengthFromOptions (const LV2_Options_Option* options, const LV2_URID_Map& map)
    {
        if (options == nullptr)
            return defaultBlockLength;
        const auto maxKey = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
        const auto nominalKey = map.map (map.handle, LV2_BUF_SIZE__nominalBlockLength);
        const auto intType = map.map (map.handle, LV2_ATOM__Int);
        const auto longType = map.map (map.handle, LV2_ATOM__Long);
        int maxLength = 0, nominal = 0;
        for (auto o = options; o->key != 0 || o->value != nullptr; ++o)
        {
            if (o->value == nullptr)
                continue;
            long long value = 0;
            if (o->type == intType && o->size == sizeof (int32_t))
                value = *static_cast<const int32_t*> (o->value);
            else if (o->type == longType && o->size == sizeof (int64_t))
                value = *static_cast<const int64_t*> (o->value);
            else
                continue;
            if (o->key == maxKey)
                maxLength = (int)std::clamp (value, 0LL, (long long)maxPreparedBlockLength);
            else if (o->key == nominalKey)
                nominal = (int)std::clamp (value, 0LL, (long long)maxPreparedBlockLength);
        }
        if (maxLength > 0)
            return maxLength;
        return nominal > 0 ? std::max (nominal, defaultBlockLength) : defaultBlockLength;
    }

    /** The saved block in a saved text, "<bytes>.<characters>" as the framework writes
        it. A count the characters cannot hold is damage: the framework's decoder would
        take it on trust and ask for that much memory (for "-1", all of it). */
    bool decodeSavedText (const juce::String& text, juce::MemoryBlock& block)
    {
        const int dot = text.indexOfChar ('.');
        if (dot <= 0 || dot > 9 || !text.substring (0, dot).containsOnly ("0123456789"))
            return false;
        // Each character carries six bits.
        const auto bytes = text.substring (0, dot).getLargeIntValue();
        if (bytes * 8 > (juce::int64) (text.length() - dot - 1) * 6)
            return false;
        return block.fromBase64Encoding (text);
    }
} // namespace

//==============================================================================
HostPlayHead::HostPlayHead (const LV2_URID_Map& map)
{
    const auto m = [&map] (const char* uri) { return map.map (map.handle, uri); };
    atomObject = m (LV2_ATOM__Object);
    atomBlank = m (LV2_ATOM__Blank);
    atomInt = m (LV2_ATOM__Int);
    atomLong = m (LV2_ATOM__Long);
    atomFloat = m (LV2_ATOM__Float);
    atomDouble = m (LV2_ATOM__Double);
    position = m (LV2_TIME__Position);
    frame = m (LV2_TIME__frame);
    speed = m (LV2_TIME__speed);
    bar = m (LV2_TIME__bar);
    barBeat = m (LV2_TIME__barBeat);
    beat = m (LV2_TIME__beat);
    beatUnit = m (LV2_TIME__beatUnit);
    beatsPerBar = m (LV2_TIME__beatsPerBar);
    beatsPerMinute = m (LV2_TIME__beatsPerMinute);
}

template <typename T> juce::Optional<T> HostPlayHead::number (const LV2_Atom* atom) const noexcept
{
    if (atom == nullptr)
        return {};
    const void* body = atom + 1;
    if (atom->type == atomInt && atom->size >= sizeof (int32_t))
        return (T) * static_cast<const int32_t*> (body);
    if (atom->type == atomLong && atom->size >= sizeof (int64_t))
        return (T) * static_cast<const int64_t*> (body);

    double value = 0.0;
    if (atom->type == atomFloat && atom->size >= sizeof (float))
        value = (double)*static_cast<const float*> (body);
    else if (atom->type == atomDouble && atom->size >= sizeof (double))
        value = *static_cast<const double*> (body);
    else
        return {};
    // A value no T can hold is no value (converting it would be undefined).
    if (!std::isfinite (value))
        return {};
    if constexpr (std::is_integral_v<T>)
        if (!(value >= (double)std::numeric_limits<T>::lowest() && value < (double)std::numeric_limits<T>::max() + 1.0))
            return {};
    return (T)value;
}

namespace
{
    /** Whether an item of `header` bytes plus `bodySize` more, starting at `item`, ends
        within `end`. The atom walks check where an item starts, not that it fits. The
        size is read only once the header is known to fit. */
    bool fits (const void* item, size_t header, const uint32_t& bodySize, const void* end) noexcept
    {
        const auto room = (size_t)(static_cast<const uint8_t*> (end) - static_cast<const uint8_t*> (item));
        return room >= header && bodySize <= room - header;
    }
} // namespace

void HostPlayHead::read (const LV2_Atom& body, double sampleRate) noexcept
{
    if ((body.type != atomObject && body.type != atomBlank) || body.size < sizeof (LV2_Atom_Object_Body))
        return;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&body);
    if (object->body.otype != position)
        return;

    const LV2_Atom *atomFrame = nullptr, *atomSpeed = nullptr, *atomBar = nullptr, *atomBarBeat = nullptr,
                   *atomBeat = nullptr, *atomBeatUnit = nullptr, *atomBeatsPerBar = nullptr, *atomBpm = nullptr;
    const auto* end = reinterpret_cast<const uint8_t*> (&object->body) + object->atom.size;
    for (auto* p = lv2_atom_object_begin (&object->body); !lv2_atom_object_is_end (&object->body, object->atom.size, p);
         p = lv2_atom_object_next (p))
    {
        if (!fits (p, sizeof (LV2_Atom_Property_Body), p->value.size, end))
            break;
        if (p->key == frame)
            atomFrame = &p->value;
        else if (p->key == speed)
            atomSpeed = &p->value;
        else if (p->key == bar)
            atomBar = &p->value;
        else if (p->key == barBeat)
            atomBarBeat = &p->value;
        else if (p->key == beat)
            atomBeat = &p->value;
        else if (p->key == beatUnit)
            atomBeatUnit = &p->value;
        else if (p->key == beatsPerBar)
            atomBeatsPerBar = &p->value;
        else if (p->key == beatsPerMinute)
            atomBpm = &p->value;
    }

    // The beat as the position in quarter notes (0.5.2's reading, kept for the hosts that
    // tell it), playing while the speed is not 0, the frame as the time in samples. Hosts
    // that tell the bar and the beat in it instead (Ardour among them) place the song by
    // those: the time alone would leave the song's place to be worked out from the tempo,
    // wrong after any tempo change.
    PositionInfo news;
    const auto numerator = number<int32_t> (atomBeatsPerBar);
    const auto denominator = number<int32_t> (atomBeatUnit);
    if (numerator.hasValue() && denominator.hasValue())
        news.setTimeSignature (TimeSignature{*numerator, *denominator});
    const auto bpm = number<float> (atomBpm);
    news.setBpm (bpm.hasValue() ? juce::makeOptional ((double)*bpm) : juce::nullopt);
    news.setPpqPosition (number<double> (atomBeat).hasValue()
                             ? number<double> (atomBeat)
                             : beatsFromBars (atomBar, atomBarBeat, atomBeatsPerBar, atomBeatUnit));
    news.setIsPlaying (number<float> (atomSpeed).orFallback (0.0f) != 0.0f);
    news.setBarCount (number<int64_t> (atomBar));
    if (const auto at = number<int64_t> (atomFrame))
    {
        news.setTimeInSamples (*at);
        news.setTimeInSeconds ((double)*at / sampleRate);
    }
    info = news;
}

juce::Optional<double> HostPlayHead::beatsFromBars (const LV2_Atom* atomBar, const LV2_Atom* atomBarBeat,
                                                    const LV2_Atom* atomBeatsPerBar,
                                                    const LV2_Atom* atomBeatUnit) const noexcept
{
    const auto barsBefore = number<double> (atomBar);
    const auto beatInBar = number<double> (atomBarBeat);
    const auto perBar = number<double> (atomBeatsPerBar);
    // A bar beat counts in the meter's beat unit (an eighth in 6/8): a beat of unit U is
    // 4/U quarter notes. A host that leaves the unit out counts in quarter notes.
    const auto unit = atomBeatUnit != nullptr ? number<int32_t> (atomBeatUnit) : juce::makeOptional (4);
    if (!barsBefore.hasValue() || !beatInBar.hasValue() || !perBar.hasValue() || !unit.hasValue())
        return {};
    // Meters no score has tell nothing (the song position's own bounds catch the rest).
    if (!(*perBar > 0.0 && *perBar <= maxBeatsPerBar) || *unit < 1 || *unit > maxBeatUnit)
        return {};
    const double beats = (*barsBefore * *perBar + *beatInBar) * 4.0 / (double)*unit;
    if (!std::isfinite (beats))
        return {};
    return beats;
}

//==============================================================================
Instance::Instance (double rate, const LV2_URID_Map& map, int maxBlockLength, SharedView& view)
    : engine (parameters.refs()), blockLength (std::clamp (maxBlockLength, 1, maxPreparedBlockLength)),
      sampleRate (rate), playHead (map), shared (view), current (view.current), lastPort (view.lastPort)
{
    const auto m = [&map] (const char* uri) { return map.map (map.handle, uri); };
    atomString = m (LV2_ATOM__String);
    atomInt = m (LV2_ATOM__Int);
    atomSequence = m (LV2_ATOM__Sequence);
    stateString = m (stateStringUri);
    program = m (programUri);

    for (size_t i = 0; i < current.size(); ++i)
    {
        current[i] = parameters.get ((int)i);
        lastPort[i] = current[i].load();
    }

    engine.prepare (sampleRate, blockLength);
    buffer.setSize (numChannels, blockLength);
    buffer.clear();
}

void Instance::connect (uint32_t port, void* data) noexcept
{
    if (const int p = parameterOfPort (port); p >= 0)
    {
        controls[(size_t)p] = static_cast<const float*> (data);
        return;
    }
    switch (port)
    {
    case audioIn1:
    case audioIn2:
        audioIn[port - audioIn1] = static_cast<const float*> (data);
        break;
    case audioOut1:
    case audioOut2:
        audioOut[port - audioOut1] = static_cast<float*> (data);
        break;
    case eventsIn:
        events = static_cast<const LV2_Atom_Sequence*> (data);
        break;
    case eventsOut:
        eventsOutPort = static_cast<LV2_Atom_Sequence*> (data);
        break;
    case latency:
        latencyPort = static_cast<float*> (data);
        break;
    case freeWheeling:
        freeWheelingPort = static_cast<const float*> (data);
        break;
    case enabled:
        enabledPort = static_cast<const float*> (data);
        break;
    default:
        break;
    }
}

float Instance::storedValue (int index, float plain) const noexcept
{
    // A port at the parameter's default (lv2:default, the table's) is the parameter as a
    // fresh instance holds it (on a skewed range, a step beside what passing the default
    // through it gives), so a host's defaults sound as the render tool's.
    if (plain == params::table[(size_t)index].defaultValue)
        return parameters.freshValue (index);
    // The value the framework's parameter tree holds once the host's value has passed
    // through the parameter (normalised, set, read back), exactly as a value set in the
    // render tool or through the framework's hosting: the same setting renders the same
    // everywhere.
    const float normalised = parameters.toNormalised (index, plain);
    return parameters.toPlain (index, parameters.toNormalised (index, parameters.toPlain (index, normalised)));
}

void Instance::applyPortValues() noexcept
{
    // After anything else wrote the signal path's values (a restore, even one refused
    // halfway), every one of them anew, so none stays on an older one; otherwise only
    // those whose port moved.
    const bool every = rewriteValues;
    rewriteValues = false;
    for (size_t i = 0; i < controls.size(); ++i)
    {
        bool moved = false;
        if (const float* port = controls[i])
        {
            const float v = *port;
            if (v != lastPort[i].load (std::memory_order_relaxed) && std::isfinite (v))
            {
                lastPort[i].store (v, std::memory_order_relaxed);
                current[i].store (storedValue ((int)i, v), std::memory_order_relaxed);
                moved = true;
            }
        }
        if (moved || every)
            parameters.setValueDirectly ((int)i, current[i].load (std::memory_order_relaxed));
    }
}

void Instance::run (uint32_t frames) noexcept
{
    playHead.startRun();
    if (events != nullptr && events->atom.type == atomSequence)
    {
        const auto* end = reinterpret_cast<const uint8_t*> (&events->body) + events->atom.size;
        for (auto* ev = lv2_atom_sequence_begin (&events->body);
             !lv2_atom_sequence_is_end (&events->body, events->atom.size, ev); ev = lv2_atom_sequence_next (ev))
        {
            // A damaged sequence ends where its first item does not fit.
            if (!fits (ev, sizeof (LV2_Atom_Event), ev->body.size, end))
                break;
            playHead.read (ev->body, sampleRate);
        }
    }
    // An empty sequence: the plug-in sends nothing to the host.
    if (eventsOutPort != nullptr && eventsOutPort->atom.size >= sizeof (LV2_Atom_Sequence_Body))
    {
        eventsOutPort->atom.type = atomSequence;
        eventsOutPort->atom.size = sizeof (LV2_Atom_Sequence_Body);
        eventsOutPort->body.unit = 0;
        eventsOutPort->body.pad = 0;
    }
    // The engine has no latency; free-wheeling changes nothing it does.
    if (latencyPort != nullptr)
        *latencyPort = 0.0f;

    applyPortValues();
    if (fresh)
    {
        // The ports' values hold from the first sample, as if the engine had been
        // prepared with them: the host could set them only after instantiating.
        engine.restartFromCurrentValues();
        fresh = false;
    }

    const bool enabledNow = enabledPort == nullptr || *enabledPort > 0.5f;
    for (int offset = 0; offset < (int)frames;)
    {
        const int length = std::min ((int)frames - offset, blockLength);
        processPiece (offset, length, enabledNow);
        offset += length;
        // The position news belongs to the run's start; later pieces run the song on.
        playHead.startRun();
    }

    // For a window in the same process.
    auto& to = shared.published;
    const auto& from = engine.published;
    for (size_t b = 0; b < to.bandPhase.size(); ++b)
    {
        to.bandPhase[b].store (from.bandPhase[b].load (std::memory_order_relaxed), std::memory_order_relaxed);
        to.bloomLevel[b].store (from.bloomLevel[b].load (std::memory_order_relaxed), std::memory_order_relaxed);
    }
    to.lfoPhase.store (from.lfoPhase.load (std::memory_order_relaxed), std::memory_order_relaxed);
    to.chorusLevel.store (from.chorusLevel.load (std::memory_order_relaxed), std::memory_order_relaxed);
}

void Instance::processPiece (int offset, int length, bool enabledNow) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (audioIn[ch] != nullptr)
            buffer.copyFrom (ch, 0, audioIn[ch] + offset, length);
        else
            buffer.clear (ch, 0, length);
    }

    // A view of the first `length` samples: no allocation for two channels.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), numChannels, length);
    engine.process (view, !enabledNow, {}, playHead.getPosition());

    for (int ch = 0; ch < numChannels; ++ch)
        if (audioOut[ch] != nullptr)
            std::copy (view.getReadPointer (ch), view.getReadPointer (ch) + length, audioOut[ch] + offset);
}

LV2_State_Status Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    // The block holds what the signal path runs with, which the host's ports set: the
    // tree's copy gets those values.
    auto tree = savedState.copyState (parameters);
    for (size_t i = 0; i < current.size(); ++i)
    {
        auto child = tree.getChildWithProperty ("id", juce::String (params::table[i].id));
        if (child.isValid())
            child.setProperty ("value", (double)current[i].load(), nullptr);
    }
    juce::MemoryBlock block;
    state::write (tree, block);
    const auto text = block.toBase64Encoding();
    return store (handle, stateString, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    bool restored = false;
    // Whatever this writes into the parameters, the next run sets them all from `current`.
    rewriteValues = true;

    // A saved block or program applies to the parameters as a fresh instance holds them,
    // as every host restored 0.5.2's: the tree compares what it restores with what it
    // holds, and a value the ports have set since would round differently. (So a block
    // without some parameter brings that one back to its default.)
    const auto startFresh = [this]
    {
        for (size_t i = 0; i < current.size(); ++i)
            parameters.setValueDirectly ((int)i, parameters.freshValue ((int)i));
    };
    // A block that is not ours, or damaged, changes nothing.
    const auto undo = [this]
    {
        for (size_t i = 0; i < current.size(); ++i)
            parameters.setValueDirectly ((int)i, current[i].load());
    };

    if (const void* data = retrieve (handle, program, &size, &type, &flags);
        data != nullptr && type == atomInt && size == sizeof (int32_t))
    {
        int32_t index = 0;
        std::memcpy (&index, data, sizeof index);
        if (!juce::isPositiveAndBelow ((int)index, (int)presets::factoryPresets.size()))
            return LV2_STATE_ERR_UNKNOWN;
        startFresh();
        parameters.applyFactoryPreset ((int)index);
        restored = true;
    }
    else if (const void* text = retrieve (handle, stateString, &size, &type, &flags); text != nullptr)
    {
        if (type != atomString)
            return LV2_STATE_ERR_BAD_TYPE;
        juce::MemoryBlock block;
        // The text may or may not end in its zero byte.
        if (!decodeSavedText (juce::String::fromUTF8 (static_cast<const char*> (text),
                                                      (int)strnlen (static_cast<const char*> (text), size)),
                              block))
            return LV2_STATE_ERR_UNKNOWN;
        startFresh();
        if (!savedState.restore (parameters, block.getData(), (int)block.getSize()))
        {
            undo();
            return LV2_STATE_ERR_UNKNOWN;
        }
        restored = true;
    }

    for (size_t i = 0; i < current.size(); ++i)
    {
        if (restored)
        {
            // The restored values hold until the host moves a port: a session of 0.5.2
            // has no values for these ports and the host leaves them at their defaults.
            current[i] = parameters.get ((int)i);
            if (controls[i] != nullptr)
                lastPort[i] = *controls[i];
        }
        else
        {
            // A preset of port values only (ours): the host sets the ports right after
            // this, and every one of them counts at the next run, even one that did not
            // move.
            lastPort[i] = std::numeric_limits<float>::quiet_NaN();
        }
    }
    return restored ? LV2_STATE_SUCCESS : LV2_STATE_ERR_NO_PROPERTY;
}

//==============================================================================
namespace
{
    LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
    {
        const auto* mapFeature = findFeature (features, LV2_URID__map);
        if (mapFeature == nullptr || mapFeature->data == nullptr ||
            !(rate >= ChorusEngine::minSampleRate && rate <= ChorusEngine::maxSampleRate))
            return nullptr;
        const auto& map = *static_cast<const LV2_URID_Map*> (mapFeature->data);
        const auto* options = findFeature (features, LV2_OPTIONS__options);
        const int length = blockLengthFromOptions (
            options != nullptr ? static_cast<const LV2_Options_Option*> (options->data) : nullptr, map);
        auto* handle = new (std::nothrow) Handle;
        if (handle == nullptr)
            return nullptr;
        try
        {
            handle->instance = new Instance (rate, map, length, handle->view);
            return handle;
        }
        catch (...)
        {
            delete handle;
            return nullptr;
        }
    }

    Instance& instanceOf (LV2_Handle h) { return *static_cast<Handle*> (h)->instance; }

    void cleanup (LV2_Handle h)
    {
        auto* handle = static_cast<Handle*> (h);
        delete handle->instance;
        delete handle;
    }

    // Nothing may leave through the host's C calls, not even running out of memory.
    LV2_State_Status saveState (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                                const LV2_Feature* const*)
    {
        try
        {
            return instanceOf (h).save (store, handle);
        }
        catch (...)
        {
            return LV2_STATE_ERR_UNKNOWN;
        }
    }

    LV2_State_Status restoreState (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                   uint32_t, const LV2_Feature* const*)
    {
        try
        {
            return instanceOf (h).restore (retrieve, handle);
        }
        catch (...)
        {
            return LV2_STATE_ERR_UNKNOWN;
        }
    }

    const LV2_State_Interface stateInterface{saveState, restoreState};

    const void* extensionData (const char* uri)
    {
        return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
    }

    const LV2_Descriptor descriptor{
        pluginUri,
        instantiate,
        [] (LV2_Handle h, uint32_t port, void* data) { instanceOf (h).connect (port, data); },
        [] (LV2_Handle h) { instanceOf (h).activate(); },
        [] (LV2_Handle h, uint32_t frames) { instanceOf (h).run (frames); },
        [] (LV2_Handle) {},
        cleanup,
        extensionData,
    };
} // namespace
} // namespace ondrel::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &ondrel::lv2::descriptor : nullptr;
}
