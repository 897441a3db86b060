// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/Render.h"

#include "corvel/UpdateCheck.h"
#include "editor/OndrelChorusEditor.h"
#include "ondrel/BuildInfo.h"
#include "parameters/NumberText.h"
#include "render/ParameterValues.h"
#include "render/TestSignal.h"
#include "state/PlainFile.h"
#include "state/SavedState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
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
    constexpr int wavDefaultBits = 32; // floating point: nothing is lost or clipped
    constexpr int flacDefaultBits = 24;
    constexpr int flacQuality = 5; // libFLAC's default compression level
    constexpr const char* toolName = "ondrel-render";

    juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

    // The final rename would replace an empty folder with the file.
    juce::Result checkNotAFolder (const juce::File& target)
    {
        if (target.isDirectory())
            return juce::Result::fail ("cannot write " + quoted (target) + ": it is a folder");
        return juce::Result::ok();
    }

    //==============================================================================
    // Files written under a temporary name are removed if the process is interrupted
    // before they are moved into place. The handler may only unlink, so the names wait
    // in fixed buffers.
    constexpr size_t maxPendingFiles = 4;
    constexpr size_t maxPathChars = 4096;

#if JUCE_WINDOWS
    // Windows' narrow file names are in the ANSI code page: names in any script need its
    // UTF-16 calls. Ctrl+Break arrives as a signal of its own; there is no hang-up.
    using PathChar = wchar_t;
    constexpr std::array interruptions{SIGINT, SIGTERM, SIGBREAK};

    bool copyPath (const juce::String& path, PathChar* buffer)
    {
        constexpr auto bufferBytes = maxPathChars * sizeof (PathChar);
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
        if ((size_t)path.getNumBytesAsUTF8() >= maxPathChars)
            return false;
        path.copyToUTF8 (buffer, maxPathChars);
        return true;
    }

    void removeFile (const PathChar* path) { ::unlink (path); }
