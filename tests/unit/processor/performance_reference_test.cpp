// SPDX-License-Identifier: GPL-3.0-or-later
// The fast signal path against the plain scalar one kept in tests/support: the same
// fixed signal through both, for settings that exercise every branch of the voice loop;
// against the signal path computed as its formulas read, over long enough for a rounding
// error that builds up to show; and the vector maths it rests on against the exact values
// and against plain lanes.
#include "support/EngineHarness.h"
#include "support/FormulaReference.h"
#include "support/ScalarReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace
{
using namespace ondrel::test;
using ondrel::reference::ScalarChorus;
using ondrel::reference::Settings;

constexpr double fs48 = 48000.0;
constexpr int blockSize = 512;

/** Sets the processor's parameters and returns the values it actually holds (a
    parameter stores its value through its normalised range, which can round). */
Settings apply (EngineUnderTest& p, const Settings& s)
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

    const auto value = [&p] (const char* id) { return p.value (id); };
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
    double sampleRate = fs48;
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
    Settings fast = heavy();
    fast.rate = 4.0f;
    list.push_back ({"96 kHz, rate 4 Hz", fast, 2, 2, -1, {}, 96000.0});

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
    EngineUnderTest p;
    setLayout (p, c.ins, c.outs);
    const auto held = apply (p, c.settings);
    p.prepareToPlay (c.sampleRate, blockSize);

    ScalarChorus reference;
    reference.prepare (c.sampleRate, c.ins, c.outs, held);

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

// Under AddressSanitizer the point is memory safety on every branch, which a second of
// audio shows; the ten seconds an accumulating error needs would take minutes there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

TEST (FormulaReference, EngineStaysWithinRoundingOfTheFormulasOverTenSeconds)
{
    // Below a spread of 0.05 the band phases are pulled toward the master phase every
    // sample, a state that never restarts: a step rounded in another order than the
    // formula's drifts away there, by several hundredths of full scale within 10 s. The
    // phases themselves take the same steps in both, so they agree to a rounding. The
    // formulas' sines of a rounded single-precision argument (up to about 15 radians) are
    // a few 1e-7 off, which moves a voice by up to a thousandth of a sample at full depth
    // and changes ±0.9 white noise by up to about 5e-4 at 48 kHz, twice that at 96 kHz
    // (twice the samples of delay over the same samples of slope); that does not build up.
    struct Formula
    {
        double sampleRate;
        float spread, rate;
        bool bloomOn = false;
    };
    const Formula formulas[] = {
        {48000.0, 0.0f, 4.0f},  {48000.0, 0.02f, 4.0f}, {48000.0, 0.049f, 4.0f}, {48000.0, 0.4f, 0.5f, true},
        {44100.0, 0.04f, 4.0f}, {44100.0, 0.0f, 0.05f}, {96000.0, 0.02f, 4.0f},  {96000.0, 0.049f, 1.0f},
    };
    const double seconds = underAddressSanitizer ? 1.0 : 10.0;

    for (const auto& f : formulas)
    {
        Settings wanted;
        wanted.rate = f.rate;
        wanted.spread = f.spread;
        wanted.depth = 1.0f;
        wanted.lush = 1.0f;
        wanted.width = 1.0f;
        wanted.swirl = 1.0f;
        wanted.mix = 1.0f;
        wanted.bloomOn = f.bloomOn;
        wanted.amounts = {1.0f, 1.0f, 1.0f, 1.0f};

        EngineUnderTest p;
        const auto held = apply (p, wanted);
        p.prepareToPlay (f.sampleRate, blockSize);
        ondrel::formula::FormulaChorus formula;
        formula.prepare (f.sampleRate, 2, 2, held);

        juce::Random random (11);
        juce::AudioBuffer<float> engineBlock (2, blockSize), formulaBlock (2, blockSize);
        juce::MidiBuffer midi;
        float worst = 0.0f;
        const int samples = (int)(seconds * f.sampleRate);
        for (int start = 0; start < samples; start += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    engineBlock.setSample (ch, i, 0.9f * (2.0f * random.nextFloat() - 1.0f));
            formulaBlock.makeCopyOf (engineBlock, true);
            p.processBlock (engineBlock, midi);
            formula.process (formulaBlock);
            worst = std::max (worst, maxAbsDiff (engineBlock, formulaBlock));
        }
        SCOPED_TRACE (testing::Message() << f.sampleRate << " Hz, spread " << f.spread << ", rate " << f.rate);
        EXPECT_LE (worst, 1e-3f * (float)(f.sampleRate / 48000.0));
        for (int b = 0; b < 4; ++b)
        {
            float apart = p.getVoices().publishedBandPhase (b, 0.0f) - formula.bandPhase (b);
            apart -= std::floor (apart + 0.5f);
            EXPECT_LE (std::abs (apart), 1e-6f) << "band " << b;
        }
        std::printf ("%6.0f Hz spread %-5g rate %-4g max abs difference %.3g\n", f.sampleRate, (double)f.spread,
                     (double)f.rate, (double)worst);
    }
}

int ulpsApart (float a, float b)
{
    const auto ordered = [] (float x)
    {
        std::int32_t i;
        std::memcpy (&i, &x, sizeof (i));
        return i < 0 ? std::numeric_limits<std::int32_t>::min() - i : i;
    };
    return (int)std::abs ((std::int64_t)ordered (a) - (std::int64_t)ordered (b));
}

TEST (FastPath, SineAndCosineOfAPhaseStayWithinTwoUnitsOfTheExactValues)
{
    // Phases as the voices meet them: movement and shimmer phases with their offsets,
    // -1 to 3 cycles, on a grid that avoids hitting the quarter cycles exactly.
    double worstSin = 0.0, worstCos = 0.0;
    int worstSinUlps = 0;
    for (int k = -1000000; k < 3000000; ++k)
    {
        const float t = (float)k * 1e-6f + 3e-7f;
        float s, c;
        ondrel::simd::sinCosCycles (t, s, c);
        const double exactSin = std::sin (2.0 * juce::MathConstants<double>::pi * t);
        const double exactCos = std::cos (2.0 * juce::MathConstants<double>::pi * t);
        worstSin = std::max (worstSin, std::abs (s - exactSin));
        worstCos = std::max (worstCos, std::abs (c - exactCos));
        if (std::abs (exactSin) > 1e-3)
            worstSinUlps = std::max (worstSinUlps, ulpsApart (s, (float)exactSin));
    }
    EXPECT_LE (worstSin, 1.2e-7);
    EXPECT_LE (worstCos, 1.5e-7);
    EXPECT_LE (worstSinUlps, 2);
}

TEST (FastPath, VectorUnitAndPlainLanesAgreeBitForBit)
{
    namespace simd = ondrel::simd;
    namespace plain = ondrel::simd::portable;
    const simd::SineConstants k;
    const simd::BasicSineConstants<plain::F4> plainK;
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };

    juce::Random random (3);
    for (int n = 0; n < 200000; ++n)
    {
        float in[4];
        for (auto& x : in)
            x = (random.nextFloat() - 0.25f) * (n % 2 == 0 ? 4.0f : 4000.0f);

        const auto vector = simd::loadUnaligned (in);
        const auto lanes = plain::loadUnaligned (in);
        simd::F4 s, c;
        plain::F4 ps, pc;
        simd::sinCosCycles (vector, s, c, k);
        simd::sinCosCycles (lanes, ps, pc, plainK);
        alignas (16) float vs[4], vc[4], vf[4], ls[4], lc[4], lf[4];
        simd::store (vs, s);
        simd::store (vc, c);
        simd::store (vf, simd::floor (vector, simd::broadcast (1.0f)));
        plain::store (ls, ps);
        plain::store (lc, pc);
        plain::store (lf, simd::floor (lanes, plain::broadcast (1.0f)));
        for (int i = 0; i < 4; ++i)
        {
            float scalarSin, scalarCos;
            simd::sinCosCycles (in[i], scalarSin, scalarCos);
            ASSERT_TRUE (same (vs[i], ls[i]) && same (vs[i], scalarSin)) << in[i];
            ASSERT_TRUE (same (vc[i], lc[i]) && same (vc[i], scalarCos)) << in[i];
            ASSERT_TRUE (same (vf[i], lf[i]) && vf[i] == std::floor (in[i])) << in[i];
        }
    }

    // The gather's transpose and the lane shuffles.
    float rows[4][4];
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 4; ++i)
            rows[r][i] = (float)(10 * r + i);
    simd::F4 a = simd::loadUnaligned (rows[0]), b = simd::loadUnaligned (rows[1]), c = simd::loadUnaligned (rows[2]),
             d = simd::loadUnaligned (rows[3]);
    plain::F4 pa = plain::loadUnaligned (rows[0]), pb = plain::loadUnaligned (rows[1]),
              pc = plain::loadUnaligned (rows[2]), pd = plain::loadUnaligned (rows[3]);
    simd::transpose (a, b, c, d);
    plain::transpose (pa, pb, pc, pd);
    alignas (16) float got[4], want[4];
    simd::store (got, simd::shuffle<3, 1, 2, 0> (b, c));
    plain::store (want, plain::shuffle<3, 1, 2, 0> (pb, pc));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (got[i], want[i]) << i;
    EXPECT_EQ (want[0], 31.0f);
    EXPECT_EQ (want[3], 2.0f);
}

