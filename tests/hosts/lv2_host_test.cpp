// SPDX-License-Identifier: GPL-3.0-or-later
// The built LV2 as hosts drive it.
//
// Lv2Entry loads the library itself and calls its descriptor the way a minimal LV2 host
// does, so each case controls exactly what the host offers and does: which features,
// which run lengths, which ports are connected and when, what state it saves and
// restores. Lv2Hosts runs the LV2 hosts Debian ships besides Ardour and jalv (FFmpeg's lv2
// filter, lv2file, GStreamer's lv2 elements) on a file. Every render must equal
// ondrel-render's with the same settings, bit for bit: none of these hosts adds an offset
// of its own (each hands the plug-in the file from its first sample and keeps every
// sample it returns), so the files are compared as they are.
#include "parameters/FactoryPresets.h"
#include "parameters/Parameters.h"
#include "plugin/Lv2Ports.h"
#include "support/HeapCounter.h"
#include "support/RenderTool.h"

#include <lv2/atom/atom.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#pragma GCC diagnostic pop
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace ondrel;
using namespace ondrel::test;

constexpr double rate = 48000.0;
constexpr int length = 48000; // 1 s

/** Noise and a tone, different in each channel. */
juce::AudioBuffer<float> testInput()
{
    juce::AudioBuffer<float> b (2, length);
    juce::Random r (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i,
                         0.1f * (2.0f * r.nextFloat() - 1.0f) +
                             0.3f * std::sin (juce::MathConstants<float>::twoPi * (ch == 0 ? 220.0f : 330.0f) *
                                              (float)i / (float)rate));
    return b;
}

/** Where two stereo takes differ ("identical" when nowhere). */
juce::String difference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return "shapes differ: " + juce::String (a.getNumChannels()) + "x" + juce::String (a.getNumSamples()) +
               " and " + juce::String (b.getNumChannels()) + "x" + juce::String (b.getNumSamples());
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return "differ from sample " + juce::String (i) + " on channel " + juce::String (ch) + ": " +
                       juce::String (a.getSample (ch, i), 9) + " and " + juce::String (b.getSample (ch, i), 9);
    return "identical";
}

/** ondrel-render's take of `input` with `args` (settings, --preset), or an empty buffer. */
juce::AudioBuffer<float> renderToolTake (const juce::AudioBuffer<float>& input, const juce::StringArray& args)
{
    TempFolder files;
    if (!writeFloatWav (files.file ("in.wav"), input, rate))
        return {};
    juce::StringArray all{"in.wav", "out.wav"};
    all.addArray (args);
    const auto run = runTool (files.path(), all);
    EXPECT_EQ (run.exitCode, 0) << run.err;
    return readAudio (files.file ("out.wav")).samples;
}

//==============================================================================
/** The host's side of the URID map. */
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const auto [it, added] = ids.emplace (uri, (LV2_URID)ids.size() + 1);
        return it->second;
    }

    LV2_URID_Map feature{this,
                         [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); }};

private:
    std::map<std::string, LV2_URID> ids;
};

/** The plug-in's library, opened as hosts open it. */
const LV2_Descriptor* descriptor()
{
    static void* library = dlopen (ONDREL_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)> (dlsym (library, "lv2_descriptor"));
    return entry != nullptr ? entry (0) : nullptr;
}

/** A state as a host keeps it: key, type, flags and bytes of each property. */
struct SavedState
{
    struct Property
    {
        LV2_URID type;
        uint32_t flags;
        std::vector<char> bytes;
    };
    std::map<LV2_URID, Property> properties;

    static LV2_State_Status store (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                                   uint32_t flags)
    {
        const auto* bytes = static_cast<const char*> (value);
        static_cast<SavedState*> (h)->properties[key] = {type, flags, std::vector<char> (bytes, bytes + size)};
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        const auto& all = static_cast<const SavedState*> (h)->properties;
        const auto it = all.find (key);
        if (it == all.end())
            return nullptr;
        *size = it->second.bytes.size();
        *type = it->second.type;
        *flags = it->second.flags;
        return it->second.bytes.data();
    }
};

/** One instance as a minimal host runs it. The control ports start at the defaults
    (the "Default Settings" preset is the plug-in as it opens). */
class Hosted
{
public:
    /** `maxBlock` > 0 states a maximum block length through the options feature. */
    explicit Hosted (int maxBlock = 0, bool withMap = true, double sampleRate = rate)
    {
        maxBlockLength = maxBlock;
        options[0] = {
            LV2_OPTIONS_INSTANCE, 0, map.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map.map (LV2_ATOM__Int),
            &maxBlockLength};
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        std::vector<const LV2_Feature*> list;
        if (withMap)
            list.push_back (&mapFeature);
        if (maxBlock > 0)
            list.push_back (&optionsFeature);
        list.push_back (nullptr);
        for (size_t i = 0; i < controls.size(); ++i)
            controls[i] = presets::factoryPresets[0].settings[i].value;
        if ((d = descriptor()) != nullptr)
            handle = d->instantiate (d, sampleRate, ONDREL_LV2_BUNDLE, list.data());
    }

    ~Hosted()
    {
        if (handle != nullptr)
        {
            d->deactivate (handle);
            d->cleanup (handle);
        }
    }

    bool ok() const { return handle != nullptr; }
    /** The instance, as a window in the same process gets it (instance access). */
    LV2_Handle instance() const { return handle; }

    void connectControls()
    {
        for (size_t i = 0; i < controls.size(); ++i)
            d->connect_port (handle, lv2::firstParameter + (uint32_t)i, &controls[i]);
        d->connect_port (handle, lv2::enabled, &enabled);
        d->connect_port (handle, lv2::freeWheeling, &freeWheeling);
        d->connect_port (handle, lv2::latency, &latency);
    }

    void connectAudio (const float* in0, const float* in1, float* out0, float* out1)
    {
        d->connect_port (handle, lv2::audioIn1, const_cast<float*> (in0));
        d->connect_port (handle, lv2::audioIn2, const_cast<float*> (in1));
        d->connect_port (handle, lv2::audioOut1, out0);
        d->connect_port (handle, lv2::audioOut2, out1);
    }

    void activate() { d->activate (handle); }

    /** Connects the host's event input (the transport's time:Position). */
    void connectEvents (const void* sequence) { d->connect_port (handle, lv2::eventsIn, const_cast<void*> (sequence)); }

    /** Sets a control port by its parameter ID. */
    void set (const char* id, float value)
    {
        for (size_t i = 0; i < controls.size(); ++i)
            if (juce::String (presets::factoryPresets[0].settings[i].id) == id)
                controls[i] = value;
    }

