// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one setting of the benchmark for a given number of seconds of audio and nothing
// else, so that an instruction counter can attribute the cost to processBlock alone:
//
//   valgrind --tool=callgrind --toggle-collect='OndrelChorusProcessor::processBlock(*'
//            ondrel_bench_count defaults 10
//
// collects only what runs inside processBlock; the collected instruction total divided
// by the frame count this program prints is the cost per stereo frame. A third argument
// sets the host's block size (512 unless given), to count what each block's frame costs
// at the short blocks of a low-latency host. ONDREL_SIMD_PATH
// (portable, sse2 or avx2) picks the instruction set; the line printed names the one
// that ran.
#include "BenchSetup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    using namespace ondrel::bench;

    Setting setting = Setting::defaults;
    if (argc > 1)
    {
        bool known = false;
        for (auto s : {Setting::defaults, Setting::lush, Setting::bloom, Setting::synced})
            if (std::strcmp (argv[1], settingName (s)) == 0)
            {
                setting = s;
                known = true;
            }
        if (!known)
        {
            std::fprintf (stderr, "usage: %s [defaults|lush|bloom|synced] [seconds] [block size]\n", argv[0]);
            return 2;
        }
    }
    const double seconds = argc > 2 ? std::atof (argv[2]) : 10.0;
    const int block = argc > 3 ? std::atoi (argv[3]) : blockSize;
    if (block < 1 || block > sourceBlocks * blockSize)
    {
        std::fprintf (stderr, "block size: 1 to %d\n", sourceBlocks * blockSize);
        return 2;
    }
    const int blocks = std::max (1, (int)(seconds * sampleRate / block));

    juce::ScopedJuceInitialiser_GUI juce;
    auto song = playingSong(); // outlives the processor
    OndrelChorusProcessor p;
    configure (p, setting, &song, block);
    const auto source = makeSource();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    float check = 0.0f;
    for (int index = 0; index < blocks; ++index)
    {
        loadBlock (buffer, source, index);
        p.processBlock (buffer, midi);
        song.moveTo (song.samplesPlayed() + block);
        check += buffer.getSample (0, block - 1);
    }

    std::printf ("setting %s blocks %d frames %lld checksum %g path %s\n", settingName (setting), blocks,
                 (long long)blocks * block, (double)check, ondrel::simdPathName (p.getVoices().simdPath()));
    return 0;
}
