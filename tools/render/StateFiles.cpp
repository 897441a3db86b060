// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/StateFiles.h"

#include "render/OutputFiles.h"
#include "state/StateFile.h"

#include <memory>

namespace ondrel::render
{
juce::Result loadState (OndrelChorusProcessor& processor, const juce::File& file)
{
    // The plug-in's own restore decides, so the tool accepts exactly what a host's restore does.
    switch (state::loadStateFile (file, [&processor] (const void* data, int size)
                                  { return processor.restoreState (data, size); }))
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
        return juce::Result::fail (quoted (file) + " is not a saved " + processor.getName() + " state (far too large)");
    case state::StateFileRead::refused:
        break;
    }
    return juce::Result::fail (quoted (file) + " is not a saved " + processor.getName() + " state");
}

juce::Result saveState (OndrelChorusProcessor& processor, const juce::File& destination, const juce::File& target)
{
    if (auto result = checkNotAFolder (target); result.failed())
        return result;

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    bool failed = false;
    {
        auto file = std::make_unique<juce::FileOutputStream> (destination);
        if (file->failedToOpen())
            return juce::Result::fail ("cannot write " + quoted (target) + ": " + file->getStatus().getErrorMessage());
        CheckedFileStream stream (std::move (file), failed);
        stream.write (block.getData(), block.getSize());
    }
    return failed ? juce::Result::fail ("cannot write " + quoted (target)) : juce::Result::ok();
}
} // namespace ondrel::render