#endif

    std::array<std::array<PathChar, maxPathChars>, maxPendingFiles> pendingPaths{};
    std::array<volatile std::sig_atomic_t, maxPendingFiles> pendingInUse{};

    void removePendingFilesAndExit (int signalNumber)
    {
        for (size_t i = 0; i < maxPendingFiles; ++i)
            if (pendingInUse[i] != 0)
                removeFile (pendingPaths[i].data());
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

    /** A file written beside its target under a hidden temporary name and moved into place
        by commit(): readers never see half a file, and a failed run leaves nothing. */
    class PendingFile
    {
    public:
        explicit PendingFile (const juce::File& targetFile) : temporary (targetFile, juce::TemporaryFile::useHiddenFile)
        {
            static const bool handlersInstalled = []
            {
                for (int s : interruptions)
                    std::signal (s, removePendingFilesAndExit);
                return true;
            }();
            juce::ignoreUnused (handlersInstalled);

            const auto path = temporary.getFile().getFullPathName();
            for (slot = 0; slot < maxPendingFiles; ++slot)
                if (pendingInUse[slot] == 0 && copyPath (path, pendingPaths[slot].data()))
                {
                    pendingInUse[slot] = 1;
                    break;
                }
        }

        ~PendingFile()
        {
            if (slot < maxPendingFiles)
                pendingInUse[slot] = 0;
        }

        const juce::File& file() const { return temporary.getFile(); }

        juce::Result commit()
        {
            if (!temporary.overwriteTargetFileWithTemporary())
                return juce::Result::fail ("cannot write " + quoted (temporary.getTargetFile()));
            return juce::Result::ok();
        }

    private:
        juce::TemporaryFile temporary;
        size_t slot = maxPendingFiles;
    };

    //==============================================================================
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

    /** An audio file being written: WAV or FLAC by the target's extension. */
    class AudioFileOut
    {
    public:
        juce::Result open (const juce::File& target, const juce::File& destination, int requestedBits,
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
                return juce::Result::fail ("cannot write " + quoted (target) + ": " +
                                           file->getStatus().getErrorMessage());

            auto stream = std::make_unique<CheckedFileStream> (std::move (file), streamFailed);
            writer.reset (
                format->createWriterFor (stream.get(), sampleRate, (unsigned int)numChannels, bits, {}, flacQuality));
            if (writer == nullptr)
                return juce::Result::fail ("cannot write " + format->getFormatName() + " at " +
                                           ondrel::text::general (sampleRate) + " Hz, " + juce::String (bits) +
                                           " bits");
            stream.release(); // the writer owns it now
            name = target;
            written = destination;
            floatWav = extension == ".wav" && bits == 32;
            return juce::Result::ok();
        }

        juce::Result write (const juce::AudioBuffer<float>& buffer, int numSamples)
        {
            if (!writer->writeFromFloatArrays (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), numSamples) ||
                streamFailed)
                return juce::Result::fail ("cannot write " + quoted (name) + " (is the disk full?)");
            return juce::Result::ok();
        }

        /** Completes the file: the writer finishes its header and the stream flushes. */
        juce::Result close()
        {
            writer.reset();
            if (streamFailed)
                return juce::Result::fail ("cannot write " + quoted (name) + " (is the disk full?)");
            if (floatWav)
                return completeFloatWavHeader (written, name);
            return juce::Result::ok();
        }

    private:
        std::unique_ptr<juce::AudioFormat> format;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        bool streamFailed = false;
        bool floatWav = false;
        juce::File name, written; // the target, and the file written for it
    };

    //==============================================================================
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
        if (!(rate >= OndrelChorusProcessor::minSampleRate && rate <= OndrelChorusProcessor::maxSampleRate))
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
            return juce::Result::fail (quoted (file) +
                                       " says it holds more audio than it does (damaged or cut short?)");
        return juce::Result::ok();
    }

    /** Draws `[#####.....]  42%  3.1 / 7.4 s` on one line of a terminal, and erases it at
        the end. */
    class ProgressBar
    {
    public:
        ProgressBar (std::ostream& streamToUse, bool isTerminal) : stream (streamToUse), terminal (isTerminal) {}

        ~ProgressBar()
        {
            if (drawn)
                stream << '\r' << std::string ((size_t)lineWidth, ' ') << '\r' << std::flush;
        }

        void update (juce::int64 done, juce::int64 total, double sampleRate)
        {
            if (!terminal || total <= 0 || (double)total < progressAfterSeconds * sampleRate)
                return;
            const int percent = (int)(100 * done / total);
            if (percent == lastPercent)
                return;
            lastPercent = percent;

            const int filled = barWidth * percent / 100;
            juce::String line;
            line << "[" << juce::String::repeatedString ("#", filled)
                 << juce::String::repeatedString (".", barWidth - filled) << "] "
                 << juce::String (percent).paddedLeft (' ', 3) << "%  "
                 << ondrel::text::fixed ((double)done / sampleRate, 1) << " / "
                 << ondrel::text::fixed ((double)total / sampleRate, 1) << " s";
            lineWidth = std::max (lineWidth, line.length());
            stream << '\r' << line << std::flush;
            drawn = true;
        }

    private:
        static constexpr int barWidth = 40;
        std::ostream& stream;
        bool terminal;
        bool drawn = false;
        int lastPercent = -1;
        int lineWidth = 0;
    };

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
                return juce::Result::fail ("cannot write " + quoted (target) + ": " +
                                           file->getStatus().getErrorMessage());
            CheckedFileStream stream (std::move (file), failed);
            stream.write (block.getData(), block.getSize());
        }
        return failed ? juce::Result::fail ("cannot write " + quoted (target)) : juce::Result::ok();
    }

    juce::Result writeEditorPng (OndrelChorusProcessor& processor, const juce::File& destination,
                                 const juce::File& target, float scale, int sizePercent, bool menuOpen)
    {
        if (auto result = checkNotAFolder (target); result.failed())
            return result;
        if (!target.hasFileExtension ("png"))
            return juce::Result::fail (quoted (target) + ": --editor-png writes a .png file");

        bool failed = false;
        {
            auto file = std::make_unique<juce::FileOutputStream> (destination);
            if (file->failedToOpen())
                return juce::Result::fail ("cannot write " + quoted (target) + ": " +
                                           file->getStatus().getErrorMessage());
            CheckedFileStream stream (std::move (file), failed);
            juce::PNGImageFormat png;
            if (!png.writeImageToStream (drawEditor (processor, scale, sizePercent, menuOpen), stream))
                failed = true;
        }
        return failed ? juce::Result::fail ("cannot write " + quoted (target) + " (is the disk full?)")
                      : juce::Result::ok();
    }

    juce::Result writeTestSignal (const Options& options, const juce::File& destination)
    {
        const auto signal = pluckedArpeggio (options.generateSeconds);
        AudioFileOut out;
        auto result =
            out.open (options.output, destination, options.bitDepth, testSignalSampleRate, signal.getNumChannels());
        if (result.wasOk())
            result = out.write (signal, signal.getNumSamples());
        if (result.wasOk())
            result = out.close();
        return result;
    }

    std::filesystem::path nativePath (const juce::File& file)
    {
        return std::filesystem::u8path (file.getFullPathName().toStdString());
    }

    // Whether a file exists where the path leads, after every symbolic link.
    bool leadsToFile (const juce::File& file)
    {
        std::error_code error;
        return std::filesystem::exists (nativePath (file), error);
    }

    // Whether two paths lead to one file (the same device and file number, on Windows the
    // same volume and file index); paths that lead nowhere compare as names.
    bool sameFile (const juce::File& a, const juce::File& b)
    {
        if (leadsToFile (a) && leadsToFile (b))
        {
            std::error_code error;
            const bool same = std::filesystem::equivalent (nativePath (a), nativePath (b), error);
            if (!error)
                return same;
        }
        return a.getFullPathName() == b.getFullPathName();
    }

    juce::String seconds (double s) { return ondrel::text::general (s) + " s"; }

    // "+4.4 dBFS"
    juce::String dbfs (float peak)
    {
        const double db = 20.0 * std::log10 ((double)peak);
        return (db > 0.0 ? "+" : "") + ondrel::text::fixed (db, 1) + " dBFS";
    }

    // What to do about a peak above full scale: the output level, which scales the whole
    // signal, lowered by the peak's excess rounded up to the level's tenth of a dB.
    juce::String lowerOutputBy (float peak)
    {
        return "lower output by " + ondrel::text::fixed (std::ceil (200.0 * std::log10 ((double)peak)) / 10.0, 1) +
               " dB";
    }

    // Integer PCM stops at full scale: every sample beyond it is cut. Floating point keeps
    // them, but a player or a later conversion to PCM cuts them just the same.
    juce::String fullScaleWarning (const Options& options, const RenderReport& report)
    {
        const bool floatOutput =
            options.output.hasFileExtension ("wav") && (options.bitDepth == 0 || options.bitDepth == 32);
        if (floatOutput)
            return "the output peaks at " + dbfs (report.peak) + ", above full scale (" +
                   juce::String (report.samplesBeyondFullScale) + " of " + juce::String (report.totalSamples) +
                   " samples); the float file keeps them, but playback or conversion to PCM will clip: " +
                   lowerOutputBy (report.peak) + " to avoid that";
        return juce::String (report.samplesBeyondFullScale) + " of " + juce::String (report.totalSamples) +
               " samples clipped at full scale (the peak was " + dbfs (report.peak) +
               "): " + lowerOutputBy (report.peak) + ", or write 32-bit float (a .wav without --bits, or --bits 32)";
    }

    // Error texts come from us and from the system; a command-line error stays one line.
    std::string oneLine (const juce::String& message) { return message.replaceCharacters ("\r\n", "  ").toStdString(); }
} // namespace

