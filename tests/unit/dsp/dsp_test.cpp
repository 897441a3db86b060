// SPDX-License-Identifier: GPL-3.0-or-later
// The signal path: crossover, chorus voices, Bloom and the mix/output stage.
#include "support/EngineHarness.h"
#include "support/ReferenceVoicings.h"

#include "dsp/LastSound.h"
#include "maths/FloatMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using namespace ondrel::test;
using ondrel::Crossover;

constexpr double fs48 = 48000.0;

// Magnitude in dB of an impulse response at frequency f.
double magnitudeDb (const std::vector<float>& h, double f, double fs)
{
    std::complex<double> sum;
    for (size_t n = 0; n < h.size(); ++n)
        sum += (double)h[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f * (double)n / fs);
    return 20.0 * std::log10 (std::abs (sum));
}

// The processor splits a mono output one channel at a time and a stereo output with both
// channels side by side, with LOW made the mean of the two; both are checked.
enum class Path
{
    oneChannel,
    twoChannels
};

/** Splits one sample; with two channels both get `in`, so LOW's mean is LOW. bands[band][ch]. */
void splitSample (Crossover& x, Path path, float in, float (&bands)[4][2])
{
    x.step();
    if (path == Path::twoChannels)
    {
        x.split (ondrel::simd::make (in, in, 0.0f, 0.0f), 2, bands);
        return;
    }
    float one[4];
    x.split (0, in, one);
    for (int b = 0; b < 4; ++b)
        bands[b][0] = bands[b][1] = one[b];
}

const char* pathName (Path path) { return path == Path::oneChannel ? "one channel" : "two channels"; }

TEST (Crossover, BandsSumToAnAllPassForEveryOrderOfSplits)
{
    for (const auto path : {Path::oneChannel, Path::twoChannels})
    {
        std::array<float, 3> splits{200.0f, 1000.0f, 4000.0f};
        std::sort (splits.begin(), splits.end());
        do
        {
            Crossover x;
            x.prepare (fs48, splits);
            const int length = 1 << 15;
            std::vector<float> h[2] = {std::vector<float> ((size_t)length), std::vector<float> ((size_t)length)};
            for (int n = 0; n < length; ++n)
            {
                float bands[4][2];
                splitSample (x, path, n == 0 ? 1.0f : 0.0f, bands);
                for (int ch = 0; ch < 2; ++ch)
                    h[ch][(size_t)n] = bands[0][ch] + bands[1][ch] + bands[2][ch] + bands[3][ch];
            }
            for (int ch = 0; ch < 2; ++ch)
            {
                double worst = 0.0;
                for (double f = 20.0; f <= 20000.0; f *= 1.05)
                    worst = std::max (worst, std::abs (magnitudeDb (h[ch], f, fs48)));
                EXPECT_LT (worst, 0.01) << pathName (path) << ", channel " << ch << ": " << splits[0] << " "
                                        << splits[1] << " " << splits[2];
            }
        } while (std::next_permutation (splits.begin(), splits.end()));
    }
}

