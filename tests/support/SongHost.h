// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/SongPlayHead.h"

#include <cmath>

namespace ondrel::test
{
/** The product's song play head, told the way different hosts tell it, and steered as a
    user steers a transport: stopped, located elsewhere, its tempo changed while it plays.
    Hosts tell the song's place in their own ways (the beats, the time in samples, both,
    with the beats rounded, or nothing in a block), and the processor must follow each. */
class SongHost : public SongPlayHead
{
public:
    SongHost (double bpm, double rate, double startBeat = 0.0) : SongPlayHead (bpm, rate, startBeat), sampleRate (rate)
    {
    }

    bool playing = true;     // stopped: it tells where it stands
    bool tellsNews = true;   // false: a block without position news
    bool tellsTempo = true;  //
    bool tellsBeats = true;  // the song position in quarter notes (and the bar's start)
    bool tellsTime = true;   // the time in samples (and seconds)
    double beatStep = 0.0;   // the rounding of the beats told, 0 for none
    double beatsShift = 0.0; // told this far from the song's beats (a host looping its beats while its time runs on; a
                             // place no song reaches)
    juce::int64 timeShift = 0; // told this far from the song's time (a locate told by the time alone)

    /** The song moves on by `samples`. */
    void advance (int samples) noexcept { moveTo (samplesPlayed() + samples); }

    /** The song goes on from `beat`, at the tempo in force (a loop, a locate). The time told
        goes on from the start of the song at that tempo. */
    void locate (double beat) { playFrom (bpm(), beat); }

    /** From here on the song plays at `newBpm`; its time runs on. */
    void changeTempo (double newBpm)
    {
        const auto before = timeNow();
        playFrom (newBpm, SongPlayHead::beats());
        timeShift += before - timeNow();
    }

    /** The beats told at the next block (as the host tells them, unrounded). */
    double beats() const noexcept { return SongPlayHead::beats() + beatsShift; }

    /** The time told at the next block. */
    juce::int64 timeNow() const noexcept { return *SongPlayHead::getPosition()->getTimeInSamples() + timeShift; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!tellsNews)
            return {};
        auto info = *SongPlayHead::getPosition();
        info.setIsPlaying (playing);
        if (!tellsTempo)
            info.setBpm (juce::nullopt);
        const double told = beats();
        if (tellsBeats)
            info.setPpqPosition (beatStep > 0.0 ? std::round (told / beatStep) * beatStep : told);
        else
        {
            info.setPpqPosition (juce::nullopt);
            info.setPpqPositionOfLastBarStart (juce::nullopt);
        }
        if (tellsTime)
        {
            info.setTimeInSamples (timeNow());
            info.setTimeInSeconds ((double)timeNow() / sampleRate);
        }
        else
        {
            info.setTimeInSamples (juce::nullopt);
            info.setTimeInSeconds (juce::nullopt);
        }
        return info;
    }

private:
    void playFrom (double newBpm, double beat)
    {
        // The song part starts again; what this host tells, and how, stays.
        static_cast<SongPlayHead&> (*this) = SongPlayHead (newBpm, sampleRate, beat);
    }

    double sampleRate;
};
} // namespace ondrel::test
