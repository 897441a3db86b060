// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of keeping the window open: what one 40 Hz tick of the editor repaints, painted by
// the framework's software renderer the way a Linux window does it (the dirty areas in
// device pixels, one context clipped to them, the window scaled by the display scale).
// Between ticks the processor runs 25 ms of noise at the defaults, so the published phases,
// levels and Bloom values move as they do with audio running; that time is not counted.
// Reports milliseconds per tick and device pixels repainted per tick: at 100 % on displays
// scaled 1 and 2, and with the window made 200 % by its user on a display scaled 1.
//
// Cost of opening the window, with 0, 100 and 1000 presets of the user's own in the preset
// folder: at the defaults (a factory preset's values, so the user's folder is never read)
// and at a setting no preset holds (the whole folder is read to name the setting).
#include "BenchSetup.h"
#include "processor/OndrelChorusProcessor.h"

#include "corvel/UpdateCheck.h"
#include "editor/OndrelChorusEditor.h"
#include "ondrel/BuildInfo.h"
#include "state/UserPresets.h"

#include <cstdlib>

#include <benchmark/benchmark.h>

/** Sets a parameter of the framework adapter in its own units, for configure. */
void set (OndrelChorusProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

namespace
{
using namespace ondrel::bench;

/** Collects every area the window and its children ask to have repainted, in window
    coordinates, as a window's backing store would. */
class DirtyAreas : public juce::CachedComponentImage
{
public:
    juce::RectangleList<int> areas;
    juce::Rectangle<int> whole;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (whole);
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}
};

/** The window's version tag would start the update check; held first and switched off, it
    stays a plain label and nothing goes to the network. */
void quietUpdateCheck (corvel::UpdateCheck& check)
{
    corvel::UpdateCheck::Product product;
    product.name = ondrel::build::productName;
    product.version = ondrel::build::version;
    product.maker = ondrel::build::companyName;
    product.enabled = false;
    check.begin (product);
}

void editorTick (benchmark::State& state)
{
    const auto scale = (float)state.range (0);
    const auto size = (float)state.range (1) / 100.0f; // the window's own size, as a user sets it
    juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<corvel::UpdateCheck> updateCheck;
    quietUpdateCheck (*updateCheck);

    OndrelChorusProcessor p;
    configure (p, Setting::defaults);
    const auto source = makeSource();
    constexpr int samplesPerTick = (int)sampleRate / OndrelChorusEditor::tickHz;
    juce::AudioBuffer<float> buffer (2, samplesPerTick);
    juce::MidiBuffer midi;
    int offset = 0;
    const auto runAudio = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samplesPerTick; ++i)
                buffer.setSample (ch, i, source.getSample (ch, (offset + i) % source.getNumSamples()));
        offset = (offset + samplesPerTick) % source.getNumSamples();
        p.processBlock (buffer, midi);
    };

    OndrelChorusEditor editor (p, false); // the size below, whatever the user last chose
    editor.setSize (juce::roundToInt (OndrelChorusEditor::windowWidth * size),
                    juce::roundToInt (OndrelChorusEditor::windowHeight * size));
    editor.setVisible (true);
    auto* dirty = new DirtyAreas();
    dirty->whole = editor.getLocalBounds();
    editor.setCachedComponentImage (dirty); // owned by the editor from here

    // The window's backing image, painted whole once as when it opens.
    juce::Image window (juce::Image::RGB, juce::roundToInt ((float)editor.getWidth() * scale),
                        juce::roundToInt ((float)editor.getHeight() * scale), true);
    const auto paintAreas = [&] (const juce::RectangleList<int>& logical)
    {
        juce::RectangleList<int> device;
        for (const auto& r : logical)
            device.add (r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());
        juce::LowLevelGraphicsSoftwareRenderer context (window, {}, device);
        context.addTransform (juce::AffineTransform::scale (scale));
        juce::Graphics g (context);
        editor.paintEntireComponent (g, true);

        int64_t pixels = 0;
        for (const auto& r : device)
            pixels += (int64_t)r.getWidth() * r.getHeight();
        return pixels;
    };
    paintAreas (juce::RectangleList<int> (editor.getLocalBounds()));

    int64_t pixels = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        runAudio();
        dirty->areas.clear();
        state.ResumeTiming();

        editor.timerCallback();
        pixels += paintAreas (dirty->areas);
    }

    editor.setCachedComponentImage (nullptr);
    state.counters["ms_per_tick"] = benchmark::Counter ((double)state.iterations() / 1000.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["px_per_tick"] = (double)pixels / (double)state.iterations();
}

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

BENCHMARK (editorOpen)
    ->Args ({0, 0})
    ->Args ({1000, 0})
    ->Args ({0, 1})
    ->Args ({100, 1})
    ->Args ({1000, 1})
    ->ArgNames ({"presets", "own"})
    ->Unit (benchmark::kMillisecond);