// A band sum stays flat when two bands trade places; each band must also hold its own
// range. Expected levels: a fourth-order Linkwitz-Riley low-pass has the magnitude
// 1 / (1 + r^4) and its high output r^4 / (1 + r^4), with r the frequency over the cutoff
// on the bilinear transform's warped axis (tan (pi f / fs)); the all-passes are flat. A
// sine in the (geometric) middle of each band is measured in all four bands.
TEST (Crossover, EachBandHoldsItsOwnRange)
{
    const double splits[3] = {200.0, 1000.0, 4000.0};
    const auto ratio4 = [] (double f, double cutoff)
    {
        const double pi = juce::MathConstants<double>::pi;
        return std::pow (std::tan (pi * f / fs48) / std::tan (pi * cutoff / fs48), 4.0);
    };
    const auto low = [&] (double f, int k) { return 1.0 / (1.0 + ratio4 (f, splits[k])); };
    const auto high = [&] (double f, int k) { return ratio4 (f, splits[k]) / (1.0 + ratio4 (f, splits[k])); };

    const float middles[4] = {63.0f, 447.0f, 2000.0f, 8944.0f};
    for (const auto path : {Path::oneChannel, Path::twoChannels})
        for (int band = 0; band < 4; ++band)
        {
            const double f = middles[band];
            const double expected[4] = {low (f, 0), high (f, 0) * low (f, 1), high (f, 0) * high (f, 1) * low (f, 2),
                                        high (f, 0) * high (f, 1) * high (f, 2)};
            Crossover x;
            x.prepare (fs48, {200, 1000, 4000});
            const int settle = 24000, length = 48000;
            double inEnergy = 0.0, energy[4][2] = {};
            for (int n = 0; n < length; ++n)
            {
                const float in = (float)std::sin (2.0 * juce::MathConstants<double>::pi * f * n / fs48);
                float bands[4][2];
                splitSample (x, path, in, bands);
                if (n < settle)
                    continue;
                inEnergy += in * in;
                for (int b = 0; b < 4; ++b)
                    for (int ch = 0; ch < 2; ++ch)
                        energy[b][ch] += bands[b][ch] * bands[b][ch];
            }
            EXPECT_GT (20.0 * std::log10 (expected[band]), -1.1) << "the middle of a band passes there";
            for (int b = 0; b < 4; ++b)
                for (int ch = 0; ch < 2; ++ch)
                {
                    // Far out of band only the rounding noise of the filters remains.
                    const double db = 10.0 * std::log10 (energy[b][ch] / inEnergy + 1e-30);
                    const double want = 20.0 * std::log10 (expected[b]);
                    SCOPED_TRACE (testing::Message()
                                  << pathName (path) << ", channel " << ch << ": " << f << " Hz in band " << b);
                    if (want > -60.0)
                        EXPECT_NEAR (db, want, 0.05);
                    else
                        EXPECT_LT (db, -60.0);
                }
        }
}

TEST (Crossover, ClampingKeepsSplitsOrderedAndInRange)
{
    struct Case
    {
        std::array<float, 3> in;
        float fs;
        std::array<float, 3> out;
    };
    const Case cases[] = {
        {{200, 1000, 4000}, 44100, {200, 1000, 4000}}, {{500, 300, 1500}, 44100, {500, 750, 1500}},
        {{200, 3000, 1500}, 44100, {200, 3000, 4500}}, {{200, 1000, 12000}, 22050, {200, 1000, 9922.5f}},
        {{10, 12, 14}, 48000, {20, 30, 45}},
    };
    for (const auto& c : cases)
    {
        const auto f = Crossover::clampSplits (c.in, c.fs);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ (f[k], c.out[k]) << c.in[0] << " " << c.in[1] << " " << c.in[2] << " @" << c.fs;
    }
}

TEST (Crossover, SplitGlidesSnapsAndStops)
{
    Crossover x;
    x.prepare (fs48, {200, 1000, 4000});
    EXPECT_EQ (x.cutoffs()[0], 200.0f);
    x.setTargets ({500, 1000, 4000});

    int samples = 0;
    float previous = 200.0f;
    while (x.cutoffs()[0] != 500.0f && samples < 48000)
    {
        x.step();
        ++samples;
        const float now = x.cutoffs()[0];
        if (samples % 16 != 0)
        {
            ASSERT_EQ (now, previous) << "cutoffs move only every 16th sample";
        }
        ASSERT_GE (now, previous);
        previous = now;
    }
    EXPECT_EQ (x.cutoffs()[0], 500.0f);
    EXPECT_LT (samples, 48000 / 2) << "a 30 ms glide settles well within half a second";
    EXPECT_GT (samples, 16 * 10);

    const int updates = x.cutoffUpdates();
    for (int i = 0; i < 4800; ++i)
        x.step();
    EXPECT_EQ (x.cutoffUpdates(), updates);
}

TEST (Crossover, PreparedSplitsStartWithoutGlide)
{
    EngineUnderTest p;
    setParam (p, "split1", 400.0f);
    p.prepareToPlay (44100, 64);
    EXPECT_FLOAT_EQ (p.getCrossover().cutoffs()[0], 400.0f);
    EXPECT_EQ (p.getCrossover().cutoffUpdates(), 1);
}

