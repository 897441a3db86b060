// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the built plug-ins the way hosts do, through the framework's VST3 and LV2
// hosting, and checks what a host sees: name, parameters, audio, saved state and the editor.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "support/BuiltPlugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// The framework's own message pump step (its plug-in wrappers declare it the same way); modal
// loops are switched off in this build, so the editor tests drive the message loop with it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
class HostedPlugin : public ::testing::TestWithParam<const char*>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load() { return host.load (48000.0, 512, &description); }

    // The framework's LV2 host makes a new instance of the plug-in when it prepares, and
    // hands it the old one's control port values: a parameter set since the last block has
    // not reached its port yet and would be lost. So the plug-in is prepared first, then
    // the parameters are set.
    static void prepare (juce::AudioPluginInstance& plugin) { plugin.prepareToPlay (48000.0, 64); }

    // LV2 exchanges parameter changes with the plug-in during a run: hosts save and
    // compare values only after one. The plug-in is prepared.
    static void runOneBlock (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> block (
            std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 64);
        block.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (block, midi);
        plugin.releaseResources();
    }

    static std::map<juce::String, juce::AudioProcessorParameter*> byName (juce::AudioPluginInstance& plugin)
    {
        std::map<juce::String, juce::AudioProcessorParameter*> result;
        for (auto* param : plugin.getParameters())
            result[param->getName (100)] = param;
        return result;
    }

    ondrel::test::BuiltPluginHost host{GetParam()};
    juce::PluginDescription description;
};

TEST_P (HostedPlugin, DescribesItselfAndItsParameters)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (description.name, "Ondrel Chorus");
    EXPECT_EQ (description.manufacturerName, "Quorrel Audio");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getName(), "Ondrel Chorus");

    struct Expected
    {
        const char* name;
        const char* defaultText; // as our own text functions give it
        float defaultValue;      // in the parameter's own units
    };
    const Expected expected[] = {
        {"Rate", "0.50 Hz", 0.5f},
        {"Depth", "50%", 0.5f},
        {"Spread", "40%", 0.4f},
        {"Swirl", "50%", 0.5f},
        {"Lush", "60%", 0.6f},
        {"Width", "80%", 0.8f},
        {"Mix", "50%", 0.5f},
        {"Output", "0.0 dB", 0.0f},
        {"Bloom", "50%", 0.5f},
        {"Bloom On", "Off", 0.0f},
        {"Split Low/Body", "200 Hz", 200.0f},
        {"Split Body/Mids", "1 kHz", 1000.0f},
        {"Split Mids/Air", "4 kHz", 4000.0f},
        {"Low Amount", "0%", 0.0f},
        {"Body Amount", "75%", 0.75f},
        {"Mids Amount", "100%", 1.0f},
        {"Air Amount", "80%", 0.8f},
        {"Sync", "Off", 0.0f},
        {"Sync Note", "1 bar", 3.0f},
    };

    // Hosts may add a bypass parameter of their own, and the VST3 its program-change
    // parameter for the factory presets; the LV2 host also lists parameters in its own
    // order and shows plain values, since LV2 carries no value texts (only the labels of
    // a list's scale points).
    const auto params = byName (*plugin);
    const bool vst3 = juce::String (GetParam()) == "VST3";
    EXPECT_EQ (params.size(), vst3 ? 21u : 20u);
    EXPECT_EQ (params.count ("Bypass"), 1u);
    EXPECT_EQ (params.count ("Program"), vst3 ? 1u : 0u);
    for (const auto& e : expected)
    {
        ASSERT_EQ (params.count (e.name), 1u) << e.name;
        auto* param = params.at (e.name);
        const auto text = param->getText (param->getDefaultValue(), 100);
        // The LV2 lists its note names as scale points, which the framework's host shows.
        if (juce::String (GetParam()) == "VST3" || juce::String (e.name) == "Sync Note")
            EXPECT_EQ (text, e.defaultText) << e.name;
        else
            EXPECT_NEAR (text.getFloatValue(), e.defaultValue, 1e-3f) << e.name << ": " << text;
    }
}

/** Two seconds of 440 Hz on the left and 660 Hz on the right, through `plugin` in
    512-sample blocks; returns the input and what came back. */