    /** Runs `input` through in runs of the given lengths, repeated; returns the output.
        Calls `beforeRun` (first sample, length) before each run. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const std::vector<int>& runs,
                                     const std::function<void (int, int)>& beforeRun = {})
    {
        juce::AudioBuffer<float> output (2, input.getNumSamples());
        output.clear();
        for (int at = 0, k = 0; at < input.getNumSamples(); ++k)
        {
            const int n = std::min (runs[(size_t)k % runs.size()], input.getNumSamples() - at);
            if (beforeRun)
                beforeRun (at, n);
            connectAudio (input.getReadPointer (0, at), input.getReadPointer (1, at), output.getWritePointer (0, at),
                          output.getWritePointer (1, at));
            countingHere = countRuns;
            d->run (handle, (uint32_t)n);
            countingHere = false;
            at += n;
        }
        return output;
    }

    void runEmpty()
    {
        countingHere = countRuns;
        d->run (handle, 0);
        countingHere = false;
    }

    /** Whether the heap calls of the runs themselves are counted. */
    bool countRuns = false;

    const LV2_State_Interface* state() const
    {
        return static_cast<const LV2_State_Interface*> (d->extension_data (LV2_STATE__interface));
    }

    SavedState save()
    {
        SavedState saved;
        EXPECT_EQ (state()->save (handle, SavedState::store, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr),
                   LV2_STATE_SUCCESS);
        return saved;
    }

    LV2_State_Status restore (const SavedState& saved)
    {
        return state()->restore (handle, SavedState::retrieve, const_cast<SavedState*> (&saved), 0, nullptr);
    }

    UridMap map;
    std::array<float, params::numParameters> controls{};
    float enabled = 1.0f, freeWheeling = 0.0f, latency = -1.0f;

private:
    const LV2_Descriptor* d = nullptr;
    LV2_Handle handle = nullptr;
    int32_t maxBlockLength = 0;
    LV2_Options_Option options[2]{};
    LV2_Feature mapFeature{LV2_URID__map, &map.feature};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
};

/** A host that restores a state the way lilv does: the plug-in's restore, then the
    state's port values, if it has any. */
SavedState stringState (Hosted& host, const juce::String& base64)
{
    SavedState s;
    const auto text = base64.toStdString();
    s.properties[host.map.map (ONDREL_LV2_URI ":StateString")] = {
        host.map.map (LV2_ATOM__String), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
        std::vector<char> (text.c_str(), text.c_str() + text.size() + 1)};
    return s;
}

// The settings the Ardour session of 0.5.2 in the fixtures was saved with.
const juce::StringArray settingsOf052Session{"depth=0.9", "mix=0.8", "lush=0.3", "bloomon=1", "amtlow=1"};

/** The saved block in the 0.5.2 session's state, as Ardour stored it through lilv. */
juce::String stateStringOf052Session()
{
    const auto ttl =
        juce::File (ONDREL_TEST_FIXTURES).getChildFile ("ardour-0.5.2/plugins/191/state1/state.ttl").loadFileAsString();
    const juce::String key = ONDREL_LV2_URI ":StateString> \"";
    if (!ttl.contains (key))
        return {};
    return ttl.fromFirstOccurrenceOf (key, false, false).upToFirstOccurrenceOf ("\"", false, false);
}

//==============================================================================
TEST (Lv2Entry, NeedsOnlyTheUridMap)
{
    ASSERT_NE (descriptor(), nullptr) << dlerror();
    EXPECT_STREQ (descriptor()->URI, ONDREL_LV2_URI);
    EXPECT_FALSE (Hosted (0, false).ok()) << "without the URID map";
    EXPECT_TRUE (Hosted (0, true).ok()) << "the map alone";
    EXPECT_TRUE (Hosted (256, true).ok()) << "with a stated maximum block length";
}

struct RunPattern
{
    const char* name;
    int maxBlock; // 0: the host states none
    std::vector<int> runs;
};

TEST (Lv2Entry, RendersAsTheRenderToolWhateverTheRunLengths)
{
    const auto input = testInput();
    const juce::StringArray settings{"depth=0.9", "mix=0.8", "rate=1.7", "split2=1500", "output=-3", "bloomon=1"};
    const auto expected = renderToolTake (input, settings);
    ASSERT_EQ (expected.getNumSamples(), length);

    const RunPattern patterns[] = {
        {"no stated maximum, runs of 512", 0, {512}},
        {"no stated maximum, runs far longer than it prepares", 0, {20000}},
        {"a stated maximum of 64, runs of 1000", 64, {1000}},
        {"runs of 0 and odd lengths between", 0, {0, 1, 0, 313, 4096, 7, 5000, 0, 4097}},
    };
    for (const auto& pattern : patterns)
    {
        Hosted host (pattern.maxBlock);
        ASSERT_TRUE (host.ok());
        for (const auto& s : settings)
            host.set (s.upToFirstOccurrenceOf ("=", false, false).toRawUTF8(),
                      s.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        host.connectControls();
        host.activate();
        EXPECT_EQ (difference (host.render (input, pattern.runs), expected), "identical") << pattern.name;
        EXPECT_EQ (host.latency, 0.0f) << pattern.name;
    }
}

TEST (Lv2Entry, RunsWithoutTouchingTheHeap)
{
    // From the first run on, with port changes, the host's bypass, runs of 0 and runs far
    // longer than prepared: no allocation and no release on the audio thread.
    ASSERT_TRUE (hooksInstalled);
    const auto input = testInput();
    Hosted host;
    ASSERT_TRUE (host.ok());
    host.connectControls();
    host.activate();
    allocations = 0;
    releases = 0;
    host.countRuns = true;
    host.render (input, {512, 0, 7, 10000, 4096});
    host.set ("mix", 0.9f);
    host.set ("split2", 2500.0f);
    host.enabled = 0.0f;
    host.render (input, {1000, 0, 20000});
    host.enabled = 1.0f;
    host.runEmpty();
    host.render (input, {64});
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (releases.load(), 0);

    // The count sees the library's heap calls: saving the state makes some.
    countingHere = true;
    host.save();
    countingHere = false;
    EXPECT_GT (allocations.load(), 0);
}

TEST (Lv2Entry, RunsWithPortsConnectedLate)
{
    const auto input = testInput();
    Hosted host;
    ASSERT_TRUE (host.ok());
    host.activate();
    // Only the outputs first, then the inputs too, then the controls with a setting.
    juce::AudioBuffer<float> out (2, 1024);
    out.clear();
    host.connectAudio (nullptr, nullptr, out.getWritePointer (0), out.getWritePointer (1));
    host.runEmpty(); // a run of 0 with whatever is connected
    auto first = host.render (input, {256});
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < first.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (first.getSample (ch, i)));
    host.set ("mix", 0.0f);
    host.set ("output", 0.0f);
    host.connectControls();
    const auto later = host.render (input, {512});
    // Mixed out, the plug-in passes its input once the mix has glided to 0 (50 ms).
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 4800; i < length; ++i)
            ASSERT_EQ (later.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST (Lv2Entry, SampleRatesBeyondReasonAreRefusedAndLowOnesRun)
{
    // Below about 3 Hz a voice's drift period once rounded to no samples and the run never
    // returned (ctest's timeout catches that); far above, the delay lines would want
    // gigabytes.
    const struct
    {
        double rate;
        bool made;
    } cases[] = {
        {0.0, false}, {-48000.0, false}, {std::nan (""), false}, {INFINITY, false}, {2.0e6, false}, {1.0e10, false},
        {1.0, true},  {2.5, true},       {8000.0, true},         {768000.0, true}};
    const auto input = testInput();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        Hosted host (0, true, c.rate);
        ASSERT_EQ (host.ok(), c.made);
        if (!c.made)
            continue;
        host.connectControls();
        host.activate();
        const auto out = host.render (input, {1024});
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << "channel " << ch << ", sample " << i;
    }
}

