// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/CommandLine.h"

#include <juce_core/juce_core.h>

#include <memory>

// What the tool writes appears only when it is whole: each output is written under a
// hidden temporary name beside its target and takes the target's name at the end.
namespace ondrel::render
{
/** `'path'`, as messages name files. */
juce::String quoted (const juce::File& file);

/** Fails when `target` is a folder: the final rename would replace an empty one with the
    file. */
juce::Result checkNotAFolder (const juce::File& target);

/** A file written beside its target under a hidden temporary name and moved into place
    by commit(): readers never see half a file, and a failed run leaves nothing. An
    interrupted run (SIGINT, SIGTERM, SIGHUP; on Windows SIGBREAK for the last) removes
    it too. Message thread. */
class PendingFile
{
public:
    explicit PendingFile (const juce::File& targetFile);
    ~PendingFile();

    const juce::File& file() const { return temporary.getFile(); }

    /** Moves the file into place, replacing any file of the target's name. */
    juce::Result commit();

private:
    juce::TemporaryFile temporary;
    size_t slot;
};

/** A file stream that remembers whether anything failed, including the final flush
    the audio writer triggers when it closes the file (a full disk shows up there). */
class CheckedFileStream : public juce::OutputStream
{
public:
    CheckedFileStream (std::unique_ptr<juce::FileOutputStream> streamToUse, bool& failedFlag)
        : stream (std::move (streamToUse)), failed (failedFlag)
    {
    }

    ~CheckedFileStream() override { flush(); }

    void flush() override
    {
        stream->flush();
        check (true);
    }
    bool setPosition (juce::int64 position) override { return check (stream->setPosition (position)); }
    juce::int64 getPosition() override { return stream->getPosition(); }
    bool write (const void* data, size_t numBytes) override { return check (stream->write (data, numBytes)); }

private:
    bool check (bool ok)
    {
        if (!ok || stream->getStatus().failed())
            failed = true;
        return ok;
    }

    std::unique_ptr<juce::FileOutputStream> stream;
    bool& failed;
};

/** Fails with a one-line message when an output (OUTPUT, --save-state, --editor-png) is
    one of the inputs (INPUT, --state, a --preset file) by any path, hard and symbolic
    links included, or when two outputs name the same file. */
juce::Result checkOutputsAreNotInputs (const Options& options);
} // namespace ondrel::render
