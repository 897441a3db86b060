// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Running the built ondrel-render program, and the audio files it reads and writes.
// Shared by the tool's own tests and the test that compares it with the hosted plug-ins.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <memory>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace ondrel::test
{
/** A fresh folder, removed with everything in it at the end. */
class TempFolder
{
public:
    TempFolder() { folder.getFile().createDirectory(); }
    ~TempFolder() { folder.getFile().deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }
    const juce::File& path() const { return folder.getFile(); }

private:
    juce::TemporaryFile folder{juce::String(), juce::TemporaryFile::useHiddenFile};
};

struct ToolRun
{
    int exitCode = -1;
    juce::String out, err;
};

inline juce::String shellQuoted (const juce::String& s) { return "'" + s.replace ("'", "'\\''") + "'"; }

/** Runs the tool in `workingFolder` with `args`; its stdout and stderr land in files
    outside that folder, so a test can check what the run left behind. With
    `onTerminal`, stderr is a pseudo-terminal (through util-linux's `script`) and both
    streams arrive in `out`. `environment` holds arguments for env(1) in front of the
    tool: "NAME=VALUE" sets a variable, "-u", "NAME" removes one. */
inline ToolRun runTool (const juce::File& workingFolder, const juce::StringArray& args, bool onTerminal = false,
                        const juce::StringArray& environment = {})
{
#ifdef _WIN32
    // Windows' command interpreter: quoted names, and the whole line in quotes once more,
    // which it takes off. No terminal and no env(1) there.
    ToolRun run;
    if (onTerminal || !environment.isEmpty())
    {
        run.err = "a terminal or a changed environment is not supported on Windows";
        return run;
    }
    juce::TemporaryFile outFile, errFile;
    const auto quoted = [] (const juce::String& s) { return s.quoted(); };
    juce::String line = "cd /d " + quoted (workingFolder.getFullPathName()) + " && " +
                        quoted (juce::File (ONDREL_RENDER_TOOL).getFullPathName());
    for (const auto& a : args)
        line << " " << quoted (a);
    line << " > " << quoted (outFile.getFile().getFullPathName()) << " 2> "
         << quoted (errFile.getFile().getFullPathName()) << " < NUL";
    run.exitCode = std::system (line.quoted().toRawUTF8());
    run.out = outFile.getFile().loadFileAsString();
    run.err = errFile.getFile().loadFileAsString();
    return run;
#else
    juce::TemporaryFile outFile, errFile;
    juce::String command;
    if (!environment.isEmpty())
    {
        command << "env";
        for (const auto& e : environment)
            command << " " << shellQuoted (e);
        command << " ";
    }
    command << shellQuoted (ONDREL_RENDER_TOOL);
    for (const auto& a : args)
        command << " " << shellQuoted (a);

    juce::String line = "cd " + shellQuoted (workingFolder.getFullPathName()) + " && ";
    if (onTerminal)
        line << "script -qec " << shellQuoted (command) << " /dev/null";
    else
        line << command;
    line << " > " << shellQuoted (outFile.getFile().getFullPathName()) << " 2> "
         << shellQuoted (errFile.getFile().getFullPathName()) << " < /dev/null";

    ToolRun run;
    const int status = std::system (line.toRawUTF8());
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.out = outFile.getFile().loadFileAsString();
    run.err = errFile.getFile().loadFileAsString();
    return run;
#endif
}

struct AudioFile
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
};

/** Reads any file the framework's basic formats read; an empty result (no channels)
    when it cannot. */
inline AudioFile readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    AudioFile result;
    if (reader == nullptr)
        return result;
    result.samples.setSize ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (result.samples.getArrayOfWritePointers(), result.samples.getNumChannels(), 0,
                  result.samples.getNumSamples());
    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = (int)reader->bitsPerSample;
    result.floatingPoint = reader->usesFloatingPointData;
    return result;
}

/** Writes `samples` as `file` in `format`; false when the format refuses. */
inline bool writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& samples,
                        double sampleRate, int bits, int quality = 0)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int)samples.getNumChannels(), bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

inline bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    juce::WavAudioFormat wav;
    return writeAudio (wav, file, samples, sampleRate, 32);
}
} // namespace ondrel::test
