// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the whole chorus for one stereo instance at 48 kHz in 512-sample blocks.
// Reports nanoseconds per stereo frame and the real-time factor (audio seconds per CPU
// second) for the settings musicians use most.
#include "BenchSetup.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace ondrel::bench;

void processStereo (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto song = playingSong(); // outlives the processor
    OndrelChorusProcessor p;
    configure (p, (Setting)state.range (0), &song);
    state.SetLabel (settingName ((Setting)state.range (0)));

    const auto source = makeSource();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;

    for (auto _ : state)
    {
        loadBlock (buffer, source, block++);
        p.processBlock (buffer, midi);
        song.moveTo (song.samplesPlayed() + blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto frames = (double)state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t)frames);
    state.counters["ns_per_frame"] =
        benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processStereo)
    ->Arg ((int)Setting::defaults)
    ->Arg ((int)Setting::lush)
    ->Arg ((int)Setting::bloom)
    ->Arg ((int)Setting::synced)
    ->ArgName ("defaults0_lush1_bloom2_synced3")
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