/** Memory whose last readable byte is followed by a page nobody may touch: reading one
    byte past what a buffer placed at its end holds faults at once. */
class GuardedPage
{
public:
    GuardedPage()
    {
        page = (size_t)sysconf (_SC_PAGESIZE);
        base = static_cast<uint8_t*> (
            mmap (nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base != MAP_FAILED)
            mprotect (base + page, page, PROT_NONE);
    }
    ~GuardedPage()
    {
        if (base != MAP_FAILED)
            munmap (base, 2 * page);
    }
    bool ok() const { return base != MAP_FAILED; }

    /** `bytes` copied to end exactly where the guard begins. */
    const void* place (const std::vector<uint8_t>& bytes)
    {
        auto* at = base + page - bytes.size();
        std::memcpy (at, bytes.data(), bytes.size());
        return at;
    }

private:
    size_t page = 0;
    uint8_t* base = nullptr;
};

/** A time:Position sequence as a host writes it, whose sizes a test can then damage. */
struct PositionSequence
{
    std::vector<uint8_t> bytes;

    template <typename T> void put (T value)
    {
        const auto* p = reinterpret_cast<const uint8_t*> (&value);
        bytes.insert (bytes.end(), p, p + sizeof (T));
    }
    template <typename T> void putAt (size_t offset, T value)
    {
        std::memcpy (bytes.data() + offset, &value, sizeof (T));
    }

    static constexpr size_t sequenceSizeAt = 0, eventSizeAt = 24, objectEnd = 88;

    explicit PositionSequence (UridMap& map)
    {
        // LV2_Atom_Sequence: atom header, body (unit, pad).
        put<uint32_t> (0);
        put<uint32_t> (map.map (LV2_ATOM__Sequence));
        put<uint32_t> (0);
        put<uint32_t> (0);
        // LV2_Atom_Event at frame 0, its body an object of two properties.
        put<int64_t> (0);
        put<uint32_t> (0); // object size, set below
        put<uint32_t> (map.map (LV2_ATOM__Object));
        put<uint32_t> (0); // object id
        put<uint32_t> (map.map (LV2_TIME__Position));
        // Properties: key, context, value atom (size, type, body padded to 8).
        put<uint32_t> (map.map (LV2_TIME__beatsPerMinute));
        put<uint32_t> (0);
        put<uint32_t> (sizeof (float));
        put<uint32_t> (map.map (LV2_ATOM__Float));
        put<float> (100.0f);
        put<uint32_t> (0);
        put<uint32_t> (map.map (LV2_TIME__speed));
        put<uint32_t> (0);
        put<uint32_t> (sizeof (float));
        put<uint32_t> (map.map (LV2_ATOM__Float));
        put<float> (1.0f);
        put<uint32_t> (0);
        putAt<uint32_t> (eventSizeAt, (uint32_t)(bytes.size() - 32));
        putAt<uint32_t> (sequenceSizeAt, (uint32_t)(bytes.size() - 8));
    }
};

TEST (Lv2Entry, DamagedTransportEventsAreNeverReadPastTheirEnd)
{
    // Each sequence ends where a guard page begins: a read past it crashes the test.
    const struct
    {
        const char* what;
        std::function<void (PositionSequence&)> damage;
    } cases[] = {
        {"well formed", [] (PositionSequence&) {}},
        {"an event longer than the sequence", [] (PositionSequence& s) { s.putAt<uint32_t> (s.eventSizeAt, 4096); }},
        {"a property value past its object",
         [] (PositionSequence& s) { s.putAt<uint32_t> (s.bytes.size() - 16, 4096); }},
        {"the sequence ending inside an event's header, half way through its size",
         [] (PositionSequence& s)
         {
             s.bytes.resize (16 + 10);
             s.putAt<uint32_t> (s.sequenceSizeAt, 8 + 10);
         }},
        {"an event cut short by the sequence's size",
         [] (PositionSequence& s)
         {
             s.bytes.resize (s.bytes.size() - 16);
             s.putAt<uint32_t> (s.sequenceSizeAt, (uint32_t)(s.bytes.size() - 8));
         }},
    };
    const auto input = testInput();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Hosted host;
        ASSERT_TRUE (host.ok());
        PositionSequence sequence (host.map);
        c.damage (sequence);
        GuardedPage guarded;
        ASSERT_TRUE (guarded.ok());
        host.connectControls();
        host.connectEvents (guarded.place (sequence.bytes));
        host.activate();
        const auto out = host.render (input, {512});
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << "channel " << ch << ", sample " << i;
    }
}

/** Channel 0's chorus of a steady tone of `period` samples as a slowly turning vector,
    one per tone period: the output demodulated at the tone over two periods. The movement
    turns and stretches it, so in two takes of the same setting the same vector is the same
    place of the movement. */
std::vector<std::complex<double>> demodulatedTone (const juce::AudioBuffer<float>& y, int period)
{
    std::vector<std::complex<double>> z;
    for (int start = 0; start + 2 * period <= y.getNumSamples(); start += period)
    {
        std::complex<double> sum;
        for (int k = start; k < start + 2 * period; ++k)
            sum += (double)y.getSample (0, k) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * k / period);
        z.push_back (sum);
    }
    return z;
}

