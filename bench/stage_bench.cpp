// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of each stage of the signal path on its own, per stereo frame, at the defaults and
// on the instruction set the processor would pick (ONDREL_SIMD_PATH chooses another): the
// stages as the processor's steady runs call them, one run of N samples per iteration, N
// the run a 512-sample block gives (256) and the whole block of a 64- or 32-sample host.
// The stages' costs added up are less than the whole chorus's when a stage's time is one
// long chain of dependent steps that the others could have overlapped.
#include "BenchSetup.h"

#include "dsp/BloomEnvelope.h"
#include "dsp/ChorusVoices.h"
#include "dsp/Crossover.h"
#include "dsp/OutputStage.h"
#include "dsp/SteadyFront.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace ondrel::bench;

constexpr int longestRun = 256;
constexpr int sourceFrames = sourceBlocks * blockSize;

// The defaults of the parameters the stages read.
constexpr std::array<float, 3> defaultSplits{200.0f, 1000.0f, 4000.0f};
constexpr float defaultAmounts[ondrel::numBands]{0.0f, 0.75f, 1.0f, 0.8f};
constexpr ondrel::VoiceControls defaultControls{0.5f, 0.8f, 0.6f, 0.5f}; // depth, width, lush, swirl
constexpr float defaultRateHz = 0.5f, defaultSpread = 0.4f, defaultMix = 0.5f;

/** The stages prepared as the processor prepares them, and a second of their inputs: the
    noise interleaved, and the bands and phases the crossover and the voices make of it. */
struct Stages
{
    ondrel::Crossover crossover;
    ondrel::ChorusVoices voices;
    ondrel::BloomEnvelope bloom;
    ondrel::OutputStage output;

    std::vector<float> input = std::vector<float> (2 * sourceFrames);
    std::vector<float> channel0 = std::vector<float> (sourceFrames), channel1 = std::vector<float> (sourceFrames);
    std::vector<std::array<std::array<float, 2>, ondrel::numBands>> bands =
        std::vector<std::array<std::array<float, 2>, ondrel::numBands>> (sourceFrames);
    alignas (32) float phases[longestRun * 8];
    alignas (32) float wet[2][longestRun];
    alignas (32) float interleaved[longestRun * 2];
    std::vector<float> io0 = std::vector<float> (longestRun), io1 = std::vector<float> (longestRun);

    Stages()
    {
        const auto path = ondrel::simdPathFromEnvironment();
        crossover.prepare (sampleRate, defaultSplits);
        crossover.setTargets (defaultSplits);
        voices.prepare ((float)sampleRate, path);
        crossover.setSimdPath (voices.simdPath());
        voices.setRate (defaultRateHz, defaultSpread);
        voices.setControls (defaultAmounts, defaultControls, 2);
        bloom.prepare ((float)sampleRate);
        output.setGains (defaultMix, 1.0f);
        output.startChunk (2);

        const auto source = makeSource();
        for (int i = 0; i < sourceFrames; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                input[(size_t)(2 * i + ch)] = source.getSample (ch, i);
            channel0[(size_t)i] = source.getSample (0, i);
            channel1[(size_t)i] = source.getSample (1, i);
        }
        // The voices' inputs: the bands of the whole second, and a run of phases.
        ondrel::Crossover split;
        split.prepare (sampleRate, defaultSplits);
        split.setSimdPath (voices.simdPath());
        split.splitBlock (input.data(), sourceFrames, bandsAt (0));
        ondrel::ChorusVoices movement;
        movement.prepare ((float)sampleRate, path);
        movement.setRate (defaultRateHz, defaultSpread);
        movement.advancePhases (longestRun, phases);
    }

    float (*bandsAt (int frame))[ondrel::numBands][2]
    {
        return reinterpret_cast<float (*)[ondrel::numBands][2]> (bands[(size_t)frame].data());
    }
};

enum class Stage
{
    crossover,
    bloom,
    phases,
    voices,
    output,
    front,       // input interleave, Bloom and phases in the one loop the processor runs
    splitVoices, // the crossover and the voices in one loop, where the voices' kernel can run it
};

void stage (benchmark::State& state)
{
    const auto which = (Stage)state.range (0);
    const int run = (int)state.range (1);
    juce::ScopedJuceInitialiser_GUI juce;
    Stages s;
    constexpr const char* names[]{"crossover", "bloom", "phases", "voices", "output", "front", "crossover+voices"};
    state.SetLabel (names[(size_t)which]);

    int frame = 0;
    for (auto _ : state)
    {
        const float* in = s.input.data() + 2 * frame;
        switch (which)
        {
        case Stage::crossover:
            s.crossover.splitBlock (in, run, s.bandsAt (frame));
            break;
        case Stage::bloom:
            s.bloom.stepBlock (in, run, 0.0f, nullptr); // Bloom off, as at the defaults
            break;
        case Stage::phases:
            s.voices.advancePhases (run, s.phases);
            break;
        case Stage::voices:
            s.voices.renderBlock (run, defaultControls.swirl, s.bandsAt (frame), s.phases, nullptr, s.wet[0], s.wet[1]);
            break;
        case Stage::output:
        {
            float* const io[2]{s.io0.data(), s.io1.data()};
            s.output.mixBlock (s.wet[0], s.wet[1], io, 0, run);
            break;
        }
        case Stage::front:
            ondrel::steadyFront (s.channel0.data() + frame, s.channel1.data() + frame, run, s.interleaved, s.bloom,
                                 0.0f, nullptr, s.voices, s.phases);
            break;
        case Stage::splitVoices:
            if (!s.voices.renderSplitBlock (s.crossover.eightLaneSections(), in, run, defaultControls.swirl,
                                            s.bandsAt (frame), s.phases, nullptr, s.wet[0], s.wet[1]))
            {
                s.crossover.splitBlock (in, run, s.bandsAt (frame));
                s.voices.renderBlock (run, defaultControls.swirl, s.bandsAt (frame), s.phases, nullptr, s.wet[0],
                                      s.wet[1]);
            }
            break;
        }
        benchmark::ClobberMemory();
        frame = (frame + run) % (sourceFrames - longestRun);
    }

    const auto frames = (double)state.iterations() * run;
    state.counters["ns_per_frame"] =
        benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (stage)
    ->ArgsProduct ({{(int)Stage::crossover, (int)Stage::bloom, (int)Stage::phases, (int)Stage::voices,
                     (int)Stage::output, (int)Stage::front, (int)Stage::splitVoices},
                    {longestRun, 64, 32}})
    ->ArgNames ({"crossover0_bloom1_phases2_voices3_output4_front5_both6", "run"})
    ->Unit (benchmark::kMicrosecond);
