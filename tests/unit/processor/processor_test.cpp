// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ProcessorHarness.h"
#include "support/SongHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>

namespace
{
using namespace ondrel::test;

std::array<float, 4> published (OndrelChorusProcessor& p)
{
    return {p.bandPhase[0].load(), p.bandPhase[3].load(), p.lfoPhase.load(), p.chorusLevel.load()};
}

TEST (BlockFrame, LongBlocksEqualPreparedSizeBlocks)
{
    const auto input = noise (2, 2048 * 3);
    OndrelChorusProcessor a, b;
    a.prepareToPlay (48000, 512);
    b.prepareToPlay (48000, 512);
    EXPECT_TRUE (identical (render (a, input, 2048), render (b, input, 512)));
}

TEST (BlockFrame, BlockSizeDoesNotChangeTheOutput)
{
    const auto input = noise (2, 6000);
    OndrelChorusProcessor reference;
    reference.prepareToPlay (48000, 6000);
    const auto expected = render (reference, input, 6000);
    for (int blockSize : {1, 7, 64, 512})
    {
        OndrelChorusProcessor p;
        p.prepareToPlay (48000, 6000);
        EXPECT_TRUE (identical (render (p, input, blockSize), expected)) << blockSize;
    }
}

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
    const auto mixOf = [g] (float out) { return (out - 1.0f) / (g - 1.0f); };
    juce::MidiBuffer midi;

    auto block = ones;
    block.clear();
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, 2000);
    auto processed = block;
    p.processBlock (processed, midi);
    EXPECT_NEAR (mixOf (processed.getSample (0, 1999)), 1.0f, 1e-6f);

    // Down: 882 steps of 1/882.
    auto down = block;
    p.processBlockBypassed (down, midi);
    for (int i = 0; i < 881; ++i)
        EXPECT_NEAR (mixOf (down.getSample (0, i)), 1.0f - (float)(i + 1) / 882.0f, 2e-5f) << i;
    EXPECT_EQ (down.getSample (0, 881), 1.0f);
    EXPECT_EQ (down.getSample (1, 1999), 1.0f);

    // Up again, interrupted after 300 samples: the ramp turns around from where it is.
    juce::AudioBuffer<float> up (2, 300);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (up.getWritePointer (ch), 1.0f, 300);
    p.processBlock (up, midi);
    EXPECT_NEAR (mixOf (up.getSample (0, 299)), 300.0f / 882.0f, 1e-4f);
    EXPECT_EQ (up.getSample (0, 299), up.getSample (1, 299));

    juce::AudioBuffer<float> back (2, 100);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (back.getWritePointer (ch), 1.0f, 100);
    p.processBlockBypassed (back, midi);
    EXPECT_NEAR (mixOf (back.getSample (0, 0)), 299.0f / 882.0f, 1e-4f);
    EXPECT_NEAR (mixOf (back.getSample (0, 99)), 200.0f / 882.0f, 1e-4f);
}

// Fully bypassed, the output is the input, bit for bit, whatever it holds: infinities and
// NaN (which the chorus itself hears as silence), negative zero and denormals included.
TEST (BlockFrame, FullyBypassedOutputIsTheInputBitForBit)
{
    OndrelChorusProcessor p;
    setParam (p, "output", 6.0f);
    p.prepareToPlay (48000, 512);
    juce::MidiBuffer midi;
    auto fadeOut = noise (2, 2048);
    p.processBlockBypassed (fadeOut, midi); // the 20 ms fade, and more

    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {inf,   -inf,   std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.0f, 1.0e-40f, -1.0f,
                            0.25f, 3.0e38f};
    juce::AudioBuffer<float> input (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            input.setSample (ch, i, values[(size_t)(i + ch) % std::size (values)]);
    for (int pass = 0; pass < 2; ++pass) // right after the fade, and with the chorus fed its own NaN aftermath
    {
        auto block = input;
        p.processBlockBypassed (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (block.getReadPointer (ch), input.getReadPointer (ch), 512 * sizeof (float)), 0)
                << "channel " << ch << ", pass " << pass;
    }
}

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
    const Case cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), false},
        {Set::create5point1(), Set::create5point1(), false},
        {Set::stereo(), Set::quadraphonic(), false},
        {Set::disabled(), Set::stereo(), false},
        {Set::disabled(), Set::mono(), false},
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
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
    EXPECT_GT (maxAbsDiff (out, input), 0.01f);
}

