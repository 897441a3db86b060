// SPDX-License-Identifier: GPL-3.0-or-later
// ondrel-manual-data: measurements of the real processor for the user's manual's plots,
// printed as plain columns for scripts/manual-pictures.sh.
//
//   ondrel-manual-data bands   impulse response of each band alone at the default splits
//   ondrel-manual-data rates   each band's movement rate against spread, measured
//   ondrel-manual-data bloom   the four published Bloom levels on the demo arpeggio
#include "dsp/Voicings.h"
#include "ondrel/BuildInfo.h"
#include "processor/OndrelChorusProcessor.h"
#include "render/ParameterValues.h"
#include "render/TestSignal.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Settings = std::vector<ondrel::render::ParameterSetting>;

/** Reads `settings` as the render tool's command line reads them and sets each on the
    processor's parameter of that place in the table. */
void applyOrExit (OndrelChorusProcessor& processor, const Settings& settings)
{
    const ondrel::params::ParameterStore table;
    const auto parameters = ondrel::render::parametersOf (table);
    for (const auto& setting : settings)
    {
        int index = -1;
        float normalised = 0.0f;
        if (const auto result = ondrel::render::resolveSetting (parameters, setting, index, normalised);
            result.failed())
        {
            std::cerr << "ondrel-manual-data: " << result.getErrorMessage() << std::endl;
            std::exit (1);
        }
        processor.getParameters()[index]->setValueNotifyingHost (normalised);
    }
}

/** Runs `buffer` through the processor in host-sized blocks, calling `afterBlock` with the
    number of samples done after each. */
template <typename AfterBlock>
void run (OndrelChorusProcessor& processor, juce::AudioBuffer<float>& buffer, int block, AfterBlock afterBlock)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += block)
    {
        const int length = std::min (block, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (view, midi);
        afterBlock (start + length);
    }
}

// With depth, lush and width at 0 every voice of a band sits still at the same delay, so
// with one band's amount at 1 and the others at 0 the chorus is that band's crossover
// output, delayed. The dry impulse at sample 0 comes before the delay and is cut off.
void bands()
{
    constexpr int length = 16384;
    const auto delaySamples = (int)std::lround (0.014 * sampleRate);
    constexpr float wetGainAtFullMix = 0.75f;
    const char* amountIds[] = {"amtlow", "amtbody", "amtmids", "amtair"};

    std::vector<std::vector<float>> responses;
    for (int band = 0; band < ondrel::numBands; ++band)
    {
        OndrelChorusProcessor processor;
        Settings settings{{"mix", "1"}, {"depth", "0"}, {"lush", "0"}, {"width", "0"}, {"bloomon", "0"}};
        for (int other = 0; other < ondrel::numBands; ++other)
            settings.push_back ({amountIds[other], other == band ? "1" : "0"});
        applyOrExit (processor, settings);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, delaySamples + length);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        run (processor, buffer, blockSize, [] (int) {});

        std::vector<float> response (length);
        for (int i = 0; i < length; ++i)
            response[(size_t)i] = buffer.getSample (0, delaySamples + i) / wetGainAtFullMix;
        responses.push_back (std::move (response));
    }

    std::printf ("# sample_rate %g\n# LOW BODY MIDS AIR\n", sampleRate);
    for (int i = 0; i < length; ++i)
        std::printf ("%.9g %.9g %.9g %.9g\n", responses[0][(size_t)i], responses[1][(size_t)i], responses[2][(size_t)i],
                     responses[3][(size_t)i]);
}

// The published band phases, followed block by block and unwrapped, give each band's rate.
// Swirl at 0 so the phases are the movement itself.
void rates()
{
    constexpr double seconds = 4.0;
    std::printf ("# spread LOW BODY MIDS AIR (Hz), rate at its default\n");
    for (int step = 0; step <= 20; ++step)
    {
        const double spread = step / 20.0;
        OndrelChorusProcessor processor;
        applyOrExit (processor, {{"swirl", "0"}, {"spread", juce::String (spread)}});
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, (int)(seconds * sampleRate));
        buffer.clear();
        std::array<double, ondrel::numBands> cycles{}, last{};
        run (processor, buffer, blockSize,
             [&] (int)
             {
                 for (size_t b = 0; b < cycles.size(); ++b)
                 {
                     const double phase = processor.bandPhase[b].load();
                     auto advance = phase - last[b];
                     advance -= std::floor (advance); // blocks are far shorter than a cycle
                     cycles[b] += advance;
                     last[b] = phase;
                 }
             });
        std::printf ("%.2f", spread);
        for (auto c : cycles)
            std::printf (" %.5f", c / seconds);
        std::printf ("\n");
    }
}

// Bloom at full strength, so the published levels are the four envelopes themselves.
void bloom()
{
    constexpr double seconds = 8.0;
    constexpr int block = 128;
    OndrelChorusProcessor processor;
    applyOrExit (processor, {{"bloomon", "1"}, {"bloom", "1"}});
    processor.prepareToPlay (sampleRate, block);

    const auto dry = ondrel::render::pluckedArpeggio (seconds, sampleRate);
    juce::AudioBuffer<float> buffer (2, dry.getNumSamples());
    buffer.copyFrom (0, 0, dry, 0, 0, dry.getNumSamples());
    buffer.copyFrom (1, 0, dry, 0, 0, dry.getNumSamples());

    std::printf ("# time_s input_peak LOW BODY MIDS AIR\n");
    int blockStart = 0;
    run (processor, buffer, block,
         [&] (int done)
         {
             std::printf ("%.5f %.5f", done / sampleRate, dry.getMagnitude (0, blockStart, done - blockStart));
             for (auto& level : processor.bloomLevel)
                 std::printf (" %.5f", level.load());
             std::printf ("\n");
             blockStart = done;
         });
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::String mode = argc > 1 ? argv[1] : "";
    if (mode == "bands")
        bands();
    else if (mode == "rates")
        rates();
    else if (mode == "bloom")
        bloom();
    else
    {
        std::cerr << "usage: ondrel-manual-data bands|rates|bloom" << std::endl;
        return 2;
    }
    return 0;
}
