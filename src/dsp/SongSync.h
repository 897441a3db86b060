// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace ondrel
{
/** Where the host's song is, for tempo sync: its tempo, and while it plays with a known
    position, the position in quarter notes at the start of the next chunk. The host's
    news comes once per block; between news the position runs on at the tempo, so chunks
    of one block and blocks without news continue it. A position that disagrees with
    where the song should be by now is a jump (a loop, a locate), and the phases land on
    it instead of gliding there. Audio thread. */
class SongSync
{
public:
    static constexpr double defaultBpm = 120.0; // until a host tells its tempo
    static constexpr double minBpm = 1.0, maxBpm = 999.0;
    // Further from the expected position than this is a jump (about 8 ms at 120 BPM;
    // hosts round positions far more finely, and a tempo ramp within one block moves
    // the position far less).
    static constexpr double jumpBeats = 1.0 / 64.0;
    // How far hosts round the beats they report: Ardour's ticks are a 1920th of a beat.
    static constexpr double hostRoundingBeats = 1.0 / 960.0;
    // Positions beyond these are no song's (weeks of music at any tempo; a time that
    // doubles still count exactly, and far from where 64-bit counting overflows): a host
    // that tells one has told nothing.
    static constexpr double maxBeats = 1.0e7;
    static constexpr juce::int64 maxSamples = (juce::int64)1 << 53;

    /** Forgets the song: the next playing position lands. */
    void reset() noexcept
    {
        following = false;
        landing = false;
    }

    /** The play head's news at a block start: whether it plays, and what it tells of the
        position in quarter notes, the tempo and the time in samples from the song's
        start (null for what it does not tell). A host that tells the time but not the
        beats gives, where playback starts or jumps, the beats the song would have reached
        at this tempo; from there the position runs on at the tempo in force, so a tempo
        change moves the movement's pace, never its place. Without either (stopped, or no
        transport) the movement runs free. */
    void hostNews (bool playing, const double* beats, const double* bpm, const juce::int64* toldTime,
                   double sampleRate) noexcept
    {
        if (bpm != nullptr && std::isfinite (*bpm) && *bpm > 0.0)
            tempo = std::clamp (*bpm, minBpm, maxBpm);

        const bool hasBeats = beats != nullptr && std::isfinite (*beats) && std::abs (*beats) <= maxBeats;
        const juce::int64* timeInSamples =
            toldTime != nullptr && *toldTime >= -maxSamples && *toldTime <= maxSamples ? toldTime : nullptr;
        if (!playing || (!hasBeats && timeInSamples == nullptr))
        {
            following = false;
            return;
        }
        // A jump is a time, or beats told by the host, that do not go on from the last
        // ones (a host may loop its beats while its time runs on). A tempo change alone
        // is none.
        const bool timeJumps = timeInSamples != nullptr && (!timeKnown || *timeInSamples != sample);
        const bool beatsJump = hasBeats && std::abs (*beats - position) > jumpBeats;
        const bool jumps = !following || timeJumps || beatsJump;

        // Told only the time, the beats are the song's as if it had run at this tempo from
        // its start, until the tempo changes while it plays on: from there they run on at
        // each new tempo. (Working them out from the time at every tempo would move a song
        // ten minutes in by beats at a slight ramp, and the movement would race to them.)
        if (hasBeats || jumps)
        {
            runOnBeats = 0.0;
            runOnSample = 0;
        }
        else if (tempo != runOnTempo)
        {
            runOnBeats = position;
            runOnSample = sample;
        }
        runOnTempo = hasBeats ? 0.0 : tempo;
        // The time tells the beats exactly while the tempo has held; hosts round their beats
        // (some to a 1920th of a beat, several samples), so where both agree that far the
        // time is the better measure.
        const double fromTime = timeInSamples != nullptr
                                    ? runOnBeats + (double)(*timeInSamples - runOnSample) * tempo / 60.0 / sampleRate
                                    : 0.0;
        const double at = !hasBeats                                                                       ? fromTime
                          : timeInSamples != nullptr && std::abs (fromTime - *beats) <= hostRoundingBeats ? fromTime
                                                                                                          : *beats;
        following = true;
        position = at;
        timeKnown = timeInSamples != nullptr;
        // Time from the song's start (negative before it: a pre-roll, a count-in), for what
        // moves in seconds: the host's, or as if the song had run at this tempo all along.
        // Between jumps it counts the samples played.
        if (timeKnown)
            sample = *timeInSamples;
        else if (jumps)
            sample = (juce::int64)std::llround (position * 60.0 / tempo * sampleRate);
        landing = landing || jumps;
    }

    /** The tempo the synced rate runs at: the host's last, else 120 BPM. */
    double bpm() const noexcept { return tempo; }

    /** Whether the song plays at a known position. */
    bool follows() const noexcept { return following; }

    /** The position at the start of the next chunk, in quarter notes. */
    double beats() const noexcept { return position; }

    /** The position at the start of the next chunk, in samples from the song's start
        (negative before it). */
    juce::int64 samples() const noexcept { return sample; }

    /** Whether the next chunk lands on the position rather than gliding there. */
    bool lands() const noexcept { return landing; }

    /** After a chunk of `samples` at `sampleRate`: the song has moved on by it. */
    void advance (int samples, double sampleRate) noexcept
    {
        landing = false;
        if (following)
        {
            position += (double)samples * tempo / 60.0 / sampleRate;
            sample += samples;
        }
    }

private:
    double tempo = defaultBpm;
    double position = 0.0;
    juce::int64 sample = 0;
    bool following = false;
    bool landing = false;
    bool timeKnown = false; // the host tells the time in samples
    // Told only the time: the beats and the sample where the tempo last changed while
    // playing on (0 and 0 from a start or a jump), and that tempo (0 while beats are told).
    double runOnBeats = 0.0, runOnTempo = 0.0;
    juce::int64 runOnSample = 0;
};
} // namespace ondrel