TEST (BlockFrame, ChannelsBeyondTwoAreSilenced)
{
    // A layout the processor refuses, forced on it the way a careless host might.
    struct Permissive : OndrelChorusProcessor
    {
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    } p;
    setLayout (p, 2, 4);
    p.prepareToPlay (48000, 256);
    ASSERT_EQ (p.getTotalNumOutputChannels(), 4);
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
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
        for (int block : {64, 512, 4096})
        {
            OndrelChorusProcessor p;
            setParam (p, "bloomon", 1.0f);
            setParam (p, "amtlow", 1.0f);
            p.prepareToPlay (48000, block);
            auto input = noise (2, 48000);
            for (int i = 10000; i < 10300; ++i)
                input.setSample (i % 2, i, bad);
            const auto out = render (p, input, block);

            const int tail = (int)(p.getTailLengthSeconds() * 48000.0);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 10300 + tail; i < 48000; ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << bad << " block " << block << " at " << i;
            EXPECT_GT (p.chorusLevel.load(), 0.0f);
            EXPECT_TRUE (std::isfinite (p.chorusLevel.load()));
            for (auto& level : p.bloomLevel)
                EXPECT_TRUE (std::isfinite (level.load()));
        }
}
} // namespace

namespace
{
/** A host transport the test moves by hand, telling only whether it plays. `Unknown` is a
    block without position news, as hosts that send the position only when it changes give
    between changes. */
struct FakePlayHead : SongHost
{
    enum State
    {
        Unknown,
        Stopped,
        Playing
    };

    FakePlayHead() : SongHost (120.0, 48000.0)
    {
        tellsTempo = tellsBeats = tellsTime = false;
        set (Stopped);
    }

    void set (State state)
    {
        tellsNews = state != Unknown;
        playing = state == Playing;
    }
};

// The sound settings the transport tests play with: fast movement, Bloom and every band
// audible, so any left-over state shows in the output.
void setLivelyParams (OndrelChorusProcessor& p)
{
    setParam (p, "rate", 3.0f);
    setParam (p, "depth", 0.8f);
    setParam (p, "bloomon", 1.0f);
    setParam (p, "amtlow", 1.0f);
}

juce::AudioBuffer<float> silence (int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    b.clear();
    return b;
}

juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& b, int from, int length)
{
    juce::AudioBuffer<float> part (b.getNumChannels(), length);
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        part.copyFrom (ch, 0, b, ch, from, length);
    return part;
}

juce::AudioBuffer<float> join (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    juce::AudioBuffer<float> both (a.getNumChannels(), a.getNumSamples() + b.getNumSamples());
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
    {
        both.copyFrom (ch, 0, a, ch, 0, a.getNumSamples());
        both.copyFrom (ch, a.getNumSamples(), b, ch, 0, b.getNumSamples());
    }
    return both;
}

/** Renders `input` with the play head in `state` for the whole stretch. */
juce::AudioBuffer<float> play (OndrelChorusProcessor& p, FakePlayHead& head, FakePlayHead::State state,
                               const juce::AudioBuffer<float>& input)
{
    head.set (state);
    return render (p, input, 512);
}

constexpr int rate = 48000;