// With depth and lush at 0 every voice sits at 14 ms: each band becomes a plain delay of
// its crossover band. Reference bands come from a separate crossover fed the same input.
TEST (Voices, DepthAndLushZeroGiveA14msDelayPerBand)
{
    const int n = 4000;
    const int delay = 672; // 14 ms at 48 kHz
    const auto input = noise (1, n);

    for (int band = 0; band < 4; ++band)
    {
        EngineUnderTest p;
        setLayout (p, 1, 1);
        setParam (p, "depth", 0.0f);
        setParam (p, "lush", 0.0f);
        setParam (p, "mix", 1.0f);
        for (int b = 0; b < 4; ++b)
            setParam (p, ParamIDs::amount[(size_t)b], b == band ? 0.6f : 0.0f);
        p.prepareToPlay (fs48, 512);
        const auto out = render (p, input, 512);

        Crossover x;
        x.prepare (fs48, {200, 1000, 4000});
        std::vector<float> reference ((size_t)n);
        for (int i = 0; i < n; ++i)
        {
            x.step();
            float bands[4];
            x.split (0, input.getSample (0, i), bands);
            reference[(size_t)i] = bands[band];
        }

        float worst = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float delayed = i >= delay ? reference[(size_t)(i - delay)] : 0.0f;
            const float expected = 0.75f * 0.6f * delayed + 0.7f * input.getSample (0, i);
            worst = std::max (worst, std::abs (out.getSample (0, i) - expected));
        }
        EXPECT_LT (worst, 1e-6f) << ondrel::voicings[(size_t)band].name;
    }
}

// With depth 0 nothing moves: each AIR voice sits at 14 ms plus its seat on the voice
// spread, which lush scales, and is weighted by its pan, which width scales. Expected
// from the voicing values typed in tests/support, not from the engine's table.
TEST (Voices, AirVoicesSitOnTheirSpreadAndPanWithWidth)
{
    constexpr int air = 3;
    const auto& voicing = ondrel::reference::bandVoicings[air];
    const int N = voicing.voices;
    const int n = 6000;
    const auto input = noise (1, n, 0.5f, 5);

    Crossover x;
    x.prepare (fs48, {200, 1000, 4000});
    std::vector<float> band ((size_t)n);
    for (int i = 0; i < n; ++i)
    {
        x.step();
        float bands[4];
        x.split (0, input.getSample (0, i), bands);
        band[(size_t)i] = bands[air];
    }

    struct Case
    {
        float width, lush;
    };
    for (const auto c : {Case{0.0f, 0.0f}, Case{0.0f, 1.0f}, Case{1.0f, 0.0f}, Case{1.0f, 1.0f}, Case{0.5f, 0.5f}})
    {
        SCOPED_TRACE (testing::Message() << "width " << c.width << ", lush " << c.lush);
        EngineUnderTest p;
        setLayout (p, 1, 2);
        setParam (p, "depth", 0.0f);
        setParam (p, "lush", c.lush);
        setParam (p, "width", c.width);
        setParam (p, "mix", 1.0f);
        for (int b = 0; b < 4; ++b)
            setParam (p, ParamIDs::amount[(size_t)b], b == air ? 1.0f : 0.0f);
        p.prepareToPlay (fs48, 512);
        juce::AudioBuffer<float> io (2, n);
        io.copyFrom (0, 0, input, 0, 0, n);
        io.copyFrom (1, 0, input, 0, 0, n);
        const auto out = render (p, io, 512);

        // Seats are the pans rotated by half the voice count; both run -1 to 1.
        const float ms = (float)fs48 / 1000.0f;
        const float gain = (1.0f + 0.85f * (std::sqrt ((float)N) - 1.0f) * c.lush) / (float)N;
        const float panSpread = c.width * voicing.stereo * (0.35f + 0.65f * c.lush);
        std::vector<int> delays;
        std::vector<float> pans;
        for (int v = 0; v < N; ++v)
        {
            const float seat = 2.0f * (float)((v + N / 2) % N) / (float)(N - 1) - 1.0f;
            const float delay = 14.0f * ms + voicing.spreadMs * ms * c.lush * seat;
            ASSERT_EQ (delay, std::round (delay)) << "the cases keep every voice on a whole sample";
            delays.push_back ((int)delay);
            pans.push_back (2.0f * (float)v / (float)(N - 1) - 1.0f);
        }

        float worst = 0.0f, apart = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const float side = ch == 0 ? -1.0f : 1.0f;
                float sum = 0.0f;
                for (int v = 0; v < N; ++v)
                {
                    const int k = i - delays[(size_t)v];
                    sum += (1.0f + pans[(size_t)v] * side * panSpread) * (k >= 0 ? band[(size_t)k] : 0.0f);
                }
                const float expected = 0.75f * gain * sum + 0.7f * input.getSample (0, i);
                worst = std::max (worst, std::abs (out.getSample (ch, i) - expected));
            }
            apart = std::max (apart, std::abs (out.getSample (0, i) - out.getSample (1, i)));
        }
        EXPECT_LT (worst, 1e-5f);
        // Voices that sit on one delay (lush 0) add up to the same sum whatever their pans.
        if (c.width == 0.0f || c.lush == 0.0f)
            EXPECT_LT (apart, 1e-6f) << "both channels are one chorus";
        else
            EXPECT_GT (apart, 0.02f) << "width pans the voices apart";
    }
}