std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> renderTwoTones (juce::AudioPluginInstance& plugin)
{
    constexpr int blocks = 40, blockSize = 512;
    const int channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> input (channels, blocks * blockSize);
    input.clear();
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i,
                             0.25f * std::sin (juce::MathConstants<float>::twoPi * (ch == 0 ? 440.0f : 660.0f) *
                                               (float)i / 48000.0f));
    auto output = input;
    plugin.prepareToPlay (48000.0, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), channels, start, blockSize);
        plugin.processBlock (block, midi);
    }
    plugin.releaseResources();
    return {input, output};
}

TEST_P (HostedPlugin, PassesAudioAndChoruses)
{
    // Mixed out, the plug-in gives both channels back bit for bit: a swapped, inverted,
    // quieter or silent channel shows at once. The LV2 host starts a fresh instance at the
    // defaults when it prepares and then sets the mix, which glides there over 50 ms;
    // the first 4096 samples allow for that.
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        plugin->enableAllBuses();
        prepare (*plugin);
        byName (*plugin).at ("Mix")->setValueNotifyingHost (0.0f);
        runOneBlock (*plugin);
        const auto [input, output] = renderTwoTones (*plugin);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 4096; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
    }

    // At the default mix both channels carry the chorus: on each the difference from the
    // dry input holds more than 1 % of the input's energy and less than all of it.
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->enableAllBuses();
    const auto [input, output] = renderTwoTones (*plugin);
    for (int ch = 0; ch < 2; ++ch)
    {
        double inEnergy = 0.0, diffEnergy = 0.0;
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (output.getSample (ch, i)));
            const double d = output.getSample (ch, i) - input.getSample (ch, i);
            inEnergy += input.getSample (ch, i) * input.getSample (ch, i);
            diffEnergy += d * d;
        }
        EXPECT_GT (diffEnergy, 1e-2 * inEnergy) << "channel " << ch;
        EXPECT_LT (diffEnergy, inEnergy) << "channel " << ch;
    }
}

TEST_P (HostedPlugin, StateRestoresInAFreshInstance)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    const std::pair<const char*, float> changed[] = {
        {"Rate", 0.3f}, {"Output", 0.9f}, {"Bloom On", 1.0f}, {"Split Body/Mids", 0.2f}, {"Low Amount", 0.65f},
    };
    auto firstParams = byName (*first);
    prepare (*first);
    for (const auto& [name, value] : changed)
        firstParams.at (name)->setValueNotifyingHost (value);
    runOneBlock (*first);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    const auto secondParams = byName (*second);
    EXPECT_NE (secondParams.at ("Rate")->getValue(), firstParams.at ("Rate")->getValue());
    prepare (*second);
    second->setStateInformation (state.getData(), (int)state.getSize());
    runOneBlock (*second);
    for (const auto& [name, param] : firstParams)
        EXPECT_NEAR (secondParams.at (name)->getValue(), param->getValue(), 1e-6f) << name;
}

//==============================================================================
// The editor in a real host window. Embedding a plug-in's window needs an X display: ctest runs
// these under xvfb-run.

constexpr int editorWidth = 996;
constexpr int editorHeight = 570;

/** The update check of the plug-in's editor looks at a dead local address and keeps its settings
    in the temporary HOME, so opening the editor never reaches the network or the user's files. */
class QuietUpdateCheck
{
public:
    QuietUpdateCheck()
    {
        for (const char* name : {"XDG_CONFIG_HOME", "CORVEL_UPDATE_URL"})
        {
            const char* value = std::getenv (name);
            saved.emplace_back (name, value != nullptr ? std::optional<std::string> (value) : std::nullopt);
        }
        const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("CORVEL_UPDATE_URL", "http://127.0.0.1:9/", 1);
    }

