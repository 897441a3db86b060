// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the whole chorus for one stereo instance at 48 kHz in 512-sample blocks.
// Reports nanoseconds per stereo frame and the real-time factor (audio seconds per CPU
// second) for the settings musicians use most; and at the defaults in the 64- and
// 32-sample blocks of a low-latency host, where each block's own work weighs more.
#include "BenchSetup.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace ondrel::bench;

void runBlocks (benchmark::State& state, Setting setting, int block)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto song = playingSong(); // outlives the processor
    OndrelChorusProcessor p;
    configure (p, setting, &song, block);
    state.SetLabel (settingName (setting));

    const auto source = makeSource();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int index = 0;

    for (auto _ : state)
    {
        loadBlock (buffer, source, index++);
        p.processBlock (buffer, midi);
        song.moveTo (song.samplesPlayed() + block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto frames = (double)state.iterations() * block;
    state.SetItemsProcessed ((int64_t)frames);
    state.counters["ns_per_frame"] =
        benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}

void processStereo (benchmark::State& state) { runBlocks (state, (Setting)state.range (0), blockSize); }

void processShortBlocks (benchmark::State& state) { runBlocks (state, Setting::defaults, (int)state.range (0)); }
} // namespace

BENCHMARK (processStereo)
    ->Arg ((int)Setting::defaults)
    ->Arg ((int)Setting::lush)
    ->Arg ((int)Setting::bloom)
    ->Arg ((int)Setting::synced)
    ->ArgName ("defaults0_lush1_bloom2_synced3")
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (processShortBlocks)->Arg (64)->Arg (32)->ArgName ("block")->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