TEST (Voices, AllAmountsZeroGiveNoChorusAndFreezeTheDrifts)
{
    EngineUnderTest p;
    setParam (p, "mix", 1.0f);
    for (auto* id : ParamIDs::amount)
        setParam (p, id, 0.0f);
    p.prepareToPlay (fs48, 512);
    const auto input = noise (2, 4096);
    const auto out = render (p, input, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (out.getSample (ch, i), 0.7f * input.getSample (ch, i));
    EXPECT_EQ (p.chorusLevel.load(), 0.0f);
    for (int b = 0; b < 4; ++b)
        for (int ch = 0; ch < 2; ++ch)
            for (int v = 0; v < 4; ++v)
            {
                const auto& d = p.getVoices().drift (b, ch, v);
                ASSERT_EQ (d.countdown, 0);
                ASSERT_EQ (d.current, 0.0f);
            }
}

TEST (Voices, BandRatesFollowRateAndSpread)
{
    EngineUnderTest p;
    setParam (p, "rate", 0.5f);
    setParam (p, "spread", 0.4f);
    p.prepareToPlay (fs48, 64);
    auto input = noise (2, 64);
    render (p, input, 64);
    const float expected[] = {0.287f, 0.376f, 0.5f, 0.728f};
    for (int b = 0; b < 4; ++b)
        EXPECT_NEAR (p.getVoices().bandRateHz (b), expected[b], 0.0015f) << b;
}

TEST (Voices, LineSizesAndLongestDelay)
{
    struct Case
    {
        float fs;
        int size;
        float maxDelay;
    };
    const Case cases[] = {{44100, 2048, 1760}, {48000, 2048, 1916}, {96000, 4096, 3836}, {192000, 8192, 7676}};
    for (const auto& c : cases)
    {
        ondrel::ChorusVoices v;
        v.prepare (c.fs);
        EXPECT_EQ (v.lineSize(), c.size) << c.fs;
        EXPECT_EQ (v.maxDelaySamples(), c.maxDelay) << c.fs;
    }
}

TEST (Voices, InstancesAreDeterministic)
{
    const auto input = noise (2, 24000);
    EngineUnderTest a, b;
    for (auto* p : {&a, &b})
    {
        setParam (*p, "lush", 1.0f);
        setParam (*p, "bloomon", 1.0f);
        setParam (*p, "amtlow", 1.0f);
        p->prepareToPlay (fs48, 512);
    }
    const auto outA = render (a, input, 512);
    const auto outB = render (b, input, 333);
    EXPECT_TRUE (identical (outA, outB));

    // Preparing again starts the same movement over.
    a.prepareToPlay (fs48, 512);
    EXPECT_TRUE (identical (render (a, input, 512), outA));
}

TEST (Voices, SwirlStaggersThePublishedPhasesOfLockstepBandsByQuarterCycles)
{
    EngineUnderTest p;
    setParam (p, "swirl", 1.0f);
    setParam (p, "spread", 0.0f);
    p.prepareToPlay (fs48, 512);
    auto input = noise (2, 10000);
    render (p, input, 512);
    const float base = p.bandPhase[0].load();
    EXPECT_GT (base, 0.0f);
    for (int b = 1; b < 4; ++b)
    {
        float offset = base - p.bandPhase[(size_t)b].load();
        offset -= std::floor (offset);
        EXPECT_NEAR (offset, 0.25f * (float)b, 1e-5f) << b;
    }
}

TEST (Voices, LowChorusIsMonoAndIdenticalOnBothChannels)
{
    EngineUnderTest p;
    setParam (p, "mix", 1.0f);
    setParam (p, "width", 1.0f);
    setParam (p, "lush", 1.0f);
    for (int b = 0; b < 4; ++b)
        setParam (p, ParamIDs::amount[(size_t)b], b == 0 ? 1.0f : 0.0f);
    p.prepareToPlay (fs48, 512);
    const auto input = noise (2, 8000); // different left and right
    const auto out = render (p, input, 512);
    float worst = 0.0f, energy = 0.0f;
    for (int i = 0; i < 8000; ++i)
    {
        const float wetL = out.getSample (0, i) - 0.7f * input.getSample (0, i);
        const float wetR = out.getSample (1, i) - 0.7f * input.getSample (1, i);
        worst = std::max (worst, std::abs (wetL - wetR));
        energy += wetL * wetL;
    }
    EXPECT_LT (worst, 1e-6f);
    EXPECT_GT (energy, 0.1f);
}

TEST (Bloom, OffLeavesTheChorusUntouched)
{
    // Off, the Bloom strength must not matter at all, whatever the input does.
    const auto input = noise (2, 24000, 0.8f);
    juce::AudioBuffer<float> bursts (input);
    for (int i = 0; i < 24000; ++i)
        if ((i / 2400) % 2 == 0)
            for (int ch = 0; ch < 2; ++ch)
                bursts.setSample (ch, i, 0.01f * bursts.getSample (ch, i));

    EngineUnderTest a, b;
    setParam (a, "bloom", 0.0f);
    setParam (b, "bloom", 1.0f);
    a.prepareToPlay (fs48, 512);
    b.prepareToPlay (fs48, 512);
    EXPECT_TRUE (identical (render (a, bursts, 512), render (b, bursts, 512)));
    for (auto& level : b.bloomLevel)
        EXPECT_EQ (level.load(), 1.0f);

    ondrel::BloomEnvelope e;
    e.prepare (48000);
    for (int i = 0; i < 4800; ++i)
        e.step (i < 2400 ? 0.001f : 1.0f);
    for (int band = 0; band < 4; ++band)
    {
        EXPECT_LT (e.envelope (band), 0.5f);
        EXPECT_EQ (e.gainFactor (band, 0.0f), 1.0f);
        EXPECT_EQ (e.depthFactor (band, 0.0f), 1.0f);
        EXPECT_EQ (e.level (band, 0.0f), 1.0f);
    }
}

TEST (Bloom, ConstantLevelsNeverCountAsAttacks)
{
    for (float level : {1e-4f, 0.01f, 0.3f, 1.0f})
        for (float hz : {0.0f, 110.0f, 1000.0f})
        {
            // The onset from silence is an attack; once the envelopes have settled the
            // level holds and nothing pulls them down again.
            ondrel::BloomEnvelope e;
            e.prepare (48000);
            const int settled = 15 * 48000, end = 20 * 48000;
            bool neverPulled = true;
            float previous = 0.0f;
            for (int i = 0; i < end; ++i)
            {
                e.step (hz == 0.0f ? level : level * std::sin (6.2831853f * hz * (float)i / 48000.0f));
                if (i > settled)
                    neverPulled = neverPulled && e.envelope (0) >= previous;
                previous = e.envelope (0);
            }
            EXPECT_TRUE (neverPulled) << level << " " << hz;
            // In single precision the slow swell stalls a hair below 1 (at 48 kHz the
            // 1.4 s step is below half an ulp there); 0.998 is -0.009 dB at full Bloom.
            for (int b = 0; b < 4; ++b)
                EXPECT_GT (e.envelope (b), 0.997f) << level << " " << hz;
        }

    ondrel::BloomEnvelope silent;
    silent.prepare (48000);
    for (int i = 0; i < 48000; ++i)
        silent.step (0.0f);
    EXPECT_EQ (silent.envelope (3), 1.0f);
}

TEST (Bloom, AttackPullsBackAndAirSwellsInFirst)
{
    ondrel::BloomEnvelope e;
    e.prepare (48000);
    for (int i = 0; i < 48000; ++i)
        e.step (0.05f * std::sin (6.2831853f * 220.0f * (float)i / 48000.0f));

    // +20 dB, then held.
    std::array<int, 4> recovered{-1, -1, -1, -1};
    std::array<float, 4> lowest{1, 1, 1, 1};
    for (int i = 0; i < 5 * 48000; ++i)
    {
        e.step (0.5f * std::sin (6.2831853f * 220.0f * (float)(i + 48000) / 48000.0f));
        for (int b = 0; b < 4; ++b)
        {
            if (i < 2400) // first 50 ms
                lowest[(size_t)b] = std::min (lowest[(size_t)b], e.envelope (b));
            if (i > 2400 && recovered[(size_t)b] < 0 && e.envelope (b) > 0.9f)
                recovered[(size_t)b] = i;
        }
    }
    for (int b = 0; b < 4; ++b)
    {
        EXPECT_LT (lowest[(size_t)b], 0.5f) << b;
        EXPECT_GT (recovered[(size_t)b], 0) << b;
    }
    EXPECT_LT (recovered[3], recovered[2]);
    EXPECT_LT (recovered[2], recovered[1]);
    EXPECT_LT (recovered[1], recovered[0]);
}

TEST (Bloom, EnvelopesAreThoseOfTheQuotientOnEverySample)
{
    // The detector as first written: the power ratio formed on every sample. The envelope
    // skips that division where the rise is plainly too small to count; its envelopes must
    // stay these to the bit, around the attack threshold, near silence, and where the
    // powers overflow.
    struct PlainDetector
    {
        const float fs = 48000.0f;
        float onePole (float seconds) const { return 1.0f - ondrel::fmath::expf (-1.0f / (seconds * fs)); }
        float fast = 0.0f, slow = 0.0f;
        std::array<float, 4> gain{1, 1, 1, 1}, glide{1, 1, 1, 1};

        void step (float x)
        {
            const float p = x * x;
            fast += (p - fast) * onePole (0.008f);
            slow += (fast - slow) * (fast > slow ? onePole (0.25f) : onePole (0.06f));
            float a = 0.0f;
            const float ratio = (fast + 1e-12f) / (slow + 1e-12f);
            if (fast > 1e-9f && ratio > 1.4f)
                a = ratio >= 5.6236f
                        ? 1.0f
                        : std::min (std::max ((10.0f * ondrel::fmath::log10f (ratio) - 1.5f) / 6.0f, 0.0f), 1.0f);
            constexpr std::array<float, 4> swellSeconds{1.4f, 1.0f, 0.65f, 0.4f};
            for (size_t b = 0; b < 4; ++b)
            {
                float swelled = gain[b] + (1.0f - gain[b]) * onePole (swellSeconds[b]);
                if (a != 0.0f)
                    swelled = swelled * (1.0f - a * onePole (0.012f));
                glide[b] = glide[b] + (swelled - glide[b]) * onePole (0.15f);
                gain[b] = swelled;
            }
        }
    };
    const auto bits = [] (float x)
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    };

    // Each case holds a level, then steps to it times `rise` (in power), then back.
    struct Case
    {
        const char* name;
        float level, rise;
    };
    constexpr Case cases[]{
        {"just below the threshold", 0.1f, 1.38f},
        {"at the threshold", 0.1f, 1.4f},
        {"just above the threshold", 0.1f, 1.42f},
        {"near full strength", 0.1f, 5.6f},
        {"near silence", 4e-5f, 1.45f},
        {"a power that overflows", 1e18f, 1e4f},
        {"powers beside the largest float", 1.75e19f, 4.0f},
    };
    for (const auto& c : cases)
    {
        ondrel::BloomEnvelope e;
        e.prepare (48000.0f);
        PlainDetector plain;
        juce::Random rng (7);
        const int hold = 12000;
        bool same = true;
        for (int i = 0; i < 4 * hold && same; ++i)
        {
            const float amplitude = (i / hold) % 2 == 1 ? c.level * std::sqrt (c.rise) : c.level;
            const float x = amplitude * (0.9f + 0.1f * rng.nextFloat()) * (i % 2 == 0 ? 1.0f : -1.0f);
            e.step (x);
            plain.step (x);
            for (int b = 0; b < 4; ++b)
                same = same && bits (e.envelope (b)) == bits (plain.gain[(size_t)b]) &&
                       bits (e.depthFactor (b, 1.0f)) == bits (1.0f - 0.45f * (1.0f - plain.glide[(size_t)b]));
            EXPECT_TRUE (same) << c.name << ", sample " << i;
        }
    }
}