// An export or bounce starts with the transport after a pause: it must sound the same
// whatever played before it and however long the plug-in has been running.
TEST (TransportRestart, EveryStartAfterSilenceSoundsLikeAFreshPlugin)
{
    const auto music = noise (2, rate);

    OndrelChorusProcessor fresh;
    setLivelyParams (fresh);
    fresh.prepareToPlay (rate, 512);
    const auto expected = render (fresh, music, 512);

    OndrelChorusProcessor p;
    FakePlayHead head;
    setLivelyParams (p);
    p.setPlayHead (&head);
    p.prepareToPlay (rate, 512);

    play (p, head, FakePlayHead::Stopped, silence (rate / 2));
    EXPECT_TRUE (identical (play (p, head, FakePlayHead::Playing, music), expected)) << "first start";

    // Playing on, stopping, silence, starting again; then once more with the position
    // sent only when it changes.
    play (p, head, FakePlayHead::Playing, noise (2, rate / 3, 0.5f, 7));
    play (p, head, FakePlayHead::Stopped, silence (rate / 2));
    EXPECT_TRUE (identical (play (p, head, FakePlayHead::Playing, music), expected)) << "second start";

    play (p, head, FakePlayHead::Unknown, noise (2, rate / 3, 0.5f, 9));
    play (p, head, FakePlayHead::Stopped, silence (512));
    play (p, head, FakePlayHead::Unknown, silence (rate / 2));
    const auto start = play (p, head, FakePlayHead::Playing, slice (music, 0, 512));
    const auto whole = join (start, play (p, head, FakePlayHead::Unknown, slice (music, 512, rate - 512)));
    EXPECT_TRUE (identical (whole, expected)) << "start with sparse position news";
}

// The parameters stay where they are at the restart: no ramp from older values.
TEST (TransportRestart, RestartTakesTheCurrentParametersWithoutARamp)
{
    const auto music = noise (2, rate / 2);

    OndrelChorusProcessor fresh;
    setLivelyParams (fresh);
    setParam (fresh, "mix", 0.3f);
    setParam (fresh, "split2", 3000.0f);
    fresh.prepareToPlay (rate, 512);
    const auto expected = render (fresh, music, 512);

    OndrelChorusProcessor p;
    FakePlayHead head;
    setLivelyParams (p);
    p.setPlayHead (&head);
    p.prepareToPlay (rate, 512);
    play (p, head, FakePlayHead::Playing, noise (2, rate / 3));
    play (p, head, FakePlayHead::Stopped, silence (rate / 2));
    setParam (p, "mix", 0.3f);
    setParam (p, "split2", 3000.0f);
    EXPECT_TRUE (identical (play (p, head, FakePlayHead::Playing, music), expected));
}

// A restart needs a transport start after at least one line length of exact silence,
// with the crossover's tail faded from the lines. Where none may happen the plug-in runs
// on exactly as without a transport: the same samples as an uninterrupted processor, so
// nothing jumps and nothing clicks. Where one happens, what follows the start is what a
// fresh processor makes of it.
TEST (TransportRestart, RestartsOnlyOnAStartAfterALineOfSilence)
{
    const int line = []
    {
        OndrelChorusProcessor p;
        p.prepareToPlay (rate, 512);
        return p.getVoices().lineSize();
    }();

    struct Case
    {
        const char* name;
        int gap; // exact zeros just before the boundary
        bool hasHead;
        FakePlayHead::State before, after;
        bool restarts;
    };
    const Case cases[] = {
        {"signal flowing into the start", 0, true, FakePlayHead::Stopped, FakePlayHead::Playing, false},
        {"silence one sample shorter than a line", line - 1, true, FakePlayHead::Stopped, FakePlayHead::Playing, false},
        // The LOW band's tail at 200 Hz is still in the lines after one line of silence.
        {"silence of one line", line, true, FakePlayHead::Stopped, FakePlayHead::Playing, false},
        {"silence of two lines", 2 * line, true, FakePlayHead::Stopped, FakePlayHead::Playing, true},
        {"long silence", rate / 2, true, FakePlayHead::Stopped, FakePlayHead::Playing, true},
        {"long silence, no play head", rate / 2, false, FakePlayHead::Stopped, FakePlayHead::Playing, false},
        {"long silence, a play head that never plays", rate / 2, true, FakePlayHead::Stopped, FakePlayHead::Stopped,
         false},
        {"long silence, playing all along", rate / 2, true, FakePlayHead::Playing, FakePlayHead::Playing, false},
        {"long silence, no position news", rate / 2, true, FakePlayHead::Unknown, FakePlayHead::Unknown, false},
    };

    for (const auto& c : cases)
    {
        const int boundary = rate / 2 + c.gap;
        auto input = noise (2, boundary + rate / 2);
        for (int ch = 0; ch < 2; ++ch)
            input.clear (ch, rate / 2, c.gap);
        const auto head = slice (input, 0, boundary);
        const auto tail = slice (input, boundary, rate / 2);

        OndrelChorusProcessor reference;
        setLivelyParams (reference);
        reference.prepareToPlay (rate, 512);
        const auto expectedHead = render (reference, head, 512);
        auto expectedTail = render (reference, tail, 512);
        if (c.restarts)
        {
            OndrelChorusProcessor fresh;
            setLivelyParams (fresh);
            fresh.prepareToPlay (rate, 512);
            expectedTail = render (fresh, tail, 512);
        }

        OndrelChorusProcessor p;
        FakePlayHead transport;
        setLivelyParams (p);
        if (c.hasHead)
            p.setPlayHead (&transport);
        p.prepareToPlay (rate, 512);
        EXPECT_TRUE (identical (play (p, transport, c.before, head), expectedHead)) << c.name;
        EXPECT_TRUE (identical (play (p, transport, c.after, tail), expectedTail)) << c.name;
    }
}