/** How many values `z` runs ahead of `reference` over the `length` values from `from`: the
    shift within `maxShift` at which the two are most alike, to a fraction of a value, and
    how alike they are there (their correlation, 1 at most). */
std::pair<double, double> shiftBetween (const std::vector<std::complex<double>>& z,
                                        const std::vector<std::complex<double>>& reference, int from, int length,
                                        int maxShift)
{
    const auto alike = [&] (int shift)
    {
        std::complex<double> meanA, meanB;
        for (int i = 0; i < length; ++i)
            meanA += z[(size_t)(from + i)], meanB += reference[(size_t)(from + i + shift)];
        meanA /= (double)length;
        meanB /= (double)length;
        std::complex<double> sum;
        double a = 0.0, b = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const auto u = z[(size_t)(from + i)] - meanA, v = reference[(size_t)(from + i + shift)] - meanB;
            sum += u * std::conj (v);
            a += std::norm (u);
            b += std::norm (v);
        }
        return sum.real() / std::sqrt (a * b);
    };
    int best = -maxShift;
    double bestValue = -2.0;
    for (int shift = -maxShift; shift <= maxShift; ++shift)
        if (const double c = alike (shift); c > bestValue)
            best = shift, bestValue = c;
    const double l = alike (best - 1), r = alike (best + 1);
    return {best + 0.5 * (l - r) / (l - 2.0 * bestValue + r), bestValue};
}

/** A host's transport news for one run: a sequence holding one time:Position with the
    fields the host fills in, or an empty one. */
class TransportNews
{
public:
    struct Fields
    {
        std::optional<int64_t> frame, bar;
        std::optional<float> speed, bpm, barBeat, beatsPerBar;
        std::optional<int32_t> beatUnit;
        std::optional<double> beat;
    };

    explicit TransportNews (UridMap& m) : map (m)
    {
        lv2_atom_forge_init (&forge, &map.feature);
        write (nullptr);
    }

    void tell (const Fields& f) { write (&f); }
    void tellNothing() { write (nullptr); }
    const void* sequence() const { return bytes.data(); }

private:
    void write (const Fields* f)
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (bytes.data()), bytes.size() * sizeof (uint64_t));
        LV2_Atom_Forge_Frame sequenceFrame, objectFrame;
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
        if (f != nullptr)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &objectFrame, 0, map.map (LV2_TIME__Position));
            const auto key = [this] (const char* uri) { lv2_atom_forge_key (&forge, map.map (uri)); };
            if (f->frame)
                key (LV2_TIME__frame), lv2_atom_forge_long (&forge, *f->frame);
            if (f->speed)
                key (LV2_TIME__speed), lv2_atom_forge_float (&forge, *f->speed);
            if (f->bpm)
                key (LV2_TIME__beatsPerMinute), lv2_atom_forge_float (&forge, *f->bpm);
            if (f->bar)
                key (LV2_TIME__bar), lv2_atom_forge_long (&forge, *f->bar);
            if (f->barBeat)
                key (LV2_TIME__barBeat), lv2_atom_forge_float (&forge, *f->barBeat);
            if (f->beatsPerBar)
                key (LV2_TIME__beatsPerBar), lv2_atom_forge_float (&forge, *f->beatsPerBar);
            if (f->beatUnit)
                key (LV2_TIME__beatUnit), lv2_atom_forge_int (&forge, *f->beatUnit);
            if (f->beat)
                key (LV2_TIME__beat), lv2_atom_forge_double (&forge, *f->beat);
            lv2_atom_forge_pop (&forge, &objectFrame);
        }
        lv2_atom_forge_pop (&forge, &sequenceFrame);
    }

    UridMap& map;
    LV2_Atom_Forge forge;
    std::vector<uint64_t> bytes = std::vector<uint64_t> (128);
};

/** A song at 120 BPM whose tempo ramps evenly to 126 BPM over 8 s from ten minutes in,
    then holds: the tempo at a time (seconds), and the position in quarter notes, the
    integral of the tempo over the time. */
struct RampSong
{
    static constexpr double rampStart = 600.0, rampLength = 8.0, from = 120.0, to = 126.0;

    static double bpm (double t)
    {
        return from + (to - from) * std::clamp (t - rampStart, 0.0, rampLength) / rampLength;
    }

    static double beats (double t)
    {
        const double before = std::min (t, rampStart), in = std::clamp (t - rampStart, 0.0, rampLength),
                     after = std::max (t - rampStart - rampLength, 0.0);
        return (from * before + from * in + (to - from) * in * in / (2.0 * rampLength) + to * after) / 60.0;
    }
};