TEST (Bloom, PublishedLevelsFollowTheEnvelopesWhenOn)
{
    EngineUnderTest p;
    setParam (p, "bloomon", 1.0f);
    setParam (p, "bloom", 1.0f);
    p.prepareToPlay (fs48, 512);
    juce::AudioBuffer<float> quiet (2, 48000), loud (2, 1024);
    quiet.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1024; ++i)
            loud.setSample (ch, i, 0.8f * std::sin (0.1f * (float)i));
    render (p, quiet, 512);
    for (auto& level : p.bloomLevel)
        EXPECT_EQ (level.load(), 1.0f);
    render (p, loud, 512);
    for (auto& level : p.bloomLevel)
        EXPECT_LT (level.load(), 0.6f);
}

TEST (MixOutput, MixZeroAtUnityIsBitExactPassThrough)
{
    EngineUnderTest p;
    setParam (p, "mix", 0.0f);
    setParam (p, "lush", 1.0f);
    setParam (p, "amtlow", 1.0f);
    p.prepareToPlay (fs48, 512);
    const auto input = noise (2, 8192, 0.9f);
    EXPECT_TRUE (identical (render (p, input, 512), input));
}

TEST (MixOutput, MixLaw)
{
    EXPECT_EQ (ondrel::OutputStage::wetGain (0.0f), 0.0f);
    EXPECT_EQ (ondrel::OutputStage::wetGain (0.25f), 0.375f);
    EXPECT_EQ (ondrel::OutputStage::wetGain (0.5f), 0.75f);
    EXPECT_EQ (ondrel::OutputStage::wetGain (1.0f), 0.75f);
    EXPECT_EQ (ondrel::OutputStage::dryGain (0.5f), 1.0f);
    EXPECT_FLOAT_EQ (ondrel::OutputStage::dryGain (1.0f), 0.7f);
    EXPECT_FLOAT_EQ (ondrel::OutputStage::dryGain (0.75f), 0.85f);

    // Mix 0.5 keeps the dry at unity: with no chorus the output is the input.
    EngineUnderTest p;
    setParam (p, "mix", 0.5f);
    for (auto* id : ParamIDs::amount)
        setParam (p, id, 0.0f);
    p.prepareToPlay (fs48, 512);
    const auto input = noise (2, 2048);
    EXPECT_TRUE (identical (render (p, input, 512), input));
}

