// SPDX-License-Identifier: GPL-3.0-or-later
// Every instruction set the machine runs gives the same output bit for bit: the same
// input and automation through the portable path and through each other path the CPU
// supports (a path it lacks is skipped with a message). On each path, steady stereo
// chunks processed stage by stage give what the sample-by-sample loop gives.
#include "support/EngineHarness.h"
#include "support/Environment.h"
#include "support/SongHost.h"

#include "dsp/simd/SimdPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ondrel::test;
using ondrel::SimdPath;

/** Sets ONDREL_SIMD_PATH for its lifetime; the processor reads it when prepared. */
class ForcedPath
{
public:
    explicit ForcedPath (SimdPath path)
    {
        if (const char* old = std::getenv (variable))
            previous = old, hadPrevious = true;
        setEnvironmentVariable (variable, ondrel::simdPathName (path));
    }
    ~ForcedPath()
    {
        if (hadPrevious)
            setEnvironmentVariable (variable, previous.c_str());
        else
            removeEnvironmentVariable (variable);
    }

private:
    static constexpr const char* variable = "ONDREL_SIMD_PATH";
    std::string previous;
    bool hadPrevious = false;
};

struct Case
{
    const char* name;
    std::function<void (EngineUnderTest&)> settings;
    int ins = 2, outs = 2;
    double sampleRate = 48000.0;
    // Called before each block with its index: automation mid-render.
    std::function<void (EngineUnderTest&, int)> automation = [] (EngineUnderTest&, int) {};
    bool nonFinite = false; // NaN and Inf samples scattered through the input
};

void allBandsLush (EngineUnderTest& p)
{
    for (auto* id : ParamIDs::amount)
        setParam (p, id, 1.0f);
    setParam (p, ParamIDs::lush, 1.0f);
}

std::vector<Case> cases()
{
    std::vector<Case> list;
    list.push_back ({"defaults", [] (EngineUnderTest&) {}});
    list.push_back ({"every band, lush 1, Bloom on", [] (EngineUnderTest& p)
                     {
                         allBandsLush (p);
                         setParam (p, ParamIDs::bloomOn, 1.0f);
                         setParam (p, ParamIDs::bloom, 1.0f);
                     }});
    list.push_back ({"depth 1, width 1, spread 0.02 (bands pulled into lockstep)", [] (EngineUnderTest& p)
                     {
                         allBandsLush (p);
                         setParam (p, ParamIDs::depth, 1.0f);
                         setParam (p, ParamIDs::width, 1.0f);
                         setParam (p, ParamIDs::spread, 0.02f);
                         setParam (p, ParamIDs::swirl, 1.0f);
                     }});
    list.push_back ({"NaN and Inf in the input", allBandsLush, 2, 2, 48000.0, [] (EngineUnderTest&, int) {}, true});
    list.push_back ({"mono output", allBandsLush, 1, 1});
    list.push_back ({"mono input, stereo output", allBandsLush, 1, 2});
    list.push_back ({"96 kHz, rate 4 Hz",
                     [] (EngineUnderTest& p)
                     {
                         allBandsLush (p);
                         setParam (p, ParamIDs::rate, 4.0f);
                     },
                     2, 2, 96000.0});
    // Bands crossing the skip amount, Bloom switched, every control ramping, bypass.
    list.push_back ({"automation", [] (EngineUnderTest&) {}, 2, 2, 48000.0,
                     [] (EngineUnderTest& p, int block)
                     {
                         setParam (p, ParamIDs::amount[0], block % 3 == 0 ? 1.0f : 0.0f);
                         setParam (p, ParamIDs::amount[2], block % 5 == 0 ? 0.0f : 0.7f);
                         setParam (p, ParamIDs::depth, (float)(block % 10) / 10.0f);
                         setParam (p, ParamIDs::width, (float)(block % 4) / 4.0f);
                         setParam (p, ParamIDs::lush, (float)(block % 6) / 6.0f);
                         setParam (p, ParamIDs::swirl, (float)(block % 7) / 7.0f);
                         setParam (p, ParamIDs::split[1], 300.0f + 100.0f * (float)(block % 9));
                         if (block % 20 == 0)
                             setParam (p, ParamIDs::bloomOn, (block / 20) % 2 == 0 ? 1.0f : 0.0f);
                     }});
    // Tempo sync following a song that loops every 40 blocks, with the note changing:
    // phases glide and land the same on every path.
    // A host that tells the beats and the tempo, not the time.
    const auto song = std::make_shared<SongHost> (140.0, 48000.0, 1000.25);
    song->tellsTime = false;
    list.push_back ({"tempo sync in a looping song",
                     [song] (EngineUnderTest& p)
                     {
                         allBandsLush (p);
                         setParam (p, ParamIDs::sync, 1.0f);
                         setParam (p, ParamIDs::spread, 0.02f);
                         p.setPlayHead (song.get());
                     },
                     2, 2, 48000.0,
                     [song] (EngineUnderTest& p, int block)
                     {
                         song->moveTo ((block % 40) * 256);
                         setParam (p, ParamIDs::syncNote, (float)((block / 30) % 16));
                     }});
    return list;
}