//==============================================================================
namespace
{
    constexpr int menuGap = 2;

    /** A menu as the framework's pop-up draws it (its look and feel's own drawing, item by
        item, at its ideal sizes), for a picture: the pop-up itself needs a display to open. */
    class MenuPicture : public juce::Component
    {
    public:
        explicit MenuPicture (const juce::PopupMenu& m)
        {
            for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
                items.push_back (it.getItem());
        }

        void parentHierarchyChanged() override
        {
            auto& lf = getLookAndFeel();
            const auto border = lf.getPopupMenuBorderSizeWithOptions (options);
            int width = 0, height = 2 * border;
            heights.clear();
            for (const auto& item : items)
            {
                int w = 0, h = 0;
                lf.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, -1, w, h, options);
                width = std::max (width, w);
                heights.push_back (h);
                height += h;
            }
            setSize (width + 2 * border, height);
        }

        void paint (juce::Graphics& g) override
        {
            auto& lf = getLookAndFeel();
            lf.drawPopupMenuBackgroundWithOptions (g, getWidth(), getHeight(), options);
            const auto border = lf.getPopupMenuBorderSizeWithOptions (options);
            int y = border;
            for (size_t i = 0; i < items.size() && i < heights.size(); ++i)
            {
                const juce::Rectangle<int> area (border, y, getWidth() - 2 * border, heights[i]);
                if (items[i].isSectionHeader)
                    lf.drawPopupMenuSectionHeaderWithOptions (g, area, items[i].text, options);
                else
                    lf.drawPopupMenuItemWithOptions (g, area, false, items[i], options);
                y += heights[i];
            }
        }

