/*
 * Drives the whole processor the way a host does, with varied block lengths, bypass, unusual bus
 * layouts and non-finite samples, and checks the samples that come out. Where a test needs a
 * layout or parameter values, it sets them before prepareToPlay. Several tests feed two instances
 * the same input and demand identical output, which shows that block length or an empty block left
 * no trace. Others read the atomics the processor publishes, such as lfoPhase and chorusLevel,
 * after rendering.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel::test;

// Copies the atomics into an array so that one exact EXPECT_EQ covers them all.
std::array<float, 4> published (OndrelChorusProcessor& p)
{
    return { p.bandPhase[0].load(), p.bandPhase[3].load(), p.lfoPhase.load(), p.chorusLevel.load() };
}

// Instance a receives 2048 samples at a time after preparing for 512, four times the announced
// maximum, and must still match b bit for bit.
TEST (BlockFrame, LongBlocksEqualPreparedSizeBlocks)
{
    const auto input = noise (2, 2048 * 3);
    OndrelChorusProcessor a, b;
    a.prepareToPlay (48000, 512);
    b.prepareToPlay (48000, 512);
    EXPECT_TRUE (identical (render (a, input, 2048), render (b, input, 512)));
}

// 6000 is no multiple of 7, 64 or 512; the remainders are 1, 48 and 368 samples, so uneven endings
// are covered too.
TEST (BlockFrame, BlockSizeDoesNotChangeTheOutput)
{
    const auto input = noise (2, 6000);
    OndrelChorusProcessor reference;
    reference.prepareToPlay (48000, 6000);
    const auto expected = render (reference, input, 6000);
    for (int blockSize : { 1, 7, 64, 512 })
    {
        OndrelChorusProcessor p;
        p.prepareToPlay (48000, 6000);
        EXPECT_TRUE (identical (render (p, input, blockSize), expected)) << blockSize;
    }
}

// The full crossfade lasts 882 samples at 44100 Hz, which is 20 ms. The calls below share one
// processor and depend on their order, because each ramp starts where the previous call left it.
TEST (BlockFrame, BypassRampsLinearlyBothWaysAndTurnsAround)
{
    // With mix 0 the processed signal is the dry signal times the output gain, so the
    // crossfade position can be read straight off the output.
    OndrelChorusProcessor p;
    setParam (p, "mix", 0.0f);
    setParam (p, "output", 12.0f); // processed = 3.98 x dry
    p.prepareToPlay (44100, 256);
    const float g = ondrel::params::outputGain (12.0f);

    juce::AudioBuffer<float> ones (2, 2000);
    // The dry signal is fixed at 1, so out = (1 - m) + m * g. Solving for m gives 1 for fully
    // processed and 0 for fully bypassed.
    const auto mixOf = [g] (float out) { return (out - 1.0f) / (g - 1.0f); };
    juce::MidiBuffer midi;

    auto block = ones;
    block.clear();
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, 2000);
    auto processed = block;
    p.processBlock (processed, midi);
    // Establishes a fully processed starting point; the downward ramp checked next is measured
    // from 1.
    EXPECT_NEAR (mixOf (processed.getSample (0, 1999)), 1.0f, 1e-6f);

    // Down: 882 steps of 1/882.
    auto down = block;
    p.processBlockBypassed (down, midi);
    // Sample i already carries i + 1 steps: sample 0 sits at 881/882 and sample 880 at 1/882.
    // Sample 881 completes the ramp and is checked separately, because there the output must equal
    // the dry value exactly, without tolerance.
    for (int i = 0; i < 881; ++i)
        EXPECT_NEAR (mixOf (down.getSample (0, i)), 1.0f - (float) (i + 1) / 882.0f, 2e-5f) << i;
    EXPECT_EQ (down.getSample (0, 881), 1.0f);
    EXPECT_EQ (down.getSample (1, 1999), 1.0f);

    // Up again, interrupted after 300 samples: the ramp turns around from where it is.
    juce::AudioBuffer<float> up (2, 300);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (up.getWritePointer (ch), 1.0f, 300);
    p.processBlock (up, midi);
    // The ramp restarted from 0, so after 300 samples it stands at 300/882, about 0.34.
    EXPECT_NEAR (mixOf (up.getSample (0, 299)), 300.0f / 882.0f, 1e-4f);
    EXPECT_EQ (up.getSample (0, 299), up.getSample (1, 299));

    juce::AudioBuffer<float> back (2, 100);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (back.getWritePointer (ch), 1.0f, 100);
    p.processBlockBypassed (back, midi);
    // The first bypassed sample steps down from 300/882 to 299/882, and the hundredth reaches
    // 200/882. A ramp that restarted from the processed end would show 881/882 here instead.
    EXPECT_NEAR (mixOf (back.getSample (0, 0)), 299.0f / 882.0f, 1e-4f);
    EXPECT_NEAR (mixOf (back.getSample (0, 99)), 200.0f / 882.0f, 1e-4f);
}

// Both renders run bypassed, so the phase can differ between them only if the bypass path advances
// the LFO as well.
TEST (BlockFrame, BypassedChorusKeepsMoving)
{
    OndrelChorusProcessor p;
    p.prepareToPlay (48000, 512);
    auto input = noise (2, 4800);
    render (p, input, 512, true);
    const float phase = p.lfoPhase.load();
    EXPECT_GT (phase, 0.0f);
    render (p, input, 512, true);
    EXPECT_NE (p.lfoPhase.load(), phase);
}

TEST (BlockFrame, EmptyBlockChangesNothing)
{
    OndrelChorusProcessor p;
    p.prepareToPlay (48000, 512);
    auto input = noise (2, 1000);
    render (p, input, 512);
    const auto before = published (p);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);
    EXPECT_EQ (published (p), before);

    // And the stream continues as if the empty block never came.
    OndrelChorusProcessor q;
    // q shares p's history except for the empty block. Comparing the next render catches changes
    // in internal state that the published values would not reveal.
    q.prepareToPlay (48000, 512);
    render (q, input, 512);
    const auto more = noise (2, 1000, 0.5f, 7);
    EXPECT_TRUE (identical (render (p, more, 512), render (q, more, 512)));
}

TEST (BlockFrame, LayoutsAcceptedAndRefused)
{
    OndrelChorusProcessor p;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // The accepted pairs are mono to mono, stereo to stereo and mono to stereo. Folding stereo
    // down to mono, a disabled input and anything wider than stereo are refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },          { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false }, { Set::stereo(), Set::quadraphonic(), false },
        { Set::disabled(), Set::stereo(), false },   { Set::disabled(), Set::mono(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (BlockFrame, HostQueries)
{
    OndrelChorusProcessor p;
    EXPECT_EQ (p.getName(), "Ondrel Chorus");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.05);
    EXPECT_EQ (p.getCurrentProgram(), 0); // the first factory preset (presets_test has the list)
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
}

// With mix at 0 and the output gain at its default of 0 dB, the result is the dry input exactly,
// so both output channels can be compared with input channel 0 without tolerance.
TEST (BlockFrame, MonoInStereoOutProcessesTwoEqualChannels)
{
    OndrelChorusProcessor p;
    setLayout (p, 1, 2);
    setParam (p, "mix", 0.0f);
    p.prepareToPlay (48000, 512);
    auto input = noise (2, 2048);
    input.clear (1, 0, 2048); // the host hands the mono input in channel 0
    const auto out = render (p, input, 512);
    for (int i = 0; i < 2048; ++i)
    {
        ASSERT_EQ (out.getSample (0, i), input.getSample (0, i));
        ASSERT_EQ (out.getSample (1, i), input.getSample (0, i));
    }
}

// The buffer has two channels although the layout is mono. Channel 1 must come back with its own
// samples, as a host may keep other data there.
TEST (BlockFrame, MonoOutputWritesOnlyChannelZero)
{
    OndrelChorusProcessor p;
    setLayout (p, 1, 1);
    setParam (p, "amtlow", 1.0f);
    p.prepareToPlay (48000, 512);
    auto input = noise (2, 2048);
    const auto out = render (p, input, 512);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (out.getSample (1, i), input.getSample (1, i));
    // Channel 1 is already known to be unchanged, so this difference comes from channel 0. Without
    // the check, a processor that did nothing would pass.
    EXPECT_GT (maxAbsDiff (out, input), 0.01f);
}

TEST (BlockFrame, ChannelsBeyondTwoAreSilenced)
{
    // A layout the processor refuses, forced on it the way a careless host might.
    struct Permissive : OndrelChorusProcessor
    {
        // Overrides the refusal so that setLayout can impose two inputs and four outputs.
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    } p;
    setLayout (p, 2, 4);
    p.prepareToPlay (48000, 256);
    ASSERT_EQ (p.getTotalNumOutputChannels(), 4);
    // All four channels start with noise, so zeros in channels 2 and 3 can only come from the
    // processor clearing them.
    auto input = noise (4, 512);
    const auto out = render (p, input, 256);
    for (int ch = 2; ch < 4; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (ch, i), 0.0f);
}
} // namespace

namespace
{
// A misbehaving host or upstream plug-in may hand us NaN or Inf. The plug-in passes
// them on while they last but must not stay poisoned: once the input is finite again,
// so is the output, well within one tail length.
TEST (BlockFrame, RecoversFromNonFiniteInput)
{
    // The bad stretch covers samples 10000 to 10299. Blocks of 64 spread it over five blocks,
    // while a block of 4096 holds it together with finite samples before and after, so recovery is
    // tested both across blocks and within one.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
        for (int block : { 64, 512, 4096 })
        {
            OndrelChorusProcessor p;
            setParam (p, "bloomon", 1.0f);
            setParam (p, "amtlow", 1.0f);
            p.prepareToPlay (48000, block);
            auto input = noise (2, 48000);
            // The parity of i alternates the channels, giving each 150 bad samples.
            for (int i = 10000; i < 10300; ++i)
                input.setSample (i % 2, i, bad);
            const auto out = render (p, input, block);

            // The tail of 0.05 s is 2400 samples at 48 kHz, so the output has to be finite from
            // sample 12700 onwards.
            const int tail = (int) (p.getTailLengthSeconds() * 48000.0);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 10300 + tail; i < 48000; ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << bad << " block " << block << " at " << i;
            // A level above zero shows that the chorus is sounding again; finite output alone
            // could also be silence.
            EXPECT_GT (p.chorusLevel.load(), 0.0f);
            EXPECT_TRUE (std::isfinite (p.chorusLevel.load()));
            for (auto& level : p.bloomLevel)
                EXPECT_TRUE (std::isfinite (level.load()));
        }
}
} // namespace
