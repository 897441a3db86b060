// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>

// Files a user names may be anything: a pipe or a device (perhaps behind a link) would
// block or never end, and a file of gigabytes is read only as far as a limit.
namespace ondrel
{
/** Whether `file` is a plain file, following links: one that ends. */
inline bool isPlainFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error);
}

enum class FileRead
{
    ok,
    notPlain,   // a pipe, a device, a folder or nothing at all
    unreadable, // cannot be opened
    tooLarge,   // more than the limit; `data` holds the limit and a byte
};

/** Reads the plain file `file` into `data`, up to `maxBytes`. */
inline FileRead readPlainFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    if (!isPlainFile (file))
        return FileRead::notPlain;
    juce::FileInputStream in (file);
    if (!in.openedOk())
        return FileRead::unreadable;
    data.reset();
    in.readIntoMemoryBlock (data, (ssize_t)maxBytes + 1);
    return (juce::int64)data.getSize() > maxBytes ? FileRead::tooLarge : FileRead::ok;
}
} // namespace ondrel
