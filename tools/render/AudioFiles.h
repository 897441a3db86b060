// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The audio files the tool reads and writes.
namespace ondrel::render
{
/** Opens `file` with the formats the tool reads (WAV, AIFF, FLAC, Ogg Vorbis), registered
    in `formats`: a plain file, mono or stereo, at a rate the processor runs at, whose
    header claims no more audio than the file can hold. Fails with a one-line message.
    Message thread. */
juce::Result openInput (const juce::File& file, juce::AudioFormatManager& formats,
                        std::unique_ptr<juce::AudioFormatReader>& reader);

/** An audio file being written: WAV or FLAC by the target's extension. Message thread. */
class AudioFileOut
{
public:
    /** Starts writing `destination` for `target` (whose name gives the format and is the
        one messages use) at `requestedBits` (0: the format's default). */
    juce::Result open (const juce::File& target, const juce::File& destination, int requestedBits, double sampleRate,
                       int numChannels);

    juce::Result write (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Completes the file: the writer finishes its header and the stream flushes. */
    juce::Result close();

private:
    std::unique_ptr<juce::AudioFormat> format;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool streamFailed = false;
    bool floatWav = false;
    juce::File name, written; // the target, and the file written for it
};
} // namespace ondrel::render
