// SPDX-License-Identifier: GPL-3.0-or-later
// ondrel-render: audio files through the plug-in's processor, from the command line.
#include "render/Render.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    // The processor expects what a host provides: an initialised framework and a
    // message thread (this one).
    juce::ScopedJuceInitialiser_GUI framework;

    ondrel::render::Options options;
    if (const auto result = ondrel::render::parseCommandLine (juce::StringArray (argv + 1, argc - 1), options);
        result.failed())
    {
        std::cerr << "ondrel-render: " << result.getErrorMessage() << std::endl;
        return ondrel::render::exitUsage;
    }
    return ondrel::render::execute (options, std::cout, std::cerr, ::isatty (STDERR_FILENO) != 0);
}
