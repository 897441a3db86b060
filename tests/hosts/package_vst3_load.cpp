// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a VST3 bundle through the framework's VST3 hosting, as a host does, and runs a
// block of sound through it. The package test points it at the bundle unpacked from the
// Debian package.
//
//   package_vst3_load <bundle> <expected version>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

// Works as a chain of checks, each needing the one before: scan the bundle, match its identity,
// create an instance, process one block, measure the result. The exit status is 2 for wrong
// arguments, 1 for the first check that fails, with its reason on stderr, and 0 when all pass.
int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: package_vst3_load <bundle> <expected version>" << std::endl;
        return 2;
    }
    // Declared first so that it is destroyed last, after the plug-in instance and the format.
    juce::ScopedJuceInitialiser_GUI framework;
    const auto fail = [] (const juce::String& message)
    {
        std::cerr << "package_vst3_load: " << message << std::endl;
        return 1;
    };

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, argv[1]);
    // An empty result fails here too, so found[0] below is valid.
    if (found.size() != 1)
        return fail ("expected one plug-in in " + juce::String (argv[1]) + ", found " + juce::String (found.size()));
    if (found[0]->name != "Ondrel Chorus" || found[0]->version != argv[2])
        return fail ("found " + found[0]->name + " " + found[0]->version);

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail ("could not create an instance: " + error);

    plugin->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    // 512 samples at 48 kHz hold about 4.7 cycles of 440 Hz, so the input reaches its 0.5 peak.
    for (int i = 0; i < blockSize; ++i)
        for (int ch = 0; ch < 2; ++ch)
            block.setSample (ch, i,
                             0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float)i / 48000.0f));
    juce::MidiBuffer midi;
    // Processes in place: the block now holds the output instead of the sine.
    plugin->processBlock (block, midi);
    plugin->releaseResources();

    const auto level = block.getMagnitude (0, blockSize);
    // NaN compares false with 0.1 and infinity exceeds it, hence the separate finite test. The
    // magnitude spans both channels, so one sounding channel is enough.
    if (!std::isfinite (level) || level < 0.1f)
        return fail ("the plug-in passed no sound (peak " + juce::String (level) + ")");
    std::cout << "VST3: loaded " << found[0]->name << " " << found[0]->version << " by " << found[0]->manufacturerName
              << ", " << plugin->getParameters().size() << " parameters" << std::endl;
    return 0;
}