TEST (MixOutput, OutputGainRampsLinearlyOver50ms)
{
    EngineUnderTest p;
    setParam (p, "mix", 0.0f);
    p.prepareToPlay (fs48, 512);
    setParam (p, "output", -24.0f);
    juce::AudioBuffer<float> ones (2, 4800);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 4800);
    const auto out = render (p, ones, 512);
    const float target = std::pow (10.0f, -1.2f);
    for (int i = 0; i < 2400; ++i)
        ASSERT_NEAR (out.getSample (0, i), 1.0f + (target - 1.0f) * (float)(i + 1) / 2400.0f, 1e-4f) << i;
    for (int i = 2400; i < 4800; ++i)
        ASSERT_FLOAT_EQ (out.getSample (1, i), target);
}

TEST (MixOutput, MeterRisesFastAndFallsSlowly)
{
    ondrel::OutputStage stage;
    const float fs = 48000.0f;
    // One 10 ms chunk at full level: 1 - e^(-10/30).
    EXPECT_NEAR (stage.updateMeter (0.5f, 480, fs), 1.0f - std::exp (-1.0f / 3.0f), 1e-6f);
    for (int i = 0; i < 100; ++i)
        stage.updateMeter (0.7f, 480, fs);
    EXPECT_NEAR (stage.chorusLevelState, 1.0f, 1e-6f);
    // Silence: falls with 300 ms per chunk.
    EXPECT_NEAR (stage.updateMeter (0.0f, 480, fs), std::exp (-1.0f / 30.0f), 2e-6f);
}
} // namespace

