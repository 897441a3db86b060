// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Loads the plug-in this build made, the way a host does, through the framework's VST3 and
// LV2 hosting. The test program defines ONDREL_VST3_BUNDLE, ONDREL_LV2_BUNDLE and
// ONDREL_LV2_URI; a build that hosts VST3 alone (Windows has no LV2) only the first.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ondrel::test
{
#if JUCE_PLUGINHOST_LV2
/** A temporary HOME whose .lv2 folder holds the built bundle: the framework's LV2 host
    looks only in the standard folders. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (auto* home = std::getenv ("HOME"))
            previous = home;
        const auto bundle = juce::File (ONDREL_LV2_BUNDLE);
        auto lv2 = folder.getFile().getChildFile (".lv2");
        lv2.createDirectory();
        bundle.createSymbolicLink (lv2.getChildFile (bundle.getFileName()), true);
        setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.getFile().deleteRecursively();
    }

private:
    juce::TemporaryFile folder{juce::String(), juce::TemporaryFile::useHiddenFile};
    juce::String previous;
};
#endif

/** The built plug-in in one format ("VST3" or "LV2"); keeps the format object, and the
    temporary HOME it reads, alive as long as itself. Message thread. */
class BuiltPluginHost
{
public:
    explicit BuiltPluginHost (const juce::String& formatName)
    {
        if (formatName == "VST3")
        {
            format = std::make_unique<juce::VST3PluginFormat>();
            identifier = ONDREL_VST3_BUNDLE;
        }
#if JUCE_PLUGINHOST_LV2
        else
        {
            format = std::make_unique<juce::LV2PluginFormat>();
            identifier = ONDREL_LV2_URI;
        }
#endif
    }

    /** A new instance, or null with a test failure. `description`, when given, receives
        what the host's scan found. */
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize,
                                                     juce::PluginDescription* description = nullptr)
    {
        if (format == nullptr)
        {
            ADD_FAILURE() << "this build hosts no such format";
            return nullptr;
        }
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, identifier);
        if (found.size() != 1)
        {
            ADD_FAILURE() << "expected one plug-in at " << identifier << ", found " << found.size();
            return nullptr;
        }
        if (description != nullptr)
            *description = *found[0];

        juce::String error;
        auto instance = format->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

private:
#if JUCE_PLUGINHOST_LV2
    TemporaryHome home; // before the format: the LV2 host reads HOME when it is created
#endif
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::String identifier;
};
} // namespace ondrel::test