// Hosts tell where the song is in their own ways: the beat (quarter notes, as 0.5.2 read
// it), the bar and the beat in it in the meter's beat unit and no beat (Ardour), or only
// the time. Through a tempo ramp ten minutes into a song, the movement (one cycle per
// quarter note) must keep the pace of each moment's tempo and the song's place, whichever
// way the host tells it.
TEST (Lv2Entry, SyncedMovementFollowsATempoRampHoweverTheHostTellsThePosition)
{
    constexpr int period = 24; // a 2 kHz tone, inside MIDS
    constexpr double startAt = 599.0, endAt = 611.0;
    const auto startSample = (int64_t)(startAt * rate);
    const int samples = (int)((endAt - startAt) * rate);
    juce::AudioBuffer<float> tone (2, samples);
    for (int i = 0; i < samples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample (ch, i, 0.5f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * i / period));

    enum class Way
    {
        beat,
        bars,
        barsOfEighths,
        timeOnly
    };
    const struct
    {
        const char* what;
        Way way;
        bool onlyAtChanges; // news at the start and where the tempo changed, as Ardour sends it
        double lateBeats;   // how far the way itself lets the movement fall behind the song
    } hosts[] = {
        {"the beat told", Way::beat, false, 0.0},
        {"bars of 4/4, news at tempo changes", Way::bars, true, 0.0},
        {"bars of 4/4, news every run", Way::bars, false, 0.0},
        {"bars of 6/8, news every run", Way::barsOfEighths, false, 0.0},
        // Told only the time, the movement runs each run at the tempo told at its start:
        // through the ramp it falls behind by half a run of the tempo's rise.
        {"only the time, news every run", Way::timeOnly, false,
         (RampSong::to - RampSong::from) / 60.0 * (512.0 / rate) / 2.0},
    };

    std::vector<juce::AudioBuffer<float>> outputs;
    for (const auto& host : hosts)
    {
        Hosted plugin;
        ASSERT_TRUE (plugin.ok());
        // One band wet, its voices at one base delay: the chorus of the tone repeats once
        // per cycle of the movement.
        const std::pair<const char*, float> settings[] = {
            {"amtlow", 0.0f}, {"amtbody", 0.0f}, {"amtmids", 1.0f}, {"amtair", 0.0f},  {"mix", 1.0f}, {"depth", 1.0f},
            {"lush", 0.0f},   {"width", 1.0f},   {"swirl", 0.0f},   {"bloomon", 0.0f}, {"sync", 1.0f}};
        for (const auto& [id, value] : settings)
            plugin.set (id, value);
        for (size_t i = 0; i < params::syncNotes.size(); ++i)
            if (juce::String (params::syncNotes[i].name) == "1/4")
                plugin.set ("syncnote", (float)i);
        TransportNews news (plugin.map);
        plugin.connectControls();
        plugin.connectEvents (news.sequence());
        plugin.activate();
        float lastBpm = 0.0f;
        const auto tellTheHostsNews = [&] (int at, int)
        {
            const int64_t frame = startSample + at;
            const double t = (double)frame / rate;
            const double quarters = RampSong::beats (t);
            const auto bpm = (float)RampSong::bpm (t);
            if (host.onlyAtChanges && at > 0 && bpm == lastBpm)
            {
                news.tellNothing();
                return;
            }
            lastBpm = bpm;
            TransportNews::Fields f;
            f.frame = frame;
            f.speed = 1.0f;
            f.bpm = bpm;
            // Bars and the beat in them as a host counts them: in ticks, a 1920th of the
            // meter's beat.
            const auto bars = [&f, quarters] (int perBar, int unit)
            {
                const auto ticks = (int64_t)std::llround (quarters * unit / 4.0 * 1920.0);
                f.bar = ticks / (perBar * 1920);
                f.barBeat = (float)(ticks % (perBar * 1920)) / 1920.0f;
                f.beatsPerBar = (float)perBar;
                f.beatUnit = unit;
            };
            if (host.way == Way::beat)
                f.beat = quarters;
            else if (host.way == Way::bars)
                bars (4, 4);
            else if (host.way == Way::barsOfEighths)
                bars (6, 8);
            news.tell (f);
        };
        outputs.push_back (plugin.render (tone, {512}, tellTheHostsNews));
    }

    // Where each way's movement is against the beat's, through the song: the beats it runs
    // ahead or behind, at most a host's rounding (a tick, a 1920th of a beat) and what the
    // way itself costs, so it keeps the pace of each moment's tempo too.
    const auto reference = demodulatedTone (outputs[0], period);
    const double step = period / rate;
    for (size_t k = 1; k < outputs.size(); ++k)
    {
        const auto z = demodulatedTone (outputs[k], period);
        double worst = 0.0, leastAlike = 1.0;
        for (double t = startAt + 0.5; t + 0.5 <= endAt; t += 0.25)
        {
            const auto [ahead, alike] =
                shiftBetween (z, reference, (int)((t - startAt) / step), (int)(0.25 / step), (int)(0.02 / step));
            const double beatsAhead = ahead * step * RampSong::bpm (t) / 60.0;
            worst = std::max (worst, std::abs (beatsAhead));
            leastAlike = std::min (leastAlike, alike);
        }
        std::printf ("%s: within %.2g beats of the song's place (alike %.4f at least)\n", hosts[k].what, worst,
                     leastAlike);
        EXPECT_GT (leastAlike, 0.98) << hosts[k].what;
        EXPECT_LT (worst, 1.0 / 1920.0 + hosts[k].lateBeats) << hosts[k].what;
    }
}

// Bars no host counts tell nothing: the song is placed by its time, as when a host tells
// only that.
TEST (Lv2Entry, AbsurdBarsAndMetersLeaveTheSongToItsTime)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* what;
        int64_t bar;
        float barBeat, beatsPerBar;
        int32_t beatUnit;
    } cases[] = {
        {"no beat unit", 5, 1.0f, 4.0f, 0},          {"a negative beat unit", 5, 1.0f, 4.0f, -4},
        {"no beats in a bar", 5, 1.0f, 0.0f, 4},     {"a bar of NaN beats", 5, 1.0f, nan, 4},
        {"a bar of endless beats", 5, 1.0f, inf, 4}, {"a bar of 1e30 beats", 5, 1.0f, 1.0e30f, 4},
        {"a NaN beat in the bar", 5, nan, 4.0f, 4},  {"the last bar there is", INT64_MAX, 1.0f, 4.0f, 4},
    };
    const auto input = testInput();
    const auto take = [&input] (const std::function<void (TransportNews::Fields&)>& bars)
    {
        Hosted plugin;
        EXPECT_TRUE (plugin.ok());
        plugin.set ("sync", 1.0f);
        TransportNews news (plugin.map);
        plugin.connectControls();
        plugin.connectEvents (news.sequence());
        plugin.activate();
        return plugin.render (input, {512},
                              [&] (int at, int)
                              {
                                  TransportNews::Fields f;
                                  f.frame = 480000 + at;
                                  f.speed = 1.0f;
                                  f.bpm = 100.0f;
                                  bars (f);
                                  news.tell (f);
                              });
    };
    const auto timeOnly = take ([] (TransportNews::Fields&) {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = take (
            [&c] (TransportNews::Fields& f)
            {
                f.bar = c.bar;
                f.barBeat = c.barBeat;
                f.beatsPerBar = c.beatsPerBar;
                f.beatUnit = c.beatUnit;
            });
        EXPECT_EQ (difference (out, timeOnly), "identical");
    }
}

TEST (Lv2Entry, EnabledOffFadesToTheDryInputIn20ms)
{
    const auto input = testInput();
    Hosted host;
    ASSERT_TRUE (host.ok());
    host.enabled = 0.0f;
    host.connectControls();
    host.activate();
    const auto output = host.render (input, {512});
    const int fade = (int)std::lround (0.02 * rate);
    bool differsDuringFade = false;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 1; i < fade; ++i)
            differsDuringFade = differsDuringFade || output.getSample (ch, i) != input.getSample (ch, i);
        for (int i = fade; i < length; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
    }
    EXPECT_TRUE (differsDuringFade) << "the chorus fades out, it is not cut";
}