namespace
{
// Width 0 centres the chorus but does not make it mono: every voice drifts at random on
// each side on its own and the shimmer runs half a cycle apart, so a mono input still
// gets a side signal. The manual gives its level for noise at lush 0 (about 10 dB below
// the dry); depth 0, which stills the drift and the shimmer, leaves none.
float sideBelowDryDb (float width, float lush, float depth = 0.5f)
{
    EngineUnderTest p;
    setLayout (p, 1, 2);
    setParam (p, "width", width);
    setParam (p, "lush", lush);
    setParam (p, "depth", depth);
    p.prepareToPlay (48000, 512);
    constexpr int length = 96000;
    auto input = noise (2, length, 0.5f, 11);
    input.clear (1, 0, length); // the host hands the mono input in channel 0
    const auto out = render (p, input, 512);
    double side = 0.0, dry = 0.0;
    for (int i = length / 2; i < length; ++i)
    {
        const double s = 0.5 * ((double)out.getSample (0, i) - (double)out.getSample (1, i));
        side += s * s;
        dry += (double)input.getSample (0, i) * input.getSample (0, i);
    }
    return side == 0.0 ? std::numeric_limits<float>::infinity() : (float)(10.0 * std::log10 (dry / side));
}
} // namespace

TEST (Width, ZeroCentresTheChorusButDriftAndShimmerStillDifferPerSide)
{
    const float atZero = sideBelowDryDb (0.0f, 0.0f);
    EXPECT_GT (atZero, 8.0f);
    EXPECT_LT (atZero, 12.0f);
    EXPECT_LT (sideBelowDryDb (0.0f, 1.0f), atZero) << "lush adds to it";
    EXPECT_LT (sideBelowDryDb (1.0f, 1.0f), sideBelowDryDb (0.0f, 1.0f)) << "width spreads further";
    EXPECT_EQ (sideBelowDryDb (0.0f, 0.0f, 0.0f), std::numeric_limits<float>::infinity()) << "no movement, no side";
}

