// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/OutputFiles.h"

#include <array>
#include <csignal>
#include <filesystem>
#include <utility>
#include <vector>

#if JUCE_WINDOWS
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ondrel::render
{
namespace
{
    // Files written under a temporary name are removed if the process is interrupted
    // before they are moved into place. The handler may only unlink, so the names wait
    // in fixed buffers.
    constexpr size_t maxPendingFiles = 4;
    // Counted in PathChar units with the terminator included, so the longest name a slot can hold
    // is 4095 units.
    constexpr size_t maxPathChars = 4096;

#if JUCE_WINDOWS
    // Windows' narrow file names are in the ANSI code page: names in any script need its
    // UTF-16 calls. Ctrl+Break arrives as a signal of its own; there is no hang-up.
    using PathChar = wchar_t;
    constexpr std::array interruptions{SIGINT, SIGTERM, SIGBREAK};

    bool copyPath (const juce::String& path, PathChar* buffer)
    {
        constexpr auto bufferBytes = maxPathChars * sizeof (PathChar);
        // The required size leaves out the terminator, so one more unit is added: with 2-byte
        // units the buffer has 8192 bytes, and a path of 4095 units (8190 + 2) just fits. A longer
        // path is refused whole, since a shortened one could name another file.
        if (juce::CharPointer_UTF16::getBytesRequiredFor (path.getCharPointer()) + sizeof (PathChar) > bufferBytes)
            return false;
        path.copyToUTF16 (buffer, bufferBytes);
        return true;
    }

    void removeFile (const PathChar* path) { ::_wunlink (path); }
#else
    using PathChar = char;
    constexpr std::array interruptions{SIGINT, SIGTERM, SIGHUP};

    bool copyPath (const juce::String& path, PathChar* buffer)
    {
        // The byte count excludes the terminator, hence >=: 4095 bytes fit, 4096 do not.
        if ((size_t)path.getNumBytesAsUTF8() >= maxPathChars)
            return false;
        path.copyToUTF8 (buffer, maxPathChars);
        return true;
    }

    void removeFile (const PathChar* path) { ::unlink (path); }
#endif

    // Static storage, so the handler finds the names without allocating or touching a
    // juce::String. An entry means something only while its pendingInUse flag is nonzero.
    std::array<std::array<PathChar, maxPathChars>, maxPendingFiles> pendingPaths{};
    std::array<volatile std::sig_atomic_t, maxPendingFiles> pendingInUse{};

    void removePendingFilesAndExit (int signalNumber)
    {
        for (size_t i = 0; i < maxPendingFiles; ++i)
            if (pendingInUse[i] != 0)
                removeFile (pendingPaths[i].data());
        // With the default action back in place, raising the same signal ends the process as that
        // signal would have, so the caller sees an interruption and not an ordinary exit.
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

    std::filesystem::path nativePath (const juce::File& file)
    {
        // u8path reads the bytes as UTF-8 on every platform; a path built from a plain std::string
        // would be taken as ANSI code page text on Windows.
        return std::filesystem::u8path (file.getFullPathName().toStdString());
    }

    // Whether a file exists where the path leads, after every symbolic link.
    bool leadsToFile (const juce::File& file)
    {
        // The error_code overload does not throw: a path that cannot be examined counts as leading
        // nowhere, as does a dangling link.
        std::error_code error;
        return std::filesystem::exists (nativePath (file), error);
    }

    // Whether two paths lead to one file (the same device and file number, on Windows the
    // same volume and file index); paths that lead nowhere compare as names.
    bool sameFile (const juce::File& a, const juce::File& b)
    {
        // equivalent() reports an error for missing files, so it is asked only when both exist. If
        // it fails even then, the names decide.
        if (leadsToFile (a) && leadsToFile (b))
        {
            std::error_code error;
            const bool same = std::filesystem::equivalent (nativePath (a), nativePath (b), error);
            if (!error)
                return same;
        }
        return a.getFullPathName() == b.getFullPathName();
    }
} // namespace

juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

juce::Result checkNotAFolder (const juce::File& target)
{
    if (target.isDirectory())
        return juce::Result::fail ("cannot write " + quoted (target) + ": it is a folder");
    return juce::Result::ok();
}

PendingFile::PendingFile (const juce::File& targetFile)
    : temporary (targetFile, juce::TemporaryFile::useHiddenFile), slot (maxPendingFiles)
{
    // The static's initialiser runs once, at the first PendingFile, so a process that never makes
    // one keeps its signal handling unchanged.
    static const bool handlersInstalled = []
    {
        for (int s : interruptions)
            std::signal (s, removePendingFilesAndExit);
        return true;
    }();
    juce::ignoreUnused (handlersInstalled);

    const auto path = temporary.getFile().getFullPathName();
    // When no slot is free or the path is too long, the loop ends with slot == maxPendingFiles.
    // The file can still be written and committed, but an interruption will not remove it.
    for (slot = 0; slot < maxPendingFiles; ++slot)
        if (pendingInUse[slot] == 0 && copyPath (path, pendingPaths[slot].data()))
        {
            // Set only after the whole path is in the buffer, because the handler may run between
            // any two steps and trusts each flagged slot.
            pendingInUse[slot] = 1;
            break;
        }
}

PendingFile::~PendingFile()
{
    // Only the slot is released here; the temporary member, destroyed after this body, deletes a
    // file that was not committed.
    if (slot < maxPendingFiles)
        pendingInUse[slot] = 0;
}

juce::Result PendingFile::commit()
{
    // A failed move leaves the temporary file to the destructor. After a successful one the slot
    // stays taken until then, naming a path where nothing is left.
    if (!temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + quoted (temporary.getTargetFile()));
    return juce::Result::ok();
}

juce::Result checkOutputsAreNotInputs (const Options& options)
{
    struct Named
    {
        const char* role;
        juce::File file;
    };
    std::vector<Named> inputs, outputs;
    // Other actions read no INPUT and write no OUTPUT, but the options below count for any action.
    if (options.action == Action::render)
    {
        inputs.push_back ({"INPUT", options.input});
        outputs.push_back ({"OUTPUT", options.output});
    }
    // A default-constructed File stands for an option that was not given.
    if (options.stateIn != juce::File())
        inputs.push_back ({"--state", options.stateIn});
    if (options.presetFile != juce::File())
        inputs.push_back ({"--preset", options.presetFile});
    if (options.stateOut != juce::File())
        outputs.push_back ({"--save-state", options.stateOut});
    if (options.editorPng != juce::File())
        outputs.push_back ({"--editor-png", options.editorPng});

    // An output that does not exist yet has nothing to destroy, so it passes even if an input has
    // the same name; a missing input is not reported here. The message adds the input's path only
    // when it is spelled differently, as with a link.
    for (const auto& out : outputs)
        for (const auto& in : inputs)
            if (leadsToFile (out.file) && sameFile (out.file, in.file))
                return juce::Result::fail (
                    juce::String (out.role) + " " + quoted (out.file) + " is the file " + in.role + " reads" +
                    (out.file.getFullPathName() == in.file.getFullPathName() ? juce::String()
                                                                             : " (" + quoted (in.file) + ")") +
                    ": writing it would destroy that file; choose another name");
    // No existence test here: two new outputs of one name would replace each other. Starting j at
    // i + 1 compares each pair once, so three outputs give 0-1, 0-2 and 1-2.
    for (size_t i = 0; i < outputs.size(); ++i)
        for (size_t j = i + 1; j < outputs.size(); ++j)
            if (sameFile (outputs[i].file, outputs[j].file))
                return juce::Result::fail (juce::String (outputs[i].role) + " and " + outputs[j].role +
                                           " name the same file " + quoted (outputs[j].file) + ": give each its own");
    return juce::Result::ok();
}
} // namespace ondrel::render