TEST (Lv2Entry, SavedStateRestoresInAFreshInstance)
{
    const auto input = testInput();
    const juce::StringArray settings{"depth=0.25", "split1=90", "syncnote=9", "amtair=0.1"};

    SavedState saved;
    {
        Hosted first;
        ASSERT_TRUE (first.ok());
        for (const auto& s : settings)
            first.set (s.upToFirstOccurrenceOf ("=", false, false).toRawUTF8(),
                       s.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        first.connectControls();
        first.activate();
        first.render (input, {512});
        saved = first.save();
        // One property: the saved block as text, plain data any machine can read.
        ASSERT_EQ (saved.properties.size(), 1u);
        const auto& [key, property] = *saved.properties.begin();
        EXPECT_EQ (key, first.map.map (ONDREL_LV2_URI ":StateString"));
        EXPECT_EQ (property.type, first.map.map (LV2_ATOM__String));
        EXPECT_EQ (property.flags, (uint32_t)(LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE));
    }

    // The same map in the second host: the state's keys are its URIDs.
    Hosted second;
    ASSERT_TRUE (second.ok());
    for (const auto& uri : {ONDREL_LV2_URI ":StateString", LV2_ATOM__String})
        second.map.map (uri);
    SavedState remapped;
    for (const auto& [key, p] : saved.properties)
        remapped.properties[second.map.map (ONDREL_LV2_URI ":StateString")] = {second.map.map (LV2_ATOM__String),
                                                                               p.flags, p.bytes};
    second.connectControls(); // the ports stay at their defaults: the state holds
    second.activate();
    ASSERT_EQ (second.restore (remapped), LV2_STATE_SUCCESS);
    // The reference is the render tool with the same saved block: a value on a skewed
    // range (split1) comes back from a state as the tool's restore gives it.
    TempFolder files;
    juce::MemoryBlock block;
    block.fromBase64Encoding (juce::String (remapped.properties.begin()->second.bytes.data()));
    ASSERT_TRUE (files.file ("saved.state").replaceWithData (block.getData(), block.getSize()));
    const auto expected = renderToolTake (input, {"--state", files.file ("saved.state").getFullPathName()});
    EXPECT_EQ (difference (second.render (input, {512}), expected), "identical");
    EXPECT_NE (difference (expected, renderToolTake (input, {})), "identical") << "the settings sound";

    // A damaged block or an unknown program number changes nothing.
    Hosted third;
    ASSERT_TRUE (third.ok());
    for (const auto& s : settings)
        third.set (s.upToFirstOccurrenceOf ("=", false, false).toRawUTF8(),
                   s.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
    third.connectControls();
    third.activate();
    third.runEmpty(); // the ports' settings are taken
    // Texts of a count the characters cannot hold, which the framework's decoder would
    // take on trust and try to allocate ("-1" is all memory), and texts of no count.
    for (const auto* damaged :
         {"12.VMjLg.x....", "-1.AAAA", "4294967295.AAAA", "2000000000.AAAA", "99999999999.A", "", "garbage", ".AAAA"})
        EXPECT_EQ (third.restore (stringState (third, damaged)), LV2_STATE_ERR_UNKNOWN) << damaged;
    SavedState program;
    const int32_t unknown = 99;
    program.properties[third.map.map (ONDREL_LV2_URI ":Program")] = {
        third.map.map (LV2_ATOM__Int), LV2_STATE_IS_POD,
        std::vector<char> ((const char*)&unknown, (const char*)&unknown + sizeof unknown)};
    EXPECT_EQ (third.restore (program), LV2_STATE_ERR_UNKNOWN);
    third.activate();
    EXPECT_EQ (difference (third.render (input, {512}), renderToolTake (input, settings)), "identical");
}

TEST (Lv2Entry, PortsAtTheirDefaultsSaveTheBlockOfAFreshInstance)
{
    // Hosts set every port, defaults included: the plug-in then holds exactly what a
    // fresh instance holds (the render tool's defaults), not the defaults passed once more
    // through their skewed ranges (rate, the splits), which save and sound a step apart.
    Hosted host;
    ASSERT_TRUE (host.ok());
    host.connectControls();
    host.activate();
    host.render (testInput(), {512});
    const auto saved = host.save();
    ASSERT_EQ (saved.properties.size(), 1u);
    juce::MemoryBlock block;
    block.fromBase64Encoding (juce::String (saved.properties.begin()->second.bytes.data()));

    TempFolder files;
    const auto run = runTool (files.path(), {"--save-state", "fresh.state"});
    ASSERT_EQ (run.exitCode, 0) << run.err;
    juce::MemoryBlock fresh;
    ASSERT_TRUE (files.file ("fresh.state").loadFileAsData (fresh));
    EXPECT_EQ (block.toString(), fresh.toString());
}

TEST (Lv2Entry, StateOf052RestoresItsSettingsAndSavesTheSameBlock)
{
    const auto base64 = stateStringOf052Session();
    ASSERT_TRUE (base64.isNotEmpty()) << "the fixture holds no saved block";
    const auto input = testInput();

    Hosted host;
    ASSERT_TRUE (host.ok());
    host.connectControls(); // the session has no values for these ports: they hold defaults
    host.activate();
    ASSERT_EQ (host.restore (stringState (host, base64)), LV2_STATE_SUCCESS);
    EXPECT_EQ (difference (host.render (input, {512}), renderToolTake (input, settingsOf052Session)), "identical");

    // Saved again, it is the block 0.5.2 saved.
    const auto saved = host.save();
    ASSERT_EQ (saved.properties.size(), 1u);
    juce::MemoryBlock before, after;
    before.fromBase64Encoding (base64);
    after.fromBase64Encoding (juce::String (saved.properties.begin()->second.bytes.data()));
    EXPECT_EQ (after.toString(), before.toString());
    EXPECT_TRUE (after == before);
}

TEST (Lv2Entry, PresetOfPortValuesSetsEveryPortEvenUnmoved)
{
    // A 0.5.2 state sets depth, mix and more while the host's ports stay at their
    // defaults; the "Default Settings" preset then leaves every port where it was. The
    // host restores such a preset through the state interface (nothing in it for us) and
    // then sets the ports: every one must count, moved or not.
    const auto input = testInput();
    Hosted host;
    ASSERT_TRUE (host.ok());
    host.connectControls();
    ASSERT_EQ (host.restore (stringState (host, stateStringOf052Session())), LV2_STATE_SUCCESS);
    EXPECT_EQ (host.restore (SavedState{}), LV2_STATE_ERR_NO_PROPERTY);
    for (const auto& s : presets::factoryPresets[0].settings)
        host.set (s.id, s.value);
    host.activate();
    EXPECT_EQ (difference (host.render (input, {512}), renderToolTake (input, {})), "identical");

    const auto& preset = presets::factoryPresets[7];
    const auto expected = renderToolTake (input, {"--preset", preset.name});
    // And a 0.5.2 program number (a host may still hold one) applies that preset.
    Hosted programmed;
    ASSERT_TRUE (programmed.ok());
    programmed.connectControls();
    programmed.activate();
    SavedState program;
    const int32_t index = 7;
    program.properties[programmed.map.map (ONDREL_LV2_URI ":Program")] = {
        programmed.map.map (LV2_ATOM__Int), LV2_STATE_IS_POD,
        std::vector<char> ((const char*)&index, (const char*)&index + sizeof index)};
    ASSERT_EQ (programmed.restore (program), LV2_STATE_SUCCESS);
    EXPECT_EQ (difference (programmed.render (input, {512}), expected), "identical");
}

//==============================================================================
// The LV2 hosts Debian ships. Each gets the file and the settings its own way: FFmpeg's
// filter as c= options, lv2file as -p options or a preset by its label (-P), GStreamer as
// element properties. FFmpeg and GStreamer have no way to pick a preset from their command
// line; for them "a preset" is its values as options, which is what a preset of port
// values is.

/** A host program with the built bundle on its LV2_PATH and a HOME of its own. */
class HostPrograms
{
public:
    HostPrograms()
    {
        home.file ("lv2").createDirectory();
        const juce::File bundle (ONDREL_LV2_BUNDLE);
        bundle.createSymbolicLink (home.file ("lv2").getChildFile (bundle.getFileName()), true);
    }

    /** Runs `command` in the work folder; its exit status, with its output in `log`. */
    int run (const juce::StringArray& command, juce::String& log) const
    {
        juce::String line = "cd " + shellQuoted (home.path().getFullPathName()) + " && env" +
                            " HOME=" + shellQuoted (home.path().getFullPathName()) +
                            " LV2_PATH=" + shellQuoted (home.file ("lv2").getFullPathName()) +
                            " GST_REGISTRY=" + shellQuoted (home.file ("gst-registry.bin").getFullPathName()) +
                            " timeout 120";
        for (const auto& c : command)
            line << " " << shellQuoted (c);
        line << " > " << shellQuoted (home.file ("log").getFullPathName()) << " 2>&1 < /dev/null";
        const int status = std::system (line.toRawUTF8());
        log = home.file ("log").loadFileAsString();
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    TempFolder home;
};

bool onPath (const juce::String& tool)
{
    return std::system (("command -v " + shellQuoted (tool) + " > /dev/null 2>&1").toRawUTF8()) == 0;
}

enum class Program
{
    ffmpeg,
    lv2file,
    gstreamer
};

struct HostRow
{
    Program program;
    bool preset; // a factory preset (else some settings)
};

std::string hostRowName (const testing::TestParamInfo<HostRow>& info)
{
    const char* names[] = {"FFmpeg", "Lv2file", "GStreamer"};
    return std::string (names[(int)info.param.program]) + (info.param.preset ? "Preset" : "Settings");
}

class Lv2Hosts : public testing::TestWithParam<HostRow>
{
};

// A switch, a value on a logarithmic port, the output level and two plain fractions.
const std::vector<std::pair<const char*, float>> hostSettings{
    {"depth", 0.9f}, {"mix", 0.8f}, {"bloomon", 1.0f}, {"split2", 1500.0f}, {"output", -3.0f}};
constexpr int hostPreset = 7; // Bloom Pluck: Bloom on, most controls away from their defaults

TEST_P (Lv2Hosts, RendersAsTheRenderTool)
{
    const auto row = GetParam();
    const char* tools[] = {"ffmpeg", "lv2file", "gst-launch-1.0"};
    if (!onPath (tools[(int)row.program]))
        GTEST_SKIP() << tools[(int)row.program] << " is missing (scripts/setup.sh installs it)";

    HostPrograms host;
    const auto input = testInput();
    ASSERT_TRUE (writeFloatWav (host.home.file ("in.wav"), input, rate));

    std::vector<std::pair<juce::String, float>> values;
    juce::StringArray renderArgs;
    const auto& preset = presets::factoryPresets[hostPreset];
    if (row.preset)
    {
        renderArgs = {"--preset", preset.name};
        for (const auto& s : preset.settings)
            values.emplace_back (s.id, s.value);
    }
    else
        for (const auto& [id, value] : hostSettings)
        {
            renderArgs.add (juce::String (id) + "=" + juce::String (value));
            values.emplace_back (id, value);
        }
    const auto expected = renderToolTake (input, renderArgs);
    ASSERT_EQ (expected.getNumSamples(), length);

    const auto number = [] (float v)
    { return juce::String (v, 9).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); };
    juce::StringArray command;
    switch (row.program)
    {
    case Program::ffmpeg:
    {
        // The filter graph's own escaping: the colon of the URI, once for the option, once
        // for the graph.
        juce::StringArray controls;
        for (const auto& [id, v] : values)
            controls.add (id + "=" + number (v));
        command = {"ffmpeg",
                   "-nostdin",
                   "-hide_banner",
                   "-loglevel",
                   "error",
                   "-i",
                   "in.wav",
                   "-af",
                   "lv2=p=" + juce::String (ONDREL_LV2_URI).replace (":", "\\\\:") +
                       ":c=" + controls.joinIntoString ("|"),
                   "-c:a",
                   "pcm_f32le",
                   "out.wav"};
        break;
    }
    case Program::lv2file:
        command = {"lv2file", "-i", "in.wav", "-o", "out.wav"};
        if (row.preset)
            command.addArray ({"-P", preset.name});
        else
            for (const auto& [id, v] : values)
                command.addArray ({"-p", id + ":" + number (v)});
        command.add (ONDREL_LV2_URI);
        break;
    case Program::gstreamer:
    {
        // The element is named after the URI; switches are booleans, the note list an enum.
        command = {"gst-launch-1.0",
                   "-q",
                   "filesrc",
                   "location=in.wav",
                   "!",
                   "wavparse",
                   "!",
                   "audioconvert",
                   "!",
                   "quorrel-audio-plugins-ondrel-chorus"};
        for (const auto& [id, v] : values)
            command.add (id + "=" +
                         (id == "bloomon" || id == "sync" ? juce::String (v > 0.5f ? "true" : "false") : number (v)));
        command.addArray (
            {"!", "audioconvert", "!", "audio/x-raw,format=F32LE", "!", "wavenc", "!", "filesink", "location=out.wav"});
        break;
    }
    }
    juce::String log;
    ASSERT_EQ (host.run (command, log), 0) << command.joinIntoString (" ") << "\n" << log;
    const auto take = readAudio (host.home.file ("out.wav"));
    EXPECT_EQ (take.sampleRate, rate);
    EXPECT_EQ (difference (take.samples, expected), "identical") << command.joinIntoString (" ") << "\n" << log;
}

INSTANTIATE_TEST_SUITE_P (Debian, Lv2Hosts,
                          testing::Values (HostRow{Program::ffmpeg, false}, HostRow{Program::ffmpeg, true},
                                           HostRow{Program::lv2file, false}, HostRow{Program::lv2file, true},
                                           HostRow{Program::gstreamer, false}, HostRow{Program::gstreamer, true}),
                          hostRowName);

//==============================================================================
/** The plug-in's window as a host opens it with instance access: embedded in a window of
    the host's own on the X display, the host's port values sent in, and its idle call
    made while a test waits. What it writes to the host's ports is kept. */
class HostedWindow
{
public:
    explicit HostedWindow (Hosted& host)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        // As GTK and Qt hosts do: an X error is reported, never the end of the process.
        // (The framework's window asks for a window-manager property that a bare X server
        // does not have.)
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 996, 570, 0, 0, 0);
        XMapWindow (display, parent);
        XFlush (display);

        static void* library = dlopen (ONDREL_LV2_UI_BINARY, RTLD_NOW | RTLD_LOCAL);
        auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)> (dlsym (library, "lv2ui_descriptor"));
        if (entry == nullptr || (ui = entry (0)) == nullptr)
            return;
        parentFeature = {LV2_UI__parent, reinterpret_cast<void*> (parent)};
        instanceFeature = {LV2_INSTANCE_ACCESS_URI, host.instance()};
        mapFeature = {LV2_URID__map, &host.map.feature};
        const LV2_Feature* features[] = {&parentFeature, &instanceFeature, &mapFeature, nullptr};
        LV2UI_Widget widget = nullptr;
        handle = ui->instantiate (
            ui, lv2::pluginUri, ONDREL_LV2_BUNDLE,
            [] (LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
            {
                if (format == 0 && size == sizeof (float))
                    static_cast<HostedWindow*> (self)->written.push_back ({port, *static_cast<const float*> (buffer)});
            },
            this, &widget, features);
        if (handle == nullptr)
            return;
        idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
        // As hosts do on opening: every control port's value.
        for (size_t i = 0; i < host.controls.size(); ++i)
            ui->port_event (handle, lv2::firstParameter + (uint32_t)i, sizeof (float), 0, &host.controls[i]);
    }

    ~HostedWindow()
    {
        if (handle != nullptr)
            ui->cleanup (handle);
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    bool ok() const { return handle != nullptr && idle != nullptr; }

    /** The host's idle calls for `seconds`, at about 60 a second. */
    void runFor (double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            idle->idle (handle);
            std::this_thread::sleep_for (std::chrono::milliseconds (16));
        }
    }

    /** What the display shows in the host's window, the embedded window included: one
        value a pixel, row by row. */
    std::vector<unsigned long> picture() const
    {
        XSync (display, False);
        XWindowAttributes attributes{};
        XGetWindowAttributes (display, parent, &attributes);
        std::vector<unsigned long> pixels;
        if (auto* image = XGetImage (display, parent, 0, 0, (unsigned int)attributes.width,
                                     (unsigned int)attributes.height, AllPlanes, ZPixmap))
        {
            for (int y = 0; y < image->height; ++y)
                for (int x = 0; x < image->width; ++x)
                    pixels.push_back (XGetPixel (image, x, y));
            XDestroyImage (image);
        }
        return pixels;
    }

    struct Write
    {
        uint32_t port;
        float value;
    };
    std::vector<Write> written;

private:
    Display* display = nullptr;
    Window parent = 0;
    const LV2UI_Descriptor* ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2_Feature parentFeature{}, instanceFeature{}, mapFeature{};
};