// What a restart throws away (the lines and the crossover's state) must be inaudible. The
// slowest tail there is: the lowest split, a full-scale tone on it and the LOW band at full
// amount, then silence of one line and more before the start. After the start the input
// stays silent, so whatever a restart threw away shows as the difference from an
// uninterrupted run (none at all where the start did not restart). Once the tail has
// gone, the start does restart.
TEST (TransportRestart, RestartDiscardsNothingAudible)
{
    const auto tone = [] (int samples)
    {
        juce::AudioBuffer<float> b (2, samples);
        for (int i = 0; i < samples; ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, 0.9f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * i / rate));
        return b;
    };
    const auto setUp = [] (OndrelChorusProcessor& p)
    {
        setParam (p, "split1", 60.0f);
        setParam (p, "amtlow", 1.0f);
        setParam (p, "mix", 1.0f);
        p.prepareToPlay (rate, 512);
    };
    const int line = []
    {
        OndrelChorusProcessor p;
        p.prepareToPlay (rate, 512);
        return p.getVoices().lineSize();
    }();
    const auto after = silence (rate / 4);

    for (const int gap : {line, 2400, 2880, 2 * line, rate / 2})
    {
        const auto before = join (tone (rate / 2), silence (gap));

        OndrelChorusProcessor uninterrupted;
        setUp (uninterrupted);
        render (uninterrupted, before, 512);
        const auto expected = render (uninterrupted, after, 512);

        OndrelChorusProcessor p;
        FakePlayHead transport;
        p.setPlayHead (&transport);
        setUp (p);
        play (p, transport, FakePlayHead::Stopped, before);
        const auto started = play (p, transport, FakePlayHead::Playing, after);

        float step = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < after.getNumSamples(); ++i)
                step = std::max (step, std::abs (started.getSample (ch, i) - expected.getSample (ch, i)));
        EXPECT_LT (step, 1.0e-6f) << "gap " << gap << ": a step of " << juce::Decibels::gainToDecibels (step)
                                  << " dBFS";

        OndrelChorusProcessor fresh;
        setUp (fresh);
        render (fresh, after, 512);
        const bool restarted = p.getVoices().masterPhaseValue() == fresh.getVoices().masterPhaseValue();
        if (gap == line)
        {
            EXPECT_FALSE (restarted) << "the tail is still in the lines";
        }
        if (gap == rate / 2)
        {
            EXPECT_TRUE (restarted) << "no restart after a long silence";
        }
    }
}
} // namespace
