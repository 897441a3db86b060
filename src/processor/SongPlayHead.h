// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ondrel
{
/** A host's transport playing a song from a given beat, at a steady tempo or at the
    tempos of a map of steps, as the samples rendered move it on: what the plug-in sees
    of it at the start of each block (the position, and the tempo in force there). The
    offline render plays the processor through it, and the tests and the benchmark stand
    in for a host with it. Whoever renders moves it (moveTo) between blocks; the audio
    thread only reads it. */
class SongPlayHead : public juce::AudioPlayHead
{
public:
    /** From `beat` of the song on (a quarter note from 0), the tempo is `bpm`. */
    struct TempoChange
    {
        double beat, bpm;
    };

    /** The song at `bpm` from its start, with `changes` in any order (a later one at the
        same beat replaces an earlier one), the first sample at `startBeat`. */
    SongPlayHead (double bpm, double rate, double startBeat = 0.0, const std::vector<TempoChange>& changes = {})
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
            tempos[i].second = tempos[i - 1].second + (tempos[i].beat - tempos[i - 1].beat) * 60.0 / tempos[i - 1].bpm;
        first = tempoAtBeat (start);
        const auto& t = tempos[first];
        // From the song's start to the first sample, in samples.
        startSamples = (t.second + (start - t.beat) * 60.0 / t.bpm) * sampleRate;
    }

    /** The next block starts `sample` samples after the first. */
    void moveTo (juce::int64 sample) noexcept { position = sample; }

    /** Where the next block starts, in samples after the first. */
    juce::int64 samplesPlayed() const noexcept { return position; }

    /** The song position at the next block's start, in quarter notes. */
    double beats() const noexcept { return beatsAt (tempoNow()); }

    /** The tempo in force at the next block's start. */
    double bpm() const noexcept { return tempos[tempoNow()].bpm; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        const size_t now = tempoNow();
        const double beatsNow = beatsAt (now);
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (tempos[now].bpm);
        info.setTimeSignature (TimeSignature{});
        info.setPpqPosition (beatsNow);
        info.setPpqPositionOfLastBarStart (4.0 * std::floor (beatsNow / 4.0));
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

    // The tempo in force at the next block's start.
    size_t tempoNow() const noexcept
    {
        size_t now = first;
        while (now + 1 < tempos.size() && tempos[now + 1].second * sampleRate <= startSamples + (double)position)
            ++now;
        return now;
    }

    // The beats there, from the tempo's change on (from the first sample within the first
    // tempo, so a steady song counts exactly as the samples do).
    double beatsAt (size_t now) const noexcept
    {
        const auto& t = tempos[now];
        return now == first
                   ? start + (double)position * t.bpm / 60.0 / sampleRate
                   : t.beat + (startSamples + (double)position - t.second * sampleRate) * t.bpm / 60.0 / sampleRate;
    }

    std::vector<Tempo> tempos;
    double start, sampleRate, startSamples = 0.0;
    size_t first = 0;
    juce::int64 position = 0;
};
} // namespace ondrel
