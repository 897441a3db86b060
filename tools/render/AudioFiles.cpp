// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/AudioFiles.h"

#include "parameters/NumberText.h"
#include "processor/ChorusEngine.h"
#include "render/OutputFiles.h"
#include "state/PlainFile.h"

#include <cmath>
#include <cstring>

namespace ondrel::render
{
namespace
{
    constexpr int wavDefaultBits = 32; // floating point: nothing is lost or clipped
    constexpr int flacDefaultBits = 24;
    constexpr int flacQuality = 5; // libFLAC's default compression level

    /** The framework writes a 32-bit float WAV's format chunk as integer PCM's 16 bytes,
        without the extension size every other format carries, and without the `fact`
        chunk (the number of frames) the WAV format asks of every format but integer PCM:
        sox warns about each such file. The header it writes is 104 bytes: RIFF, 52 bytes
        kept free (a JUNK chunk) so that a file past 4 GB can become RF64 in place, the
        format and the data chunk's header. That room takes the fuller header: the format
        with an extension size of 0, `fact`, and 38 bytes kept free, so the samples stay
        where they were, bit for bit. A header laid out otherwise (RF64, which has the
        extensible format) is left as written. */
    juce::Result completeFloatWavHeader (const juce::File& file, const juce::File& target)
    {
        constexpr int headerBytes = 104;
        juce::uint8 header[headerBytes] = {};
        {
            juce::FileInputStream in (file);
            if (in.failedToOpen() || in.read (header, headerBytes) != headerBytes)
                return juce::Result::fail ("cannot read back " + quoted (target));
        }
        const auto at = [&header] (int offset, const char* name)
        { return std::memcmp (header + offset, name, 4) == 0; };
        const auto u16 = [&header] (int offset)
        { return (unsigned)header[offset] | (unsigned)header[offset + 1] << 8; };
        const auto u32 = [&header, &u16] (int offset)
        { return (juce::uint32) (u16 (offset) | u16 (offset + 2) << 16); };
        constexpr int fmt = 72; // the format chunk's header, after RIFF and JUNK
        if (!at (0, "RIFF") || !at (8, "WAVE") || !at (12, "JUNK") || u32 (16) != 52 || !at (fmt, "fmt ") ||
            u32 (fmt + 4) != 16 || u16 (fmt + 8) != 3 /* IEEE float */ || u16 (fmt + 22) != 32 || !at (96, "data"))
            return juce::Result::ok();

        const unsigned blockAlign = u16 (fmt + 20);
        const juce::uint32 frames = blockAlign == 0 ? 0 : u32 (100) / blockAlign;
        juce::MemoryOutputStream rewritten (96);
        rewritten.write (header, 12); // RIFF, its size (the file's stays the same), WAVE
        rewritten.write ("fmt ", 4);
        rewritten.writeInt (18);
        rewritten.write (header + fmt + 8, 16); // the format as written
        rewritten.writeShort (0);               // no extension
        rewritten.write ("fact", 4);
        rewritten.writeInt (4);
        rewritten.writeInt ((int)frames);
        rewritten.write ("JUNK", 4);
        rewritten.writeInt (38);
        rewritten.writeRepeatedByte (0, 38);
        jassert (rewritten.getDataSize() == 96);

        juce::FileOutputStream out (file);
        if (out.failedToOpen() || !out.setPosition (0) || !out.write (rewritten.getData(), rewritten.getDataSize()))
            return juce::Result::fail ("cannot write " + quoted (target) + " (is the disk full?)");
        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail ("cannot write " + quoted (target) + " (is the disk full?)");
        return juce::Result::ok();
    }
} // namespace

juce::Result openInput (const juce::File& file, juce::AudioFormatManager& formats,
                        std::unique_ptr<juce::AudioFormatReader>& reader)
{
    if (!file.exists())
        return juce::Result::fail ("cannot read " + quoted (file) + ": no such file");
    if (file.isDirectory())
        return juce::Result::fail (quoted (file) + " is a folder, not an audio file");
    if (!isPlainFile (file))
        return juce::Result::fail (quoted (file) + " is not a plain file (a pipe or a device never ends)");

    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);