    ~QuietUpdateCheck()
    {
        for (const auto& [name, value] : saved)
        {
            if (value.has_value())
                setenv (name.c_str(), value->c_str(), 1);
            else
                unsetenv (name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

/** The window a host shows a plug-in's editor in. */
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow ("Ondrel Chorus", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setContentNonOwned (&editor, true);
        setVisible (true);
    }

    void closeButtonPressed() override {}
};

/** Hosts carry on through X protocol errors (the framework's own apps do, with a handler that
    only logs); without one, Xlib ends the process. A virtual display with no window manager
    answers some window-manager queries with errors, so the test installs what a host has. */
void quietXErrors()
{
    // Xlib's own types stay out of this file (its macros clash with the test framework's names);
    // the handler's arguments are two pointers. The library stays loaded for the whole run.
    using ErrorHandler = int (*) (void* display, void* event);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY);
    ASSERT_NE (xlib, nullptr);
    auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler"));
    ASSERT_NE (setErrorHandler, nullptr);
    setErrorHandler ([] (void*, void*) { return 0; });
}

/** Lets the host and the plug-in handle what is waiting: embedding, timers, repaints. */
void pumpMessages (int rounds)
{
    for (int i = 0; i < rounds; ++i)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

/** The component that embeds the plug-in's own window, if the host made one. */
juce::XEmbedComponent* embeddedView (juce::Component& c)
{
    if (auto* embed = dynamic_cast<juce::XEmbedComponent*> (&c))
        return embed;
    for (auto* child : c.getChildren())
        if (auto* found = embeddedView (*child))
            return found;
    return nullptr;
}

TEST_P (HostedPlugin, EditorOpensAgainAndAgainAndTakesTheSizeTheHostGivesIt)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "embedding the plug-in's window needs an X display (ctest runs this under xvfb-run)";

    quietXErrors();
    QuietUpdateCheck quiet;
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);

    constexpr int openings = 3;
    for (int round = 0; round < openings; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (plugin->getActiveEditor(), editor.get());

        {
            HostWindow window (*editor);
            pumpMessages (20);

            // A fresh user's window opens at 100 %.
            EXPECT_EQ (editor->getWidth(), editorWidth);
            EXPECT_EQ (editor->getHeight(), editorHeight);

            // The host resizes the window: the VST3 view says it can, takes the new size at the
            // window's proportions and keeps it.
            auto* view = embeddedView (*editor);
            ASSERT_NE (view, nullptr);
            if (juce::String (GetParam()) == "VST3")
            {
                const juce::Rectangle<int> larger (juce::roundToInt (editorWidth * 1.5f),
                                                   juce::roundToInt (editorHeight * 1.5f));
                editor->setSize (larger.getWidth(), larger.getHeight());
                pumpMessages (10);
                EXPECT_EQ (view->getBounds().withZeroOrigin(), larger);
                // A size of other proportions, or beyond 200 %, is brought back to the window's.
                editor->setSize (3000, 1300);
                pumpMessages (10);
                const auto kept = view->getBounds();
                EXPECT_LE (kept.getWidth(), 2 * editorWidth);
                EXPECT_NEAR ((double)kept.getWidth() / kept.getHeight(), (double)editorWidth / editorHeight, 0.003);
                editor->setSize (editorWidth, editorHeight);
                pumpMessages (10);
                EXPECT_EQ (view->getBounds().withZeroOrigin(), juce::Rectangle<int> (editorWidth, editorHeight));
            }

            // Audio keeps running with the window open.
            juce::AudioBuffer<float> block (
                std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 512);
            block.clear();
            juce::MidiBuffer midi;
            plugin->processBlock (block, midi);
        }

        // Closing: the window goes, then the editor, as hosts do.
        editor.reset();
        pumpMessages (5);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

    plugin->releaseResources();
}

TEST_P (HostedPlugin, EditorScalesWithTheHostsScaleFactor)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "embedding the plug-in's window needs an X display (ctest runs this under xvfb-run)";

    quietXErrors();
    QuietUpdateCheck quiet;
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);

    for (const auto scale : {1.5f, 2.0f})
    {
        SCOPED_TRACE (scale);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        {
            HostWindow window (*editor);
            pumpMessages (20);

            // Through the format's own channel: VST3's content scale, LV2's ui:scaleFactor.
            editor->setScaleFactor (scale);
            pumpMessages (30);

            const juce::Rectangle<int> scaled (juce::roundToInt (editorWidth * scale),
                                               juce::roundToInt (editorHeight * scale));
            auto* view = embeddedView (*editor);
            ASSERT_NE (view, nullptr);
            EXPECT_EQ (view->getBounds().withZeroOrigin(), scaled);
            EXPECT_EQ (editor->getBounds().withZeroOrigin(), scaled);
        }
        editor.reset();
        pumpMessages (5);
    }

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3", "LV2"));
} // namespace
