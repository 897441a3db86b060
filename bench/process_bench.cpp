// Cost of the whole chorus for one stereo instance at 48 kHz in 512-sample blocks.
// Reports nanoseconds per stereo frame and the real-time factor (audio seconds per CPU
// second) for the settings musicians use most.
#include "processor/OndrelChorusProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

enum class Setting
{
    defaults,
    lush,  // every band at full amount, lush 1
    bloom, // the lush setting with Bloom on
};

void set (OndrelChorusProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void configure (OndrelChorusProcessor& p, Setting setting)
{
    if (setting == Setting::defaults)
        return;
    for (auto* id : ParamIDs::amount)
        set (p, id, 1.0f);
    set (p, ParamIDs::lush, 1.0f);
    if (setting == Setting::bloom)
        set (p, ParamIDs::bloomOn, 1.0f);
}

void processStereo (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    OndrelChorusProcessor p;
    configure (p, (Setting) state.range (0));
    p.prepareToPlay (sampleRate, blockSize);

    // A second of noise, fed block by block; the copy into the host buffer costs well
    // under one percent of the processing.
    constexpr int sourceBlocks = (int) sampleRate / blockSize;
    juce::AudioBuffer<float> source (2, sourceBlocks * blockSize);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, block * blockSize, blockSize);
        block = (block + 1) % sourceBlocks;
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) frames);
    state.counters["ns_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processStereo)
    ->Arg ((int) Setting::defaults)
    ->Arg ((int) Setting::lush)
    ->Arg ((int) Setting::bloom)
    ->ArgName ("defaults0_lush1_bloom2")
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