    private:
        std::vector<juce::PopupMenu::Item> items;
        std::vector<int> heights;
        juce::PopupMenu::Options options;
    };
} // namespace

juce::Image drawEditor (OndrelChorusProcessor& processor, float scale, int sizePercent, bool menuOpen)
{
    // The window's version tag starts the background update check. The check is one
    // service per process and only its first holder's description counts, so taking hold
    // of it first, switched off, keeps the tag a plain version label: nothing goes to the
    // network and the user's update settings are neither read nor written.
    juce::SharedResourcePointer<corvel::UpdateCheck> updateCheck;
    corvel::UpdateCheck::Product product;
    product.name = build::productName;
    product.version = build::version;
    product.maker = build::companyName;
    product.enabled = false;
    updateCheck->begin (product);

    OndrelChorusEditor editor (processor, false);
    std::unique_ptr<MenuPicture> menu;
    if (menuOpen)
    {
        auto& bar = editor.getPresetBar();
        bar.dialogs.showMenu = [&menu] (const juce::PopupMenu& shown, std::function<void (int)>)
        { menu = std::make_unique<MenuPicture> (shown); };
        bar.showMenu();
        if (menu != nullptr)
        {
            // Below the name, at the window's own layout, scaled with it.
            const auto name = bar.nameButton.getBounds() + bar.getPosition();
            editor.addAndMakeVisible (*menu);
            menu->setTopLeftPosition (name.getX(), name.getBottom() + menuGap);
        }
    }
    editor.setSize (juce::roundToInt ((float)OndrelChorusEditor::windowWidth * (float)sizePercent / 100.0f),
                    juce::roundToInt ((float)OndrelChorusEditor::windowHeight * (float)sizePercent / 100.0f));
    editor.resized(); // lays the menu out with everything else, at any size
    // One uniform scale, as a display applies it; the last row or column is cut where the
    // scaled size is not whole.
    juce::Image picture (juce::Image::ARGB, juce::roundToInt ((float)editor.getWidth() * scale),
                         juce::roundToInt ((float)editor.getHeight() * scale), true);
    {
        juce::Graphics g (picture);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
    }
    return picture;
}