    reader.reset (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        if (!file.hasReadAccess())
            return juce::Result::fail ("cannot read " + quoted (file) + ": permission denied");
        return juce::Result::fail (quoted (file) + " is not a WAV, AIFF, FLAC or Ogg Vorbis file");
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return juce::Result::fail (quoted (file) + " has " + juce::String (reader->numChannels) +
                                   " channels; the chorus takes mono or stereo");
    const double rate = reader->sampleRate;
    if (!(rate >= ChorusEngine::minSampleRate && rate <= ChorusEngine::maxSampleRate))
        return juce::Result::fail (quoted (file) + " has a sample rate of " +
                                   juce::String (rate, rate == std::floor (rate) ? 0 : 3) +
                                   " Hz; the chorus runs at 1 Hz to 1.536 MHz");

    // The framework's readers take a header on trust and read past the end of the data
    // as silence; a damaged header would render silence for hours (a FLAC of 142 KB once
    // claimed 2^36 samples) or, at a sample size they do not read, divide by zero.
    const bool pcm = reader->getFormatName() == "WAV file" || reader->getFormatName() == "AIFF file";
    const auto bits = reader->bitsPerSample;
    if (pcm && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return juce::Result::fail (quoted (file) + " holds " + juce::String (bits) +
                                   "-bit samples; the tool reads 8, 16, 24 or 32");
    // What the file could hold at most: every byte a sample's share for PCM; for FLAC
    // and Ogg Vorbis, far more than silence compresses to (a few hundred frames a byte).
    const auto bytes = file.getSize();
    const auto claimed = reader->lengthInSamples;
    const auto most = pcm ? bytes / (juce::int64) (reader->numChannels * bits / 8) : bytes * 4096;
    if (claimed < 0 || claimed > most)
        return juce::Result::fail (quoted (file) + " says it holds more audio than it does (damaged or cut short?)");
    return juce::Result::ok();
}

juce::Result AudioFileOut::open (const juce::File& target, const juce::File& destination, int requestedBits,
                                 double sampleRate, int numChannels)
{
    if (auto result = checkNotAFolder (target); result.failed())
        return result;

    const auto extension = target.getFileExtension().toLowerCase();
    int bits = requestedBits;
    if (extension == ".wav")
    {
        format = std::make_unique<juce::WavAudioFormat>();
        bits = bits == 0 ? wavDefaultBits : bits;
    }
    else if (extension == ".flac")
    {
        format = std::make_unique<juce::FlacAudioFormat>();
        bits = bits == 0 ? flacDefaultBits : bits;
    }
    else
        return juce::Result::fail (quoted (target) + ": the output must be a .wav or .flac file");

    if (!format->getPossibleBitDepths().contains (bits))
        return juce::Result::fail ("--bits " + juce::String (bits) + " is not available for " + extension +
                                   " output (" + (extension == ".flac" ? "16 or 24" : "16, 24 or 32") + ")");

    auto file = std::make_unique<juce::FileOutputStream> (destination);
    if (file->failedToOpen())
        return juce::Result::fail ("cannot write " + quoted (target) + ": " + file->getStatus().getErrorMessage());

    auto stream = std::make_unique<CheckedFileStream> (std::move (file), streamFailed);
    writer.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int)numChannels, bits, {}, flacQuality));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + format->getFormatName() + " at " +
                                   ondrel::text::general (sampleRate) + " Hz, " + juce::String (bits) + " bits");
    stream.release(); // the writer owns it now
    name = target;
    written = destination;
    floatWav = extension == ".wav" && bits == 32;
    return juce::Result::ok();
}

juce::Result AudioFileOut::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (!writer->writeFromFloatArrays (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), numSamples) ||
        streamFailed)
        return juce::Result::fail ("cannot write " + quoted (name) + " (is the disk full?)");
    return juce::Result::ok();
}

juce::Result AudioFileOut::close()
{
    writer.reset();
    if (streamFailed)
        return juce::Result::fail ("cannot write " + quoted (name) + " (is the disk full?)");
    if (floatWav)
        return completeFloatWavHeader (written, name);
    return juce::Result::ok();
}
} // namespace ondrel::render
