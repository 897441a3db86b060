// SPDX-License-Identifier: GPL-3.0-or-later
// The open window as the benchmark and the tick counter see it: the editor on a processor
// at the defaults, ticked as its 40 Hz timer ticks it, and what each tick asks to have
// repainted painted by the framework's software renderer the way a Linux window does it
// (the dirty areas in device pixels, one context clipped to them, the window scaled by the
// display scale). Between ticks the processor may run 25 ms of noise, so the published
// phases, levels and Bloom values move as they do with audio running; without it the
// window is still, as in a host that has stopped processing.
#pragma once

#include "BenchSetup.h"

#include "corvel/UpdateCheck.h"
#include "editor/OndrelChorusEditor.h"
#include "ondrel/BuildInfo.h"

#include <cstdint>
#include <memory>

namespace ondrel::bench
{
/** The window's version tag would start the update check; held first and switched off, it
    stays a plain label and nothing goes to the network. */
inline void quietUpdateCheck (corvel::UpdateCheck& check)
{
    corvel::UpdateCheck::Product product;
    product.name = ondrel::build::productName;
    product.version = ondrel::build::version;
    product.maker = ondrel::build::companyName;
    product.enabled = false;
    check.begin (product);
}

/** One open window. Message thread (the program's main thread). */
class TickingWindow
{
public:
    /** `scale` is the display's (1, or 2 on a HiDPI screen), `size` the window's own as a
        user sets it (1 for 100 %). The window is painted whole once, as when it opens. */
    TickingWindow (float scale, float size) : displayScale (scale)
    {
        quietUpdateCheck (*updateCheck);
        configure (processor, Setting::defaults);
        editorHolder =
            std::make_unique<OndrelChorusEditor> (processor, false); // the size below, whatever the user last chose
        auto& editor = *editorHolder;
        editor.setSize (juce::roundToInt (OndrelChorusEditor::windowWidth * size),
                        juce::roundToInt (OndrelChorusEditor::windowHeight * size));
        editor.setVisible (true);
        dirty = new DirtyAreas();
        dirty->whole = editor.getLocalBounds();
        editor.setCachedComponentImage (dirty); // owned by the editor from here
        window = juce::Image (juce::Image::RGB, juce::roundToInt ((float)editor.getWidth() * scale),
                              juce::roundToInt ((float)editor.getHeight() * scale), true);
        paint (juce::RectangleList<int> (editor.getLocalBounds()));
    }

    ~TickingWindow() { editorHolder->setCachedComponentImage (nullptr); }

    /** The audio between two ticks: 25 ms of the noise through the processor. */
    void runAudio()
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samplesPerTick; ++i)
                buffer.setSample (ch, i, source.getSample (ch, (offset + i) % source.getNumSamples()));
        offset = (offset + samplesPerTick) % source.getNumSamples();
        processor.processBlock (buffer, midi);
    }

    /** One tick of the editor's timer; the areas it asks to repaint are collected afresh. */
    void tick()
    {
        dirty->areas.clear();
        editorHolder->timerCallback();
    }

    /** Paints the areas the last tick collected; the device pixels painted. */
    int64_t paintTick() { return paint (dirty->areas); }

    /** The areas the last tick asked to repaint, in window coordinates. */
    const juce::RectangleList<int>& dirtyAreas() const noexcept { return dirty->areas; }

private:
    /** Collects every area the window and its children ask to have repainted, in window
        coordinates, as a window's backing store would. */
    struct DirtyAreas : juce::CachedComponentImage
    {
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

    int64_t paint (const juce::RectangleList<int>& logical)
    {
        juce::RectangleList<int> device;
        for (const auto& r : logical)
            device.add (
                r.toFloat().transformedBy (juce::AffineTransform::scale (displayScale)).getSmallestIntegerContainer());
        juce::LowLevelGraphicsSoftwareRenderer context (window, {}, device);
        context.addTransform (juce::AffineTransform::scale (displayScale));
        juce::Graphics g (context);
        editorHolder->paintEntireComponent (g, true);

        int64_t pixels = 0;
        for (const auto& r : device)
            pixels += (int64_t)r.getWidth() * r.getHeight();
        return pixels;
    }

    static constexpr int samplesPerTick = (int)sampleRate / OndrelChorusEditor::tickHz;

    const float displayScale;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::SharedResourcePointer<corvel::UpdateCheck> updateCheck;
    OndrelChorusProcessor processor;
    const juce::AudioBuffer<float> source = makeSource();
    juce::AudioBuffer<float> buffer{2, samplesPerTick};
    juce::MidiBuffer midi;
    int offset = 0;
    std::unique_ptr<OndrelChorusEditor> editorHolder; // made once the processor is prepared
    DirtyAreas* dirty = nullptr;
    juce::Image window; // the window's backing image
};
} // namespace ondrel::bench
