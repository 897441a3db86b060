// The fast signal path against the plain scalar one kept in tests/support: the same
// fixed signal through both, for settings that exercise every branch of the voice loop.
#include "support/ProcessorHarness.h"
#include "support/ScalarReference.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel::test;
using ondrel::reference::ScalarChorus;
using ondrel::reference::Settings;

constexpr double fs48 = 48000.0;
constexpr int blockSize = 512;

/** Sets the processor's parameters and returns the values it actually holds (a
    parameter stores its value through its normalised range, which can round). */
Settings apply (OndrelChorusProcessor& p, const Settings& s)
{
    setParam (p, ParamIDs::rate, s.rate);
    setParam (p, ParamIDs::depth, s.depth);
    setParam (p, ParamIDs::spread, s.spread);
    setParam (p, ParamIDs::swirl, s.swirl);
    setParam (p, ParamIDs::lush, s.lush);
    setParam (p, ParamIDs::width, s.width);
    setParam (p, ParamIDs::mix, s.mix);
    setParam (p, ParamIDs::output, s.outputDb);
    setParam (p, ParamIDs::bloom, s.bloom);
    setParam (p, ParamIDs::bloomOn, s.bloomOn ? 1.0f : 0.0f);
    for (size_t k = 0; k < 3; ++k)
        setParam (p, ParamIDs::split[k], s.splits[k]);
    for (size_t b = 0; b < ondrel::numBands; ++b)
        setParam (p, ParamIDs::amount[b], s.amounts[b]);

    const auto value = [&p] (const char* id) { return p.apvts.getRawParameterValue (id)->load(); };
    Settings held;
    held.rate = value (ParamIDs::rate);
    held.depth = value (ParamIDs::depth);
    held.spread = value (ParamIDs::spread);
    held.swirl = value (ParamIDs::swirl);
    held.lush = value (ParamIDs::lush);
    held.width = value (ParamIDs::width);
    held.mix = value (ParamIDs::mix);
    held.outputDb = value (ParamIDs::output);
    held.bloom = value (ParamIDs::bloom);
    held.bloomOn = value (ParamIDs::bloomOn) > 0.5f;
    for (size_t k = 0; k < 3; ++k)
        held.splits[k] = value (ParamIDs::split[k]);
    for (size_t b = 0; b < ondrel::numBands; ++b)
        held.amounts[b] = value (ParamIDs::amount[b]);
    return held;
}

/** Noise with loud bursts, so Bloom has attacks to react to; mono sources repeat
    channel 0. */
juce::AudioBuffer<float> testSignal (int channels, int samples)
{
    auto signal = noise (channels, samples, 0.5f, 7);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            if ((i / 6000) % 3 != 2)
                signal.setSample (ch, i, 0.05f * signal.getSample (ch, i));
    return signal;
}

struct Case
{
    const char* name;
    Settings settings;
    int ins = 2, outs = 2;
    // From block `changeAt` on, these settings apply (automation mid-render).
    int changeAt = -1;
    Settings changed{};
};

Settings heavy()
{
    Settings s;
    s.lush = 1.0f;
    s.amounts = {1.0f, 1.0f, 1.0f, 1.0f};
    s.bloomOn = true;
    s.bloom = 1.0f;
    return s;
}

std::vector<Case> cases()
{
    std::vector<Case> list;
    list.push_back ({"defaults", {}});
    list.push_back ({"lush 1, every band full, Bloom on", heavy()});

    Settings wide;
    wide.depth = 1.0f;
    wide.width = 1.0f;
    wide.amounts = {1.0f, 1.0f, 1.0f, 1.0f};
    list.push_back ({"depth 1, width 1", wide});

    Settings crossed;
    crossed.splits = {500.0f, 300.0f, 1500.0f};
    crossed.spread = 0.0f;
    Settings crossedLater = crossed;
    crossedLater.splits = {60.0f, 3000.0f, 1500.0f};
    list.push_back ({"out-of-order splits, gliding", crossed, 2, 2, 40, crossedLater});

    Settings mono = heavy();
    mono.width = 1.0f;
    list.push_back ({"mono output", mono, 1, 1});
    list.push_back ({"mono input, stereo output", mono, 1, 2});

    // Every smoother ramping at once, bands crossing the skip threshold, Bloom switched.
    Settings before;
    before.amounts = {0.0f, 1.0f, 0.0f, 0.5f};
    Settings after = heavy();
    after.depth = 0.9f;
    after.width = 0.2f;
    after.swirl = 1.0f;
    after.rate = 3.0f;
    after.spread = 1.0f;
    after.mix = 1.0f;
    after.outputDb = -6.0f;
    after.amounts = {0.7f, 0.0f, 1.0f, 0.3f};
    list.push_back ({"automation", before, 2, 2, 30, after});
    return list;
}

/** Largest difference between the processor and the reference on the test signal. */
float worstDifference (const Case& c, int samples = 96000)
{
    OndrelChorusProcessor p;
    setLayout (p, c.ins, c.outs);
    const auto held = apply (p, c.settings);
    p.prepareToPlay (fs48, blockSize);

    ScalarChorus reference;
    reference.prepare (fs48, c.ins, c.outs, held);

    const auto input = testSignal (std::max (c.ins, c.outs), samples);
    auto fast = input, plain = input;
    juce::MidiBuffer midi;
    float worst = 0.0f;
    for (int start = 0, block = 0; start < samples; start += blockSize, ++block)
    {
        if (block == c.changeAt)
        {
            reference.setSettings (apply (p, c.changed));
        }
        const int len = std::min (blockSize, samples - start);
        juce::AudioBuffer<float> a (fast.getArrayOfWritePointers(), c.outs, start, len);
        juce::AudioBuffer<float> b (plain.getArrayOfWritePointers(), c.outs, start, len);
        p.processBlock (a, midi);
        reference.process (b);
        worst = std::max (worst, maxAbsDiff (a, b));
    }
    return worst;
}

TEST (FastPath, RendersWhatThePlainScalarPathRenders)
{
    for (const auto& c : cases())
    {
        const float worst = worstDifference (c);
        EXPECT_LE (worst, 1e-6f) << c.name;
        std::printf ("%-40s max abs difference %.3g\n", c.name, (double)worst);
    }
}
} // namespace
