// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/OutputFiles.h"

#include <array>
#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ondrel::render
{
namespace
{
    // Files written under a temporary name are removed if the process is interrupted
    // before they are moved into place. The handler may only unlink, so the names wait
    // in fixed buffers.
    constexpr size_t maxPendingFiles = 4;
    constexpr size_t maxPathBytes = 4096;
    std::array<std::array<char, maxPathBytes>, maxPendingFiles> pendingPaths{};
    std::array<volatile std::sig_atomic_t, maxPendingFiles> pendingInUse{};

    void removePendingFilesAndExit (int signalNumber)
    {
        for (size_t i = 0; i < maxPendingFiles; ++i)
            if (pendingInUse[i] != 0)
                ::unlink (pendingPaths[i].data());
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

    // The file a path leads to, after every symbolic link: device and inode. Nothing for a
    // path that leads to no file.
    std::optional<std::pair<dev_t, ino_t>> identity (const juce::File& file)
    {
        struct stat info = {};
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return std::nullopt;
        return std::make_pair (info.st_dev, info.st_ino);
    }

    bool sameFile (const juce::File& a, const juce::File& b)
    {
        const auto idA = identity (a), idB = identity (b);
        if (idA && idB)
            return *idA == *idB;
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
    static const bool handlersInstalled = []
    {
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            std::signal (s, removePendingFilesAndExit);
        return true;
    }();
    juce::ignoreUnused (handlersInstalled);

    const auto path = temporary.getFile().getFullPathName();
    for (slot = 0; slot < maxPendingFiles; ++slot)
        if (pendingInUse[slot] == 0 && (size_t)path.getNumBytesAsUTF8() < maxPathBytes)
        {
            path.copyToUTF8 (pendingPaths[slot].data(), maxPathBytes);
            pendingInUse[slot] = 1;
            break;
        }
}

PendingFile::~PendingFile()
{
    if (slot < maxPendingFiles)
        pendingInUse[slot] = 0;
}

juce::Result PendingFile::commit()
{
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
    if (options.action == Action::render)
    {
        inputs.push_back ({"INPUT", options.input});
        outputs.push_back ({"OUTPUT", options.output});
    }
    if (options.stateIn != juce::File())
        inputs.push_back ({"--state", options.stateIn});
    if (options.presetFile != juce::File())
        inputs.push_back ({"--preset", options.presetFile});
    if (options.stateOut != juce::File())
        outputs.push_back ({"--save-state", options.stateOut});
    if (options.editorPng != juce::File())
        outputs.push_back ({"--editor-png", options.editorPng});

    for (const auto& out : outputs)
        for (const auto& in : inputs)
            if (identity (out.file) && sameFile (out.file, in.file))
                return juce::Result::fail (
                    juce::String (out.role) + " " + quoted (out.file) + " is the file " + in.role + " reads" +
                    (out.file.getFullPathName() == in.file.getFullPathName() ? juce::String()
                                                                             : " (" + quoted (in.file) + ")") +
                    ": writing it would destroy that file; choose another name");
    for (size_t i = 0; i < outputs.size(); ++i)
        for (size_t j = i + 1; j < outputs.size(); ++j)
            if (sameFile (outputs[i].file, outputs[j].file))
                return juce::Result::fail (juce::String (outputs[i].role) + " and " + outputs[j].role +
                                           " name the same file " + quoted (outputs[j].file) + ": give each its own");
    return juce::Result::ok();
}
} // namespace ondrel::render