uint32_t portOf (const char* id)
{
    for (size_t i = 0; i < params::numParameters; ++i)
        if (juce::String (presets::factoryPresets[0].settings[i].id) == id)
            return lv2::firstParameter + (uint32_t)i;
    return 0;
}

// On opening, the window checks the host's ports against what the plug-in runs with. A
// value the host set while the plug-in was not running (stopped engine, deactivated) is
// the newer one and stays; a restored state the host's ports never knew of (a 0.5.2
// session) is what sounds, and the window hands it to the host.
TEST (Lv2Window, OpeningKeepsTheHostsNewerValuesAndShowsARestoredState)
{
    const auto input = testInput();
    {
        Hosted host;
        ASSERT_TRUE (host.ok());
        host.connectControls();
        host.activate();
        host.render (input, {512});
        host.set ("depth", 0.9f); // the plug-in has not run since

        HostedWindow window (host);
        ASSERT_TRUE (window.ok()) << "no X display, or no window";
        window.runFor (0.6);
        for (const auto& w : window.written)
            ADD_FAILURE() << "the window wrote " << w.value << " to port " << w.port;
    }
    {
        Hosted host;
        ASSERT_TRUE (host.ok());
        host.connectControls(); // the session has no values for these ports: they hold defaults
        host.activate();
        ASSERT_EQ (host.restore (stringState (host, stateStringOf052Session())), LV2_STATE_SUCCESS);
        host.render (input, {512});

        HostedWindow window (host);
        ASSERT_TRUE (window.ok()) << "no X display, or no window";
        window.runFor (0.6);
        const auto depth = std::find_if (window.written.begin(), window.written.end(),
                                         [] (const auto& w) { return w.port == portOf ("depth"); });
        ASSERT_NE (depth, window.written.end()) << "the window did not hand the restored depth to the host";
        EXPECT_FLOAT_EQ (depth->value, 0.9f);
    }
}

// With instance access the window reads the running plug-in's phases and levels itself:
// its waves move while the plug-in runs and stand still while it does not.
TEST (Lv2Window, MovesWithTheRunningPluginAndStandsStillWithout)
{
    constexpr double settleSeconds = 1.0; // the lamp and the meters have eased to rest
    constexpr int runs = 12;
    constexpr double secondsBetweenRuns = 0.05;

    const auto input = testInput();
    Hosted host;
    ASSERT_TRUE (host.ok());
    host.connectControls();
    host.activate();

    HostedWindow window (host);
    ASSERT_TRUE (window.ok()) << "no X display, or no window";
    window.runFor (settleSeconds);
    const auto still = window.picture();
    ASSERT_FALSE (still.empty());
    window.runFor (secondsBetweenRuns * runs);
    EXPECT_TRUE (window.picture() == still) << "the window moves while the plug-in does not run";

    for (int i = 0; i < runs; ++i)
    {
        host.render (input, {512});
        window.runFor (secondsBetweenRuns);
    }
    EXPECT_FALSE (window.picture() == still) << "the window stands still while the plug-in runs";
}
} // namespace
