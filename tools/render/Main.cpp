// SPDX-License-Identifier: GPL-3.0-or-later
// ondrel-render: audio files through the plug-in's engine, from the command line.
#include "render/Run.h"
#if ONDREL_RENDER_EDITOR_PICTURE
#include "render/EditorPicture.h"
#endif

#include <juce_events/juce_events.h>

#include <cstdio>
#include <iostream>
#include <limits>

#if JUCE_WINDOWS
#include <io.h>
#else
#include <unistd.h>
#endif

namespace
{
bool errorsGoToTerminal()
{
#if JUCE_WINDOWS
    return ::_isatty (::_fileno (stderr)) != 0;
#else
    return ::isatty (STDERR_FILENO) != 0;
#endif
}

int run (const juce::StringArray& args)
{
    ondrel::render::Options options;
    if (const auto result = ondrel::render::parseCommandLine (args, options); result.failed())
    {
        std::cerr << "ondrel-render: " << result.getErrorMessage() << std::endl;
        return ondrel::render::exitUsage;
    }
    // The program offers the window's picture; the audio path itself needs no window (built
    // without the picture, the program renders alike and refuses --editor-png).
    ondrel::render::EditorPictureWriter drawEditor;
#if ONDREL_RENDER_EDITOR_PICTURE
    drawEditor = [] (ondrel::params::ParameterStore& store, ondrel::state::StoreState& saved,
                     const ondrel::render::Options& o, const juce::File& destination)
    { return ondrel::render::writeEditorPng (store, saved, o, destination); };
#endif
    return ondrel::render::execute (options, std::cout, std::cerr, errorsGoToTerminal(), drawEditor);
}
} // namespace

#if JUCE_WINDOWS
// Windows hands a program its arguments as UTF-16 through wmain (main's are in the ANSI
// code page, which cannot spell every file name).
int wmain (int argc, wchar_t* argv[])
{
    // The processor expects what a host provides: an initialised framework and a
    // message thread (this one).
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String (argv[i]));
    return run (args);
}
#else
int main (int argc, char* argv[])
{
    // The processor expects what a host provides: an initialised framework and a
    // message thread (this one).
    juce::ScopedJuceInitialiser_GUI framework;

    // Arguments are UTF-8 (file names with accents, preset names in any script).
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        if (!juce::CharPointer_UTF8::isValidString (argv[i], std::numeric_limits<int>::max()))
        {
            std::cerr << "ondrel-render: argument " << i << " is not UTF-8 text" << std::endl;
            return ondrel::render::exitUsage;
        }
        args.add (juce::String::fromUTF8 (argv[i]));
    }
    return run (args);
}
#endif