// Comparisons, min and max by their stated rule ((a < b) ? a : b, a plain comparison per
// lane) on the values where vector units disagree with each other: NaN in either lane,
// zeros of both signs, infinities and subnormals. The vector unit must give the plain
// lanes' bits.
TEST (FastPath, VectorUnitFollowsThePlainRuleForNaNSignedZerosAndInfinities)
{
    namespace simd = ondrel::simd;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float specials[] = {nan, -nan, 0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, 1e-40f, -1e-40f, 3.0e38f};
    const auto bits = [] (float x)
    {
        std::uint32_t u;
        std::memcpy (&u, &x, sizeof (u));
        return u;
    };
    const auto mask = [] (bool b) { return b ? 0xffffffffu : 0u; };

    for (float x : specials)
        for (float y : specials)
        {
            SCOPED_TRACE (std::to_string (x) + " (sign " + std::to_string (bits (x) >> 31) + "), " +
                          std::to_string (y) + " (sign " + std::to_string (bits (y) >> 31) + ")");
            // x and y in lanes 0 and 2, swapped in lanes 1 and 3.
            const auto a = simd::make (x, y, x, y), b = simd::make (y, x, y, x);
            alignas (16) float got[7][4];
            simd::store (got[0], simd::min (a, b));
            simd::store (got[1], simd::max (a, b));
            simd::store (got[2], simd::lessThan (a, b));
            simd::store (got[3], simd::greaterThan (a, b));
            simd::store (got[4], simd::greaterOrEqual (a, b));
            simd::store (got[5], simd::equal (a, b));
            simd::store (got[6], simd::bitAndNot (simd::lessThan (a, b), a));
            for (int lane = 0; lane < 4; ++lane)
            {
                const float p = lane % 2 == 0 ? x : y, q = lane % 2 == 0 ? y : x;
                EXPECT_EQ (bits (got[0][lane]), bits (p < q ? p : q)) << "min, lane " << lane;
                EXPECT_EQ (bits (got[1][lane]), bits (p > q ? p : q)) << "max, lane " << lane;
                EXPECT_EQ (bits (got[2][lane]), mask (p < q)) << "less, lane " << lane;
                EXPECT_EQ (bits (got[3][lane]), mask (p > q)) << "greater, lane " << lane;
                EXPECT_EQ (bits (got[4][lane]), mask (p >= q)) << "greater or equal, lane " << lane;
                EXPECT_EQ (bits (got[5][lane]), mask (p == q)) << "equal, lane " << lane;
                EXPECT_EQ (bits (got[6][lane]), p < q ? 0u : bits (p)) << "and-not, lane " << lane;
            }
            const int sign = (int)(bits (x) >> 31), otherSign = (int)(bits (y) >> 31);
            EXPECT_EQ (simd::signBits (a), sign | otherSign << 1 | sign << 2 | otherSign << 3);
        }
}
} // namespace