struct Result
{
    juce::AudioBuffer<float> audio;
    // What the processor publishes and keeps after the render.
    std::vector<float> state;
    SimdPath ran = SimdPath::portable;
};

// The published phases, meter and Bloom levels, the Bloom envelopes and every drift record.
std::vector<float> stateOf (const EngineUnderTest& p)
{
    std::vector<float> v{p.lfoPhase.load(), p.chorusLevel.load()};
    for (int b = 0; b < ondrel::numBands; ++b)
    {
        v.push_back (p.bandPhase[(size_t)b].load());
        v.push_back (p.bloomLevel[(size_t)b].load());
        v.push_back (p.getBloom().envelope (b));
        for (int ch = 0; ch < 2; ++ch)
            for (int voice = 0; voice < ondrel::maxVoices; ++voice)
            {
                const auto d = p.getVoices().drift (b, ch, voice);
                v.insert (v.end(), {d.current, d.target, (float)d.countdown});
            }
    }
    return v;
}

// Bit for bit, NaN included.
void expectSame (const Result& a, const Result& b)
{
    EXPECT_TRUE (identical (a.audio, b.audio)) << "largest difference " << maxAbsDiff (a.audio, b.audio);
    ASSERT_EQ (a.state.size(), b.state.size());
    EXPECT_EQ (std::memcmp (a.state.data(), b.state.data(), sizeof (float) * a.state.size()), 0);
}

Result renderOn (SimdPath path, const Case& c, int blockSize = 256, bool steadyRuns = true)
{
    const int blocks = 51200 / blockSize;
    EngineUnderTest p;
    p.allowSteadyRuns (steadyRuns);
    setLayout (p, c.ins, c.outs);
    c.settings (p);
    {
        ForcedPath forced (path);
        p.prepareToPlay (c.sampleRate, blockSize);
    }

    Result r;
    r.ran = p.getVoices().simdPath();
    r.audio = noise (std::max (c.ins, c.outs), blockSize * blocks, 0.9f, 11);
    if (c.nonFinite)
        for (int i = 0; i < r.audio.getNumSamples(); i += 997)
            r.audio.setSample (i % 2, i,
                               (i / 997) % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                  : std::numeric_limits<float>::infinity());
    juce::MidiBuffer midi;
    for (int block = 0; block < blocks; ++block)
    {
        c.automation (p, block);
        juce::AudioBuffer<float> view (r.audio.getArrayOfWritePointers(), r.audio.getNumChannels(), block * blockSize,
                                       blockSize);
        if (block % 50 == 49 && blockSize == 256)
            p.processBlockBypassed (view, midi);
        else
            p.processBlock (view, midi);
    }
    r.state = stateOf (p);
    return r;
}

/** Whether the path is one this build's architecture has. */
bool ofThisArchitecture (SimdPath path)
{
#if defined(__x86_64__) || defined(_M_X64)
    return path == SimdPath::sse2 || path == SimdPath::avx2;
#elif defined(__aarch64__) || defined(_M_ARM64)
    return path == SimdPath::neon;
#else
    return path == SimdPath::portable;
#endif
}

