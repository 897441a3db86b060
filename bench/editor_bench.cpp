// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of keeping the window open: what one 40 Hz tick of the editor repaints, painted the
// way a Linux window paints it (WindowSetup.h). With audio running, 25 ms of noise at the
// defaults runs between ticks (not counted); still, nothing runs, as in a host that has
// stopped processing, and the tick shows what repaints while nothing moves. Reports
// milliseconds per tick, device pixels and areas repainted per tick: at 100 % on displays
// scaled 1 and 2, and with the window made 200 % by its user on a display scaled 1.
//
// Cost of opening the window, with 0, 100 and 1000 presets of the user's own in the preset
// folder: at the defaults (a factory preset's values, so the user's folder is never read)
// and at a setting no preset holds (the whole folder is read to name the setting).
#include "WindowSetup.h"

#include "state/UserPresets.h"

#include <cstdlib>

#include <benchmark/benchmark.h>

namespace
{
using namespace ondrel::bench;

void runTicks (benchmark::State& state, bool withAudio)
{
    TickingWindow window ((float)state.range (0), (float)state.range (1) / 100.0f);

    int64_t pixels = 0, areas = 0;
    for (auto _ : state)
    {
        if (withAudio)
        {
            state.PauseTiming();
            window.runAudio();
            state.ResumeTiming();
        }
        window.tick();
        areas += window.dirtyAreas().getNumRectangles();
        pixels += window.paintTick();
    }

    state.counters["ms_per_tick"] = benchmark::Counter ((double)state.iterations() / 1000.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["px_per_tick"] = (double)pixels / (double)state.iterations();
    state.counters["areas_per_tick"] = (double)areas / (double)state.iterations();
}

void editorTick (benchmark::State& state) { runTicks (state, true); }

void editorTickStill (benchmark::State& state) { runTicks (state, false); }

void editorOpen (benchmark::State& state)
{
    const auto presetCount = (int)state.range (0);
    const bool ownSetting = state.range (1) != 0;
    juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<corvel::UpdateCheck> updateCheck;
    quietUpdateCheck (*updateCheck);

    // A preset folder of the bench's own.
    const auto home = juce::File::createTempFile ("ondrel-bench");
    home.createDirectory();
    setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    const ondrel::presets::UserPresetStore store (ondrel::presets::UserPresetStore::defaultFolder());
    for (int i = 0; i < presetCount; ++i)
        if (store.save ("Preset " + juce::String (i), {{"depth", 0.001f * (float)(i + 1)}}).failed())
            state.SkipWithError ("cannot write the bench's presets");

    OndrelChorusProcessor p;
    configure (p, ownSetting ? Setting::lush : Setting::defaults);
    for (auto _ : state)
    {
        OndrelChorusEditor editor (p, false);
        benchmark::DoNotOptimize (editor.getWidth());
    }
    home.deleteRecursively();
}
} // namespace

BENCHMARK (editorTick)
    ->Args ({1, 100})
    ->Args ({2, 100})
    ->Args ({1, 200})
    ->ArgNames ({"scale", "size"})
    ->Unit (benchmark::kMillisecond);

BENCHMARK (editorTickStill)
    ->Args ({1, 100})
    ->Args ({2, 100})
    ->Args ({1, 200})
    ->ArgNames ({"scale", "size"})
    ->Unit (benchmark::kMillisecond);

BENCHMARK (editorOpen)
    ->Args ({0, 0})
    ->Args ({1000, 0})
    ->Args ({0, 1})
    ->Args ({100, 1})
    ->Args ({1000, 1})
    ->ArgNames ({"presets", "own"})
    ->Unit (benchmark::kMillisecond);
