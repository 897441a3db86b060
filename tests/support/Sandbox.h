// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/Environment.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a test sets up around itself: a folder of its own and environment variables that
// are put back afterwards.
namespace ondrel::test
{
/** A new, empty folder in the temporary directory. Its name is random, not the first free
    one: ctest runs every case in a process of its own, in parallel, and two processes that
    look for the first free name at once find the same one. */
inline juce::File makeFreshFolder (const juce::String& prefix)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // A random name is taken only by chance; a temporary directory that takes none (full,
    // read-only) gives a folder that is not there, and the test fails on its first write
    // instead of hanging here.
    constexpr int tries = 8;
    juce::File folder;
    for (int i = 0; i < tries; ++i)
    {
        folder = temp.getChildFile (prefix + "-" + juce::Uuid().toString());
        if (!folder.exists() && folder.createDirectory().wasOk())
            break;
    }
    return folder;
}

/** Environment variables changed for a while: each keeps the value it had before its first
    change, and all go back to it when `restore` is called or the object goes. */
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() { restore(); }

    void set (const char* name, const juce::String& value)
    {
        remember (name);
        setEnvironmentVariable (name, value.toRawUTF8());
    }

    void unset (const char* name)
    {
        remember (name);
        removeEnvironmentVariable (name);
    }

    void restore()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->second.has_value())
                setEnvironmentVariable (it->first.c_str(), it->second->c_str());
            else
                removeEnvironmentVariable (it->first.c_str());
        }
        saved.clear();
    }

private:
    void remember (const char* name)
    {
        for (const auto& entry : saved)
            if (entry.first == name)
                return;
        const char* value = std::getenv (name);
        saved.emplace_back (name, value != nullptr ? std::optional<std::string> (value) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
} // namespace ondrel::test