TEST (SimdPaths, EveryPathTheCpuRunsRendersThePortablePathBitForBit)
{
    const auto allCases = cases();
    for (auto path : ondrel::allSimdPaths)
    {
        if (path == SimdPath::portable)
            continue;
        if (!ondrel::simdPathSupported (path))
        {
            // Another architecture's path is no gap in the test; a path of this one the
            // CPU lacks (AVX2 on an older x86-64) is, and says so.
            if (ofThisArchitecture (path))
                std::printf ("[  SKIPPED ] %s: not supported by this CPU or build\n", ondrel::simdPathName (path));
            continue;
        }
        for (const auto& c : allCases)
        {
            SCOPED_TRACE (std::string (ondrel::simdPathName (path)) + ", " + c.name);
            const auto reference = renderOn (SimdPath::portable, c);
            const auto fast = renderOn (path, c);
            ASSERT_EQ (reference.ran, SimdPath::portable);
            ASSERT_EQ (fast.ran, path);
            expectSame (reference, fast);
        }
    }
}

// Block sizes around the crossover's six-sample pipeline and across the processor's
// 256-sample runs; every band off leaves the voices nothing to render.
TEST (SimdPaths, StageByStageRunsGiveTheSampleBySampleLoopsSamples)
{
    auto allCases = cases();
    allCases.push_back ({"every band off", [] (EngineUnderTest& p)
                         {
                             for (auto* id : ParamIDs::amount)
                                 setParam (p, id, 0.0f);
                         }});
    for (auto path : ondrel::allSimdPaths)
    {
        if (!ondrel::simdPathSupported (path))
        {
            // Another architecture's path is no gap in the test; a path of this one the
            // CPU lacks (AVX2 on an older x86-64) is, and says so.
            if (ofThisArchitecture (path))
                std::printf ("[  SKIPPED ] %s: not supported by this CPU or build\n", ondrel::simdPathName (path));
            continue;
        }
        for (const auto& c : allCases)
            for (const int blockSize : {1, 5, 6, 37, 512})
            {
                SCOPED_TRACE (std::string (ondrel::simdPathName (path)) + ", " + c.name + ", blocks of " +
                              std::to_string (blockSize));
                expectSame (renderOn (path, c, blockSize, false), renderOn (path, c, blockSize, true));
            }
    }
}

// A host may hand both channels one buffer: the sample loop reads each sample of both
// before it writes either, and so must the stage-by-stage mix.
TEST (SimdPaths, OneBufferForBothChannelsGivesTheSampleLoopsSamples)
{
    const auto renderShared = [] (bool steadyRuns)
    {
        EngineUnderTest p;
        p.allowSteadyRuns (steadyRuns);
        allBandsLush (p);
        p.prepareToPlay (48000.0, 512);
        auto audio = noise (1, 512 * 40, 0.9f, 5);
        juce::MidiBuffer midi;
        for (int block = 0; block < 40; ++block)
        {
            float* both = audio.getWritePointer (0, block * 512);
            float* const channels[2]{both, both};
            juce::AudioBuffer<float> view (channels, 2, 512);
            p.processBlock (view, midi);
        }
        return audio;
    };
    const auto bySample = renderShared (false), byStage = renderShared (true);
    EXPECT_TRUE (identical (bySample, byStage)) << "largest difference " << maxAbsDiff (bySample, byStage);
}

// The four-lane unit every CPU of the architecture has is always taken over the portable
// lanes.
TEST (SimdPaths, TheArchitecturesOwnVectorUnitIsSupported)
{
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_TRUE (ondrel::simdPathSupported (SimdPath::sse2));
    EXPECT_FALSE (ondrel::simdPathSupported (SimdPath::neon));
#elif defined(__aarch64__)
    EXPECT_TRUE (ondrel::simdPathSupported (SimdPath::neon));
    EXPECT_EQ (ondrel::fastestSimdPath(), SimdPath::neon);
    EXPECT_FALSE (ondrel::simdPathSupported (SimdPath::sse2));
    EXPECT_FALSE (ondrel::simdPathSupported (SimdPath::avx2));
#else
    GTEST_SKIP() << "no vector unit this build knows of";
#endif
}

TEST (SimdPaths, AForcedPathTheCpuLacksFallsBackToTheFastest)
{
    for (auto path : ondrel::allSimdPaths)
    {
        EngineUnderTest p;
        {
            ForcedPath forced (path);
            p.prepareToPlay (48000.0, 128);
        }
        EXPECT_EQ (p.getVoices().simdPath(), ondrel::simdPathSupported (path) ? path : ondrel::fastestSimdPath());
    }
    EXPECT_TRUE (ondrel::simdPathSupported (SimdPath::portable));
}
} // namespace