// The silence count's scan finds the last sample that is not exactly 0 wherever it lies
// against the four-sample steps (and the floor below which it need not look); -0 is
// silence, NaN and Inf are sound.
TEST (SilenceCount, TheLastSoundIsFoundWhereverItLies)
{
    const auto expected = [] (const std::vector<float>& x, int floor)
    {
        for (int i = (int)x.size() - 1; i > floor; --i)
            if (x[(size_t)i] != 0.0f)
                return i;
        return floor;
    };
    const float sounds[] = {1.0f, -1.0e-38f, std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::infinity()};
    for (const int len : {0, 1, 3, 4, 5, 7, 8, 9, 64, 67})
        for (const int floor : {-1, 0, 2, 5})
        {
            std::vector<float> x ((size_t)len, 0.0f);
            for (size_t i = 1; i < x.size(); i += 3)
                x[i] = -0.0f;
            EXPECT_EQ (ondrel::lastSoundAbove (x.data(), len, floor), expected (x, floor)) << len << " silent";
            for (int at = 0; at < len; ++at)
                for (const float sound : sounds)
                    for (const int before : {0, 1, 2, 3, 6}) // an earlier sound, this far before
                    {
                        auto y = x;
                        y[(size_t)at] = sound;
                        if (before > 0 && at >= before)
                            y[(size_t)(at - before)] = 1.0f;
                        EXPECT_EQ (ondrel::lastSoundAbove (y.data(), len, floor), expected (y, floor))
                            << "length " << len << ", floor " << floor << ", sound " << sound << " at " << at << " and "
                            << before << " before";
                    }
        }
}
