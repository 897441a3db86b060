// SPDX-License-Identifier: GPL-3.0-or-later
// The Standalone program: the plug-in in a window of its own (plugin/StandaloneWindow.h),
// sound through ALSA or JACK, and a one-line message instead of a crash without a display.
#include "plugin/StandaloneWindow.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#if !JUCE_WINDOWS
#include <dlfcn.h>
#endif

namespace ondrel::standalone
{
namespace
{
    class Application : public juce::JUCEApplication
    {
    public:
        Application() { properties.setStorageParameters (settingsOptions (getApplicationName())); }

        const juce::String getApplicationName() override { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            window = createMainWindow (getApplicationName(), properties.getUserSettings());
            window->setVisible (true);
        }

        void shutdown() override
        {
            // Also on Ctrl+C in a terminal, which quits without asking the window to close.
            if (window != nullptr)
                savePluginState (*window);
            window = nullptr;
            properties.saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (window != nullptr)
                savePluginState (*window);
            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
                juce::Timer::callAfterDelay (100,
                                             []
                                             {
                                                 if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                     app->systemRequestedQuit();
                                             });
            else
                quit();
        }

    private:
        juce::ApplicationProperties properties;
        std::unique_ptr<juce::DocumentWindow> window;
    };

#if !JUCE_WINDOWS
    // The framework draws through X11, which it loads when it starts; without a display it
    // has nothing to draw on and crashes. The same library answers first, so the program
    // can say why it cannot run. Empty when a display answers.
    std::string missingDisplay()
    {
        const char* name = std::getenv ("DISPLAY");
        if (name == nullptr || *name == '\0')
            return "DISPLAY is not set";

        void* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return "the X11 library (libX11.so.6) is not installed";
        using OpenDisplay = void* (*)(const char*);
        using CloseDisplay = int (*) (void*);
        const auto open = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
        const auto close = reinterpret_cast<CloseDisplay> (::dlsym (x11, "XCloseDisplay"));
        if (open == nullptr || close == nullptr)
            return "the X11 library (libX11.so.6) is not usable";
        void* display = open (name);
        if (display == nullptr)
            return std::string ("the display '") + name + "' does not answer";
        close (display);
        return {}; // the library stays loaded: the framework opens it again
    }
#endif
} // namespace
} // namespace ondrel::standalone

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new ondrel::standalone::Application(); }

#if JUCE_WINDOWS
// A Windows program with a window starts here; there is always a display, and the
// framework reads the command line itself.
int __stdcall WinMain (struct HINSTANCE__*, struct HINSTANCE__*, char*, int)
{
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main();
}
#else
int main (int argc, char* argv[])
{
    // Whatever the arguments: the program is its window.
    if (const auto missing = ondrel::standalone::missingDisplay(); !missing.empty())
    {
        std::fprintf (stderr, "%s needs a graphical display (X11) and has none: %s\n", JucePlugin_Name,
                      missing.c_str());
        return 1;
    }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
#endif