juce::Result loadState (OndrelChorusProcessor& processor, const juce::File& file)
{
    if (!file.existsAsFile())
        return juce::Result::fail ("cannot read state file " + quoted (file) + ": no such file");
    juce::MemoryBlock block;
    switch (readPlainFile (file, ondrel::state::largestFileBytes, block))
    {
    case FileRead::ok:
        break;
    case FileRead::notPlain:
        return juce::Result::fail (quoted (file) + " is not a plain file (a pipe or a device never ends)");
    case FileRead::unreadable:
        return juce::Result::fail ("cannot read state file " + quoted (file));
    case FileRead::tooLarge:
        return juce::Result::fail (quoted (file) + " is not a saved " + processor.getName() + " state (far too large)");
    }

    // The plug-in's own restore decides, so the tool accepts exactly what a host's restore does.
    if (!ondrel::state::restore (processor.apvts, block.getData(), (int)block.getSize()))
        return juce::Result::fail (quoted (file) + " is not a saved " + processor.getName() + " state");
    return juce::Result::ok();
}

namespace
{
    /** A host's transport playing a song from a given beat, at a steady tempo or at the
        tempos of a map of steps: what the plug-in sees of it at the start of each block
        (the position, and the tempo in force there). */
    class SongTransport : public juce::AudioPlayHead
    {
    public:
        SongTransport (double bpm, const std::vector<Options::TempoChange>& changes, double startBeat, double rate)
            : start (startBeat), sampleRate (rate)
        {
            tempos.push_back ({0.0, bpm, 0.0});
            for (const auto& change : changes)
            {
                auto at =
                    std::find_if (tempos.begin(), tempos.end(), [&] (const Tempo& t) { return t.beat >= change.beat; });
                if (at != tempos.end() && at->beat == change.beat)
                    at->bpm = change.bpm;
                else
                    tempos.insert (at, {change.beat, change.bpm, 0.0});
            }
            for (size_t i = 1; i < tempos.size(); ++i)
                tempos[i].second =
                    tempos[i - 1].second + (tempos[i].beat - tempos[i - 1].beat) * 60.0 / tempos[i - 1].bpm;
            first = tempoAtBeat (start);
            const auto& t = tempos[first];
            // From the song's start to the first sample, in samples.
            startSamples = (t.second + (start - t.beat) * 60.0 / t.bpm) * sampleRate;
        }

        void moveTo (juce::int64 sample) noexcept { position = sample; }

        juce::Optional<PositionInfo> getPosition() const override
        {
            // The tempo in force at the block's start, and the beats from its change on.
            size_t now = first;
            while (now + 1 < tempos.size() && tempos[now + 1].second * sampleRate <= startSamples + (double)position)
                ++now;
            const auto& t = tempos[now];
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (t.bpm);
            info.setTimeSignature (TimeSignature{});
            const double beats = now == first ? start + (double)position * t.bpm / 60.0 / sampleRate
                                              : t.beat + (startSamples + (double)position - t.second * sampleRate) *
                                                             t.bpm / 60.0 / sampleRate;
            info.setPpqPosition (beats);
            info.setPpqPositionOfLastBarStart (4.0 * std::floor (beats / 4.0));
            info.setTimeInSamples (position + (juce::int64)std::llround (startSamples));
            info.setTimeInSeconds ((double)*info.getTimeInSamples() / sampleRate);
            return info;
        }

    private:
        struct Tempo
        {
            double beat, bpm, second; // from this beat on, at the time (seconds from the song's start)
        };

        size_t tempoAtBeat (double beat) const noexcept
        {
            size_t i = 0;
            while (i + 1 < tempos.size() && tempos[i + 1].beat <= beat)
                ++i;
            return i;
        }

        std::vector<Tempo> tempos;
        double start, sampleRate, startSamples = 0.0;
        size_t first = 0;
        juce::int64 position = 0;
    };
} // namespace

