// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/StateFiles.h"

#include "ondrel/BuildInfo.h"
#include "render/OutputFiles.h"
#include "state/StateFile.h"

#include <memory>

namespace ondrel::render
{
// Moves the plug-in's saved state between a file and the parameter store, turning each way it can
// fail into a message for the command line. Loading passes the file's bytes to the state object's
// own restore and maps the outcome to a text. Saving first collects the state in memory, then
// writes it in one go to a destination that may differ from the target named in errors.
juce::Result loadState (params::ParameterStore& store, state::StoreState& saved, const juce::File& file)
{
    // The plug-in's own restore decides, so the tool accepts exactly what a host's restore does.
    switch (state::loadStateFile (file, [&store, &saved] (const void* data, int size)
                                  { return saved.restore (store, data, size); }))
    {
    case state::StateFileRead::loaded:
        return juce::Result::ok();
    case state::StateFileRead::missing:
        return juce::Result::fail ("cannot read state file " + quoted (file) + ": no such file");
    case state::StateFileRead::notPlain:
        return juce::Result::fail (quoted (file) + " is not a plain file (a pipe or a device never ends)");
    case state::StateFileRead::unreadable:
        return juce::Result::fail ("cannot read state file " + quoted (file));
    case state::StateFileRead::tooLarge:
        return juce::Result::fail (quoted (file) + " is not a saved " + juce::String (build::productName) +
                                   " state (far too large)");
    case state::StateFileRead::refused:
        break;
    }
    return juce::Result::fail (quoted (file) + " is not a saved " + juce::String (build::productName) + " state");
}

juce::Result saveState (params::ParameterStore& store, state::StoreState& saved, const juce::File& destination,
                        const juce::File& target)
{
    // Tests the target rather than the destination, since the destination may be a temporary file
    // that says nothing about the final name.
    if (auto result = checkNotAFolder (target); result.failed())
        return result;

    juce::MemoryBlock block;
    saved.save (store, block);
    bool failed = false;
    {
        // The stream lives in its own block so that it is flushed and closed before `failed` is
        // read. A FileOutputStream starts at the end of an existing file, so the destination must
        // be new or empty.
        auto file = std::make_unique<juce::FileOutputStream> (destination);
        if (file->failedToOpen())
            return juce::Result::fail ("cannot write " + quoted (target) + ": " + file->getStatus().getErrorMessage());
        CheckedFileStream stream (std::move (file), failed);
        stream.write (block.getData(), block.getSize());
    }
    return failed ? juce::Result::fail ("cannot write " + quoted (target)) : juce::Result::ok();
}
} // namespace ondrel::render
