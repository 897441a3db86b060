// SPDX-License-Identifier: GPL-3.0-or-later
// Runs ticks of the open window (WindowSetup.h) and nothing else, so that an instruction
// counter can attribute the cost of a tick to the editor's timer and the painting alone:
//
//   valgrind --tool=callgrind --toggle-collect='countedTick(*' ondrel_bench_ticks 1 100 400
//
// collects only the ticks (the audio between them and the window's first paint are left
// out); the collected total divided by the tick count this program prints is the cost of
// one tick, and the inclusive costs under countedTick show each element's share.
// Arguments: display scale (1 or 2), window size in percent, ticks, and "still" to run no
// audio between the ticks.
#include "WindowSetup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
/** One tick and its painting; kept out of line so that the counter can find it by name. */
__attribute__ ((noinline)) int64_t countedTick (ondrel::bench::TickingWindow& window)
{
    window.tick();
    return window.paintTick();
}
} // namespace

int main (int argc, char** argv)
{
    const float scale = argc > 1 ? (float)std::atof (argv[1]) : 1.0f;
    const float size = argc > 2 ? (float)std::atof (argv[2]) / 100.0f : 1.0f;
    const int ticks = argc > 3 ? std::atoi (argv[3]) : 400;
    const bool still = argc > 4 && std::strcmp (argv[4], "still") == 0;
    if (!(scale >= 0.5f && scale <= 4.0f) || !(size >= 0.75f && size <= 2.0f) || ticks < 1)
    {
        std::fprintf (stderr, "usage: %s [scale 0.5-4] [size 75-200] [ticks] [still]\n", argv[0]);
        return 2;
    }

    ondrel::bench::TickingWindow window (scale, size);
    int64_t pixels = 0, areas = 0;
    for (int i = 0; i < ticks; ++i)
    {
        if (!still)
            window.runAudio();
        pixels += countedTick (window);
        areas += window.dirtyAreas().getNumRectangles();
    }
    std::printf ("scale %g size %g%% ticks %d %s areas/tick %.2f px/tick %.0f\n", (double)scale, (double)size * 100.0,
                 ticks, still ? "still" : "moving", (double)areas / ticks, (double)pixels / ticks);
    return 0;
}
