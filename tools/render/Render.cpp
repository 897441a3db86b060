// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/Render.h"

#include "parameters/NumberText.h"
#include "processor/ChorusEngine.h"
#include "processor/SongPlayHead.h"
#include "render/AudioFiles.h"
#include "render/OutputFiles.h"
#include "render/ParameterValues.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace ondrel::render
{
namespace
{
    juce::String seconds (double s) { return ondrel::text::general (s) + " s"; }

    // "+4.4 dBFS"
    juce::String dbfs (float peak)
    {
        // Needs a peak above zero, since the logarithm of zero is infinite. A peak of 1.66 reads
        // as "+4.4 dBFS"; the minus sign of a negative value comes with the number.
        const double db = 20.0 * std::log10 ((double)peak);
        return (db > 0.0 ? "+" : "") + ondrel::text::fixed (db, 1) + " dBFS";
    }

    // What to do about a peak above full scale: the output level, which scales the whole
    // signal, lowered by the peak's excess rounded up to the level's tenth of a dB.
    juce::String lowerOutputBy (float peak)
    {
        // 200 * log10 is the excess in tenths of a dB. A peak of 1.66 gives about 44.02, rounded
        // up to 45, so the advice is 4.5 dB; 4.4 would leave the peak just above full scale.
        return "lower output by " + ondrel::text::fixed (std::ceil (200.0 * std::log10 ((double)peak)) / 10.0, 1) +
               " dB";
    }

    // Integer PCM stops at full scale: every sample beyond it is cut. Floating point keeps
    // them, but a player or a later conversion to PCM cuts them just the same.
    juce::String fullScaleWarning (const Options& options, const RenderReport& report)
    {
        // Has to agree with AudioFileOut::open, where a .wav with no depth given becomes 32-bit.
        // If wavDefaultBits changes, this test must change with it.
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

} // namespace

juce::Result renderAudio (params::ParameterStore& store, const Options& options, const juce::File& destination,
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

    // One main bus each way, as a host lays out mono, stereo or mono in with stereo out.
    ChorusEngine::Channels channels;
    channels.mainIn = channels.totalIn = inChannels;
    channels.mainOut = channels.totalOut = outChannels;

    AudioFileOut out;
    if (auto result = out.open (options.output, destination, options.bitDepth, sampleRate, outChannels);
        result.failed())
        return result;

    // Timed changes, checked before any audio is made and applied in time order.
    struct Change
    {
        juce::int64 at;
        int param;
        float normalised;
    };
    const auto parameters = parametersOf (store);
    std::vector<Change> changes;
    for (const auto& change : options.changes)
    {
        Change c{(juce::int64)std::llround (change.seconds * sampleRate), -1, 0.0f};
        if (auto result = resolveSetting (parameters, change.setting, c.param, c.normalised); result.failed())
            return juce::Result::fail ("--change-at: " + result.getErrorMessage());
        changes.push_back (c);
    }
    std::stable_sort (changes.begin(), changes.end(), [] (const Change& a, const Change& b) { return a.at < b.at; });
    auto nextChange = changes.begin();

    const int blockSize = options.blockSize;
    std::optional<SongPlayHead> transport;
    if (options.bpm)
        transport.emplace (*options.bpm, sampleRate, options.startBeat, options.tempoChanges);
    ChorusEngine engine (store.refs());
    engine.prepare (sampleRate, blockSize);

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
        bool syncOn = store.get (params::Param::sync) >= 0.5f;
        juce::String note;
        const auto look = [&] (const ParameterSetting& setting)
        {
            int param = -1;
            float normalised = 0.0f;
            if (resolveSetting (parameters, setting, param, normalised).failed())
                return;
            if (param == (int)params::Param::sync && normalised >= 0.5f)
                syncOn = true;
            else if (param == (int)params::Param::syncNote && note.isEmpty())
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

    for (juce::int64 position = 0; position < total;)
    {
        const bool bypassed = position >= bypassAt;
        auto length = (int)std::min ((juce::int64)blockSize, total - position);
        if (!bypassed && position + length > bypassAt)
            length = (int)(bypassAt - position); // the bypass engages on its exact sample
        for (; nextChange != changes.end() && nextChange->at <= position; ++nextChange)
            store.setNormalised (nextChange->param, nextChange->normalised);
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
        // The host's news of its transport, once a block, as a host's play head gives it.
        ChorusEngine::HostPosition song;
        if (transport)
        {
            transport->moveTo (position);
            song = transport->getPosition();
        }
        engine.process (view, bypassed, channels, song);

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

    return out.close();
}

void addSampleWarnings (const Options& options, RenderReport& report)
{
    if (report.peak > 1.0f)
        report.warnings.add (fullScaleWarning (options, report));
    if (report.samplesNotFinite > 0)
        report.warnings.add (juce::String (report.samplesNotFinite) + " samples of " + quoted (options.output) +
                             " are not numbers (NaN or infinite), as samples of " + quoted (options.input) + " are");
}
} // namespace ondrel::render
