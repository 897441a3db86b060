// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/StateFile.h"

#include "state/PlainFile.h"
#include "state/SavedState.h"

namespace ondrel::state
{
// Turns a file into one StateFileRead: each failed read maps to its own result, and restore runs
// only once the bytes are in memory.
StateFileRead loadStateFile (const juce::File& file, const Restore& restore)
{
    if (!file.existsAsFile())
        return StateFileRead::missing;
    juce::MemoryBlock block;
    switch (readPlainFile (file, largestFileBytes, block))
    {
    case FileRead::ok:
        break;
    case FileRead::notPlain:
        return StateFileRead::notPlain;
    case FileRead::unreadable:
        return StateFileRead::unreadable;
    case FileRead::tooLarge:
        return StateFileRead::tooLarge;
    }
    // The cast to int holds only while largestFileBytes fits in an int.
    return restore (block.getData(), (int)block.getSize()) ? StateFileRead::loaded : StateFileRead::refused;
}
} // namespace ondrel::state