juce::Result renderAudio (OndrelChorusProcessor& processor, const Options& options, const juce::File& destination,
                          const Progress& progress, RenderReport* report)
{
    RenderReport unused;
    auto& said = report != nullptr ? *report : unused;

    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (auto result = openInput (options.input, formats, reader); result.failed())
        return result;

    const double sampleRate = reader->sampleRate;
    const int fileChannels = (int)reader->numChannels;
    // Mono out runs the mono layout, so a stereo file is mixed down before the chorus.
    const int inChannels = options.monoOutput ? 1 : fileChannels;
    const int outChannels = options.monoOutput ? 1 : 2;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inChannels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outChannels));
    if (!processor.setBusesLayout (layout))
        return juce::Result::fail ("the processor refused " + juce::String (inChannels) + " in, " +
                                   juce::String (outChannels) + " out");

    AudioFileOut out;
    if (auto result = out.open (options.output, destination, options.bitDepth, sampleRate, outChannels);
        result.failed())
        return result;

    // Timed changes, checked before any audio is made and applied in time order.
    struct Change
    {
        juce::int64 at;
        juce::RangedAudioParameter* param;
        float normalised;
    };
    std::vector<Change> changes;
    for (const auto& change : options.changes)
    {
        Change c{(juce::int64)std::llround (change.seconds * sampleRate), nullptr, 0.0f};
        if (auto result = resolveSetting (processor, change.setting, c.param, c.normalised); result.failed())
            return juce::Result::fail ("--change-at: " + result.getErrorMessage());
        changes.push_back (c);
    }
    std::stable_sort (changes.begin(), changes.end(), [] (const Change& a, const Change& b) { return a.at < b.at; });
    auto nextChange = changes.begin();

    const int blockSize = options.blockSize;
    std::optional<SongTransport> transport;
    if (options.bpm)
        transport.emplace (*options.bpm, options.tempoChanges, options.startBeat, sampleRate);
    processor.setPlayHead (transport ? &*transport : nullptr);
    const juce::ScopeGuard forgetTransport{[&processor] { processor.setPlayHead (nullptr); }};
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const juce::int64 inputLength = reader->lengthInSamples;
    const juce::int64 total = inputLength + (juce::int64)std::llround (options.tailSeconds * sampleRate);
    const juce::int64 bypassAt =
        options.bypassAtSeconds ? (juce::int64)std::llround (*options.bypassAtSeconds * sampleRate) : total;

    // Events on or after the last sample change nothing: say so rather than let the user
    // wonder why the render sounds the same.
    const auto lengthText = seconds ((double)total / sampleRate) +
                            (options.tailSeconds > 0.0 ? juce::String (" with its tail") : juce::String());
    if (options.bypassAtSeconds && bypassAt >= total)
        said.warnings.add ("--bypass-at " + ondrel::text::general (*options.bypassAtSeconds) +
                           " is at or after the end of the render (" + lengthText + "): nothing is bypassed");
    for (const auto& change : options.changes)
        if ((juce::int64)std::llround (change.seconds * sampleRate) >= total)
            said.warnings.add ("--change-at " + ondrel::text::general (change.seconds) + " " + change.setting.id + "=" +
                               change.setting.text + " is at or after the end of the render (" + lengthText +
                               "): it changes nothing");
    // A note length moves nothing while sync stays off all through the render.
    {
        bool syncOn = processor.apvts.getRawParameterValue (ParamIDs::sync)->load() >= 0.5f;
        juce::String note;
        const auto look = [&] (const ParameterSetting& setting)
        {
            juce::RangedAudioParameter* param = nullptr;
            float normalised = 0.0f;
            if (resolveSetting (processor, setting, param, normalised).failed())
                return;
            if (param->paramID == ParamIDs::sync && normalised >= 0.5f)
                syncOn = true;
            else if (param->paramID == ParamIDs::syncNote && note.isEmpty())
                note = setting.id + "=" + setting.text;
        };
        for (const auto& setting : options.settings)
            look (setting);
        for (const auto& change : options.changes)
            look (change.setting);
        if (!syncOn && note.isNotEmpty())
            said.warnings.add (note +
                               (options.bpm ? " --bpm " + ondrel::text::general (*options.bpm) : juce::String()) +
                               " changes nothing while sync is off: add sync=on for the movement to follow the tempo");
    }
    if (inputLength == 0)
        said.warnings.add (quoted (options.input) + " holds no samples: " + quoted (options.output) +
                           (total == 0 ? juce::String (" is empty")
                                       : " holds only the " + seconds ((double)total / sampleRate) + " tail"));

    // A host hands the plug-in one buffer with as many channels as the wider side.
    juce::AudioBuffer<float> fileBlock (fileChannels, blockSize);
    juce::AudioBuffer<float> block (std::max (inChannels, outChannels), blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; position < total;)
    {
        const bool bypassed = position >= bypassAt;
        auto length = (int)std::min ((juce::int64)blockSize, total - position);
        if (!bypassed && position + length > bypassAt)
            length = (int)(bypassAt - position); // the bypass engages on its exact sample
        for (; nextChange != changes.end() && nextChange->at <= position; ++nextChange)
            nextChange->param->setValueNotifyingHost (nextChange->normalised);
        if (nextChange != changes.end() && position + length > nextChange->at)
            length = (int)(nextChange->at - position); // so does a change

        block.clear();
        const auto fromFile = (int)juce::jlimit ((juce::int64)0, (juce::int64)length, inputLength - position);
        if (fromFile > 0)
        {
            if (!reader->read (fileBlock.getArrayOfWritePointers(), fileChannels, position, fromFile))
                return juce::Result::fail ("cannot read " + quoted (options.input) + " (damaged file?)");
            if (fileChannels > inChannels)
            {
                block.addFrom (0, 0, fileBlock, 0, 0, fromFile, 0.5f);
                block.addFrom (0, 0, fileBlock, 1, 0, fromFile, 0.5f);
            }
            else
                for (int ch = 0; ch < fileChannels; ++ch)
                    block.copyFrom (ch, 0, fileBlock, ch, 0, fromFile);
        }

        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), length);
        if (transport)
            transport->moveTo (position);
        if (bypassed)
            processor.processBlockBypassed (view, midi);
        else
            processor.processBlock (view, midi);

        for (int ch = 0; ch < outChannels; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const float magnitude = std::abs (view.getSample (ch, i));
                if (!std::isfinite (magnitude))
                {
                    ++said.samplesNotFinite;
                    continue;
                }
                said.peak = std::max (said.peak, magnitude);
                if (magnitude > 1.0f)
                    ++said.samplesBeyondFullScale;
            }
        said.totalSamples += (juce::int64)length * outChannels;

        if (auto result = out.write (view, length); result.failed())
            return result;

        position += length;
        if (progress)
            progress (position, total, sampleRate);
    }

    processor.releaseResources();
    return out.close();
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
            if (leadsToFile (out.file) && sameFile (out.file, in.file))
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

int execute (const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const auto fail = [&err] (const juce::Result& result, int status = exitFailure)
    {
        err << toolName << ": " << oneLine (result.getErrorMessage()) << std::endl;
        return status;
    };

    switch (options.action)
    {
    case Action::help:
        out << helpText();
        return 0;

    case Action::version:
        out << versionText();
        return 0;

    case Action::listParams:
    {
        OndrelChorusProcessor processor;
        out << parameterTable (processor);
        return 0;
    }

    case Action::listPresets:
        out << presetTable() << userPresetTable (presets::UserPresetStore (presets::UserPresetStore::defaultFolder()));
        return 0;

    case Action::generate:
    {
        PendingFile pending (options.output);
        auto result = writeTestSignal (options, pending.file());
        if (result.wasOk())
            result = pending.commit();
        return result.wasOk() ? 0 : fail (result);
    }

    case Action::render:
    case Action::settingsOnly:
        break;
    }

    // Mistakes on the command line first, before any file is read.
    OndrelChorusProcessor processor;
    if (auto result = checkOutputsAreNotInputs (options); result.failed())
        return fail (result, exitUsage);
    for (const auto& setting : options.settings)
    {
        juce::RangedAudioParameter* param = nullptr;
        float normalised = 0.0f;
        if (auto result = resolveSetting (processor, setting, param, normalised); result.failed())
            return fail (result, exitUsage);
    }
    for (const auto& change : options.changes)
    {
        juce::RangedAudioParameter* param = nullptr;
        float normalised = 0.0f;
        if (auto result = resolveSetting (processor, change.setting, param, normalised); result.failed())
            return fail (juce::Result::fail ("--change-at: " + result.getErrorMessage()), exitUsage);
    }

    // The order --help promises: preset, then state, then the settings.
    if (options.preset)
        processor.setCurrentProgram (*options.preset);
    if (options.presetValues)
        presets::applyValues (processor.apvts, *options.presetValues);
    if (options.stateIn != juce::File())
        if (auto result = loadState (processor, options.stateIn); result.failed())
            return fail (result);
    if (auto result = applySettings (processor, options.settings); result.failed())
        return fail (result, exitUsage);

    // Every file is complete before any of them takes its real name. The picture comes
    // first: it shows the settings at rest, whatever a render then does to the meters.
    std::optional<PendingFile> picture, audio, state;
    if (options.editorPng != juce::File())
    {
        picture.emplace (options.editorPng);
        if (auto result = writeEditorPng (processor, picture->file(), options.editorPng,
                                          (float)options.editorScale.value_or (1.0), options.editorSize.value_or (100),
                                          options.editorMenu);
            result.failed())
            return fail (result);
    }
    RenderReport report;
    if (options.action == Action::render)
    {
        audio.emplace (options.output);
        auto result = juce::Result::ok();
        {
            ProgressBar bar (err, errIsTerminal); // gone before an error is printed
            result = renderAudio (
                processor, options, audio->file(),
                [&bar] (juce::int64 done, juce::int64 total, double sampleRate)
                { bar.update (done, total, sampleRate); },
                &report);
        }
        if (result.failed())
            return fail (result);
        if (report.peak > 1.0f)
            report.warnings.add (fullScaleWarning (options, report));
        if (report.samplesNotFinite > 0)
            report.warnings.add (juce::String (report.samplesNotFinite) + " samples of " + quoted (options.output) +
                                 " are not numbers (NaN or infinite), as samples of " + quoted (options.input) +
                                 " are");
    }
    if (options.stateOut != juce::File())
    {
        state.emplace (options.stateOut);
        if (auto result = saveState (processor, state->file(), options.stateOut); result.failed())
            return fail (result);
    }

    // The preset too is complete under a hidden name before anything takes its real one,
    // so a preset folder that cannot take it leaves no other file behind either.
    std::optional<PendingFile> preset;
    if (options.savePreset.isNotEmpty())
    {
        const presets::UserPresetStore store (presets::UserPresetStore::defaultFolder());
        juce::File target;
        if (auto result = store.placeFor (options.savePreset, {}, true, target); result.failed())
            return fail (result);
        preset.emplace (target);
        if (!preset->file().replaceWithText (
                presets::presetXml (options.savePreset, presets::currentValues (processor.apvts)), false, false, "\n"))
            return fail (juce::Result::fail ("cannot write " + quoted (target)));
    }

    for (auto* pending : {picture ? &*picture : nullptr, audio ? &*audio : nullptr, state ? &*state : nullptr,
                          preset ? &*preset : nullptr})
        if (pending != nullptr)
            if (auto result = pending->commit(); result.failed())
                return fail (result);
    for (const auto& warning : report.warnings)
        err << toolName << ": warning: " << oneLine (warning) << std::endl;
    return 0;
}
} // namespace ondrel::render
