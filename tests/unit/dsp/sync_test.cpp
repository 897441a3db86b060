// SPDX-License-Identifier: GPL-3.0-or-later
// Tempo sync: the movement at one cycle per note at the host's tempo, locked to the song
// position while the song plays.
#include "dsp/Voicings.h"
#include "parameters/Parameters.h"
#include "processor/OndrelChorusProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/SongHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <optional>
#include <vector>

namespace
{
using namespace ondrel::test;

constexpr double fs = 48000.0;
constexpr int block = 512;

/** A host's transport playing from `beats` at `bpm` (or stopped there), telling the beats
    and the tempo; hosts that also tell the time, or only the time, say so. */
SongHost songAt (double beats, double bpm = 120.0)
{
    SongHost head (bpm, fs, beats);
    head.tellsTime = false;
    return head;
}

/** Index of a note in the "syncnote" list by its text. */
int noteIndex (const char* name)
{
    const auto& notes = ondrel::params::syncNotes;
    for (size_t i = 0; i < notes.size(); ++i)
        if (juce::String (notes[i].name) == name)
            return (int)i;
    ADD_FAILURE() << "no note " << name;
    return 0;
}

void setSync (OndrelChorusProcessor& p, const char* note)
{
    setParam (p, ParamIDs::sync, 1.0f);
    setParam (p, ParamIDs::syncNote, (float)noteIndex (note));
}

/** Runs `input` through `p` in host blocks, the head moving on with the samples while it
    plays. Calls `each` (block start sample) before every block. */
template <typename Each>
juce::AudioBuffer<float> play (OndrelChorusProcessor& p, SongHost& head, const juce::AudioBuffer<float>& input,
                               Each&& each)
{
    juce::AudioBuffer<float> out (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < out.getNumSamples(); start += block)
    {
        each (start);
        const int len = std::min (block, out.getNumSamples() - start);
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), start, len);
        p.processBlock (view, midi);
        if (head.playing)
            head.advance (len);
    }
    return out;
}

juce::AudioBuffer<float> play (OndrelChorusProcessor& p, SongHost& head, const juce::AudioBuffer<float>& input)
{
    return play (p, head, input, [] (int) {});
}

juce::AudioBuffer<float> sine (int samples, float hz, float level = 0.5f)
{
    juce::AudioBuffer<float> b (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        const float x = level * (float)std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / fs);
        b.setSample (0, i, x);
        b.setSample (1, i, x);
    }
    return b;
}

/** Only MIDS, wet, as wide as it goes: with lush 0 its three voices sit at one base delay
    and differ in their weights, so the chorus of a steady tone repeats once per cycle of
    the movement and no sooner. */
void midsAlone (OndrelChorusProcessor& p)
{
    for (size_t b = 0; b < ondrel::numBands; ++b)
        setParam (p, ParamIDs::amount[b], b == 2 ? 1.0f : 0.0f);
    setParam (p, ParamIDs::mix, 1.0f);
    setParam (p, ParamIDs::depth, 1.0f);
    setParam (p, ParamIDs::lush, 0.0f);
    setParam (p, ParamIDs::width, 1.0f);
    setParam (p, ParamIDs::swirl, 0.0f);
}

constexpr float toneHz = 2000.0f; // inside MIDS at the default splits
constexpr int tonePeriod = 24;    // samples at 48 kHz

/** Channel 0's chorus of a steady tone as a slowly turning vector, one per tone period:
    demodulated at the tone and averaged over whole periods. Its length alone would
    repeat every half cycle (a movement half a cycle on mirrors every voice's delay about
    the base delay, which only turns the vector the other way); with its angle it repeats
    once per cycle. */
std::vector<std::complex<double>> demodulated (const juce::AudioBuffer<float>& y, int from)
{
    std::vector<std::complex<double>> z;
    for (int start = from; start + 2 * tonePeriod <= y.getNumSamples(); start += tonePeriod)
    {
        std::complex<double> sum;
        for (int k = start; k < start + 2 * tonePeriod; ++k)
            sum +=
                (double)y.getSample (0, k) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * toneHz * k / fs);
        z.push_back (sum);
    }
    return z;
}

/** The lag (seconds) between 0.2 and 1.6 times `expected` at which the vector is most like
    itself, to a fraction of a step. */
double repeatTime (const std::vector<std::complex<double>>& z, double expected)
{
    const double step = tonePeriod / fs;
    const int lo = (int)std::floor (0.2 * expected / step), hi = (int)std::ceil (1.6 * expected / step);
    std::complex<double> mean;
    for (auto x : z)
        mean += x;
    mean /= (double)z.size();
    const auto similarity = [&] (int lag)
    {
        std::complex<double> sum;
        double a = 0.0, b = 0.0;
        for (size_t k = 0; k + (size_t)lag < z.size(); ++k)
        {
            const auto u = z[k] - mean, v = z[k + (size_t)lag] - mean;
            sum += u * std::conj (v);
            a += std::norm (u);
            b += std::norm (v);
        }
        return sum.real() / std::sqrt (a * b);
    };
    int best = lo;
    double bestValue = -2.0;
    for (int lag = lo; lag <= hi; ++lag)
        if (const double s = similarity (lag); s > bestValue)
            best = lag, bestValue = s;
    const double l = similarity (best - 1), r = similarity (best + 1);
    const double shift = 0.5 * (l - r) / (l - 2.0 * bestValue + r);
    return (best + shift) * step;
}

struct RateCase
{
    double bpm;
    const char* note;
    double beatsPerCycle; // the note in quarter notes, from its name
    bool playing;
};

// One cycle per note: seconds per cycle = beats per cycle x 60 / BPM.
const RateCase rateCases[] = {
    {60.0, "1/4", 1.0, true},          {60.0, "1/8T", 1.0 / 3.0, true}, {60.0, "1/2.", 3.0, false},
    {120.0, "1 bar", 4.0, true},       {120.0, "1/16", 0.25, true},     {120.0, "1/4.", 1.5, false},
    {174.0, "1 bar", 4.0, true},       {174.0, "1/8", 0.5, true},       {174.0, "1/2T", 4.0 / 3.0, false},
    {174.0, "1/16T", 1.0 / 6.0, true},
};

TEST (TempoSync, MovementRepeatsOncePerNoteAtTheHostsTempo)
{
    for (const auto& c : rateCases)
    {
        const double cycle = c.beatsPerCycle * 60.0 / c.bpm;
        OndrelChorusProcessor p;
        auto head = songAt (37.25, c.bpm);
        head.playing = c.playing;
        p.setPlayHead (&head);
        midsAlone (p);
        setParam (p, ParamIDs::rate, 4.0f); // what the knob says must not matter
        setSync (p, c.note);
        p.prepareToPlay (fs, block);

        const int settle = (int)(0.1 * fs);
        const auto y = play (p, head, sine (settle + (int)(3.2 * cycle * fs), toneHz));
        const double measured = repeatTime (demodulated (y, settle), cycle);
        EXPECT_NEAR (measured / cycle, 1.0, 0.005)
            << c.bpm << " BPM, " << c.note << (c.playing ? " playing" : " stopped") << ": " << measured << " s";
    }
}

TEST (TempoSync, WithoutAHostTempoTheNotesRunAt120Bpm)
{
    OndrelChorusProcessor p;
    midsAlone (p);
    setSync (p, "1/4");
    p.prepareToPlay (fs, block);
    const int settle = (int)(0.1 * fs);
    const auto y = render (p, sine (settle + (int)(3.2 * 0.5 * fs), toneHz), block);
    EXPECT_NEAR (repeatTime (demodulated (y, settle), 0.5), 0.5, 0.0025);
}

/** The bands' published phases with swirl 0, after each block. */
struct PhaseLog
{
    std::vector<double> beats;
    std::vector<std::array<float, ondrel::numBands>> phases;
};

juce::AudioBuffer<float> playLogging (OndrelChorusProcessor& p, SongHost& head, const juce::AudioBuffer<float>& input,
                                      PhaseLog& log)
{
    juce::AudioBuffer<float> out (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < out.getNumSamples(); start += block)
    {
        const int len = std::min (block, out.getNumSamples() - start);
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), start, len);
        p.processBlock (view, midi);
        head.advance (len);
        log.beats.push_back (head.beats());
        std::array<float, ondrel::numBands> now;
        for (size_t b = 0; b < now.size(); ++b)
            now[b] = p.bandPhase[b].load();
        log.phases.push_back (now);
    }
    return out;
}

/** The shortest distance between two phases, in cycles. */
double phaseDistance (double a, double b)
{
    const double d = a - b;
    return std::abs (d - std::floor (d + 0.5));
}

/** Settings with movement everywhere: every band on, each at its own rate. */
void lively (OndrelChorusProcessor& p)
{
    setParam (p, ParamIDs::amount[0], 0.6f);
    setParam (p, ParamIDs::depth, 0.8f);
    setParam (p, ParamIDs::spread, 0.7f);
    setParam (p, ParamIDs::swirl, 0.0f);
    setParam (p, ParamIDs::lush, 0.8f);
    setParam (p, ParamIDs::mix, 0.7f);
}

// A song started at beat 64 moves as the song played from its start does at beat 64: the
// phases at once, and the sound as soon as what came before has left the delay lines
// (40 ms); the drifts, which wander at random from the start of playback, are all that
// differ.
TEST (TempoSync, AStartAtBeat64MovesAsPlaybackFromTheStartDoesThere)
{
    constexpr double bpm = 120.0;
    const int toBeat64 = (int)(64.0 * 60.0 / bpm * fs); // exactly 1500 blocks
    ASSERT_EQ (toBeat64 % block, 0);
    const int after = (int)(4.0 * fs);
    const auto music = noise (2, toBeat64 + after, 0.3f, 11);

    PhaseLog fromStart, from64;
    OndrelChorusProcessor a, b;
    auto headA = songAt (0.0, bpm), headB = songAt (64.0, bpm);
    for (auto* p : {&a, &b})
    {
        lively (*p);
        setSync (*p, "1/2");
    }
    a.setPlayHead (&headA);
    b.setPlayHead (&headB);
    a.prepareToPlay (fs, block);
    b.prepareToPlay (fs, block);

    const auto whole = playLogging (a, headA, music, fromStart);
    juce::AudioBuffer<float> tail (2, after);
    for (int ch = 0; ch < 2; ++ch)
        tail.copyFrom (ch, 0, music, ch, toBeat64, after);
    const auto late = playLogging (b, headB, tail, from64);

    const size_t offset = (size_t)(toBeat64 / block);
    double worstPhase = 0.0;
    for (size_t k = 0; k < from64.phases.size(); ++k)
    {
        ASSERT_NEAR (from64.beats[k], fromStart.beats[k + offset], 1e-9);
        for (size_t band = 0; band < ondrel::numBands; ++band)
            worstPhase =
                std::max (worstPhase, phaseDistance (from64.phases[k][band], fromStart.phases[k + offset][band]));
    }
    EXPECT_LT (worstPhase, 1e-4) << "cycles";

    const int linesEmpty = (int)(0.040 * fs) + block;
    float worstSample = 0.0f, peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = linesEmpty; i < after; ++i)
        {
            worstSample =
                std::max (worstSample, std::abs (late.getSample (ch, i) - whole.getSample (ch, toBeat64 + i)));
            peak = std::max (peak, std::abs (whole.getSample (ch, toBeat64 + i)));
        }
    std::printf ("phases within %.2g cycles; audio within %.3g of a peak of %.3g (%.1f dB)\n", worstPhase,
                 (double)worstSample, (double)peak, 20.0 * std::log10 (worstSample / peak));
    EXPECT_LT (worstSample / peak, 0.02f); // -34 dB; the phases' rounding is what remains
}

/** A band's phase (cycles) at `beats` of a song with one cycle per `noteBeats`, with the
    band's rate ratio raised to 2 x spread, as the voicing table gives it. */
double songPhase (int band, double beats, double noteBeats, double spread)
{
    const double ratio = std::pow ((double)ondrel::voicings[(size_t)band].rateRatio, 2.0 * spread);
    const double cycles = beats / noteBeats * ratio;
    return cycles - std::floor (cycles);
}

// A loop back, or any jump, lands on the phases of the place it goes to; between jumps
// the phases stay on the song's.
TEST (TempoSync, LoopsAndJumpsLandOnThePhasesOfTheirPosition)
{
    constexpr double spread = 0.7;
    OndrelChorusProcessor p;
    auto head = songAt (21.0, 96.0);
    lively (p);
    setSync (p, "1/4.");
    p.setPlayHead (&head);
    p.prepareToPlay (fs, block);

    const auto music = noise (2, (int)(6.0 * fs), 0.3f, 5);
    double worst = 0.0, worstAfterJump = 0.0;
    int jumps = 0;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (music);
    const auto blockAt = [] (double seconds) { return (int)(seconds * fs) / block * block; };
    for (int start = 0; start + block <= music.getNumSamples(); start += block)
    {
        // A one-bar loop from beat 20 to beat 24, then a locate to beat 301.7 and one
        // back to beat 2.25.
        bool jumped = false;
        if (head.beats() >= 24.0 && start < blockAt (3.5))
            head.locate (head.beats() - 4.0), jumped = true;
        if (start == blockAt (4.0))
            head.locate (301.7), jumped = true;
        if (start == blockAt (5.0))
            head.locate (2.25), jumped = true;
        jumps += jumped ? 1 : 0;

        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, block);
        p.processBlock (view, midi);
        head.advance (block);
        for (int b = 0; b < ondrel::numBands; ++b)
        {
            const double d = phaseDistance (p.bandPhase[(size_t)b].load(), songPhase (b, head.beats(), 1.5, spread));
            worst = std::max (worst, d);
            if (jumped)
                worstAfterJump = std::max (worstAfterJump, d);
        }
    }
    EXPECT_GE (jumps, 3);
    EXPECT_LT (worstAfterJump, 1e-4);
    EXPECT_LT (worst, 1e-4);
}

// Below a spread of 0.05 the bands move together, synced too: there the song puts every
// band on the master phase less the small lag the pull holds it at.
TEST (TempoSync, AtLowSpreadTheBandsStillMoveTogether)
{
    for (const float spread : {0.0f, 0.03f})
    {
        OndrelChorusProcessor p;
        auto head = songAt (1000.5);
        lively (p);
        setParam (p, ParamIDs::spread, spread);
        setSync (p, "1/4");
        p.setPlayHead (&head);
        p.prepareToPlay (fs, block);
        play (p, head, noise (2, (int)fs, 0.3f, 3));
        const double master = p.lfoPhase.load();
        for (size_t b = 0; b < ondrel::numBands; ++b)
            EXPECT_LT (phaseDistance (p.bandPhase[b].load(), master), spread == 0.0f ? 1e-4 : 0.02)
                << "spread " << spread << ", band " << b;
    }
}

/** The largest change of slope from one sample to the next in channel 0, from `from` to
    `to`: small and smooth for a tone whose delay glides, a spike where the delay jumps. */
float largestBend (const juce::AudioBuffer<float>& y, int from, int to)
{
    float worst = 0.0f;
    for (int i = std::max (from, 2); i < to; ++i)
        worst =
            std::max (worst, std::abs (y.getSample (0, i) - 2.0f * y.getSample (0, i - 1) + y.getSample (0, i - 2)));
    return worst;
}

// A start before the song's start (a pre-roll, a count-in) moves from beat 0 on as a start
// at beat 0 does, whatever the host tells: beats, beats and time, or time alone. The
// drifts hold still until the song starts, as they do before a start there.
TEST (TempoSync, AStartBeforeTheSongsStartMovesFromBeat0AsAStartThere)
{
    constexpr double bpm = 120.0;
    const int after = (int)(3.0 * fs);
    const auto song = noise (2, after, 0.3f, 11);
    struct Host
    {
        const char* tells;
        bool beats, time;
    };
    const Host hosts[] = {{"beats", true, false}, {"beats and time", true, true}, {"time alone", false, true}};
    // What comes out from the song's start on.
    const auto fromSongStart = [&] (const Host& host, double startBeats)
    {
        const int before = (int)std::llround (-startBeats * 60.0 / bpm * fs);
        juce::AudioBuffer<float> input (2, before + after);
        const auto countIn = noise (2, std::max (before, 1), 0.3f, 5);
        for (int ch = 0; ch < 2; ++ch)
        {
            if (before > 0)
                input.copyFrom (ch, 0, countIn, ch, 0, before);
            input.copyFrom (ch, before, song, ch, 0, after);
        }
        OndrelChorusProcessor p;
        auto head = songAt (startBeats, bpm); // the time before the song's start is negative
        head.tellsBeats = host.beats;
        head.tellsTime = host.time;
        lively (p);
        setSync (p, "1/2");
        p.setPlayHead (&head);
        p.prepareToPlay (fs, block);
        const auto out = play (p, head, input);
        juce::AudioBuffer<float> tail (2, after);
        for (int ch = 0; ch < 2; ++ch)
            tail.copyFrom (ch, 0, out, ch, before, after);
        return tail;
    };

    const int linesEmpty = (int)(0.040 * fs) + block;
    for (const auto& host : hosts)
    {
        const auto reference = fromSongStart (host, 0.0);
        for (const double start : {-2.0, -0.25})
        {
            SCOPED_TRACE (std::string ("told ") + host.tells + ", from beat " + std::to_string (start));
            const auto early = fromSongStart (host, start);
            float worst = 0.0f, peak = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = linesEmpty; i < after; ++i)
                {
                    worst = std::max (worst, std::abs (early.getSample (ch, i) - reference.getSample (ch, i)));
                    peak = std::max (peak, std::abs (reference.getSample (ch, i)));
                }
            EXPECT_LT (worst / peak, 0.02f) << worst << " of a peak of " << peak;
        }
    }
}

// Positions no song reaches (and those that are no numbers) are the host telling nothing:
// the movement runs on without a click, where such a position once landed every block.
TEST (TempoSync, PositionsNoSongReachesAreNoPosition)
{
    const auto tone = sine ((int)(3.0 * fs), 1500.0f); // inside MIDS
    const auto runWith = [&tone] (double beats, std::optional<juce::int64> time)
    {
        OndrelChorusProcessor p;
        // The song from beat 0, told that far off.
        auto head = songAt (0.0);
        head.beatsShift = beats;
        if (time)
        {
            head.tellsTime = true;
            head.timeShift = *time - head.timeNow();
        }
        midsAlone (p);
        setParam (p, ParamIDs::mix, 0.5f);
        setSync (p, "1/4");
        p.setPlayHead (&head);
        p.prepareToPlay (fs, block);
        return play (p, head, tone);
    };
    const int from = (int)(0.5 * fs);
    const float steady = largestBend (runWith (10.0, std::nullopt), from, tone.getNumSamples());
    const struct
    {
        const char* what;
        double beats;
        std::optional<juce::int64> time;
    } cases[] = {
        {"NaN beats", std::nan (""), std::nullopt},
        {"infinite beats", INFINITY, std::nullopt},
        {"1e8 beats", 1.0e8, std::nullopt},
        {"-1e15 beats", -1.0e15, std::nullopt},
        {"a time of 2^62 samples", 10.0, (juce::int64)1 << 62},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = runWith (c.beats, c.time);
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (0, i))) << i;
        EXPECT_LT (largestBend (out, from, out.getNumSamples()), 1.5f * steady) << "steady " << steady;
    }
}

// Switching sync on deep into a song, and changing the note, glide the movement to the
// song's phases: the chorus of a steady tone bends no more sharply than it does while it
// simply moves. A jump in the song position, which lands at once, shows what a click
// looks like here.
TEST (TempoSync, SwitchingSyncAndChangingTheNoteGlideWithoutClicks)
{
    const auto tone = sine ((int)(8.0 * fs), 1500.0f); // inside MIDS
    const auto runWith = [&tone] (auto&& change)
    {
        OndrelChorusProcessor p;
        auto head = songAt (1234.56);
        midsAlone (p);
        setParam (p, ParamIDs::mix, 0.5f);
        setParam (p, ParamIDs::rate, 0.3f);
        p.setPlayHead (&head);
        p.prepareToPlay (fs, block);
        return play (p, head, tone, [&] (int start) { change (p, head, start); });
    };
    const int at = (int)(2.0 * fs) / block * block, noteAt = (int)(5.0 * fs) / block * block;

    const auto glided = runWith (
        [&] (OndrelChorusProcessor& p, SongHost&, int start)
        {
            if (start == at)
                setSync (p, "1 bar");
            if (start == noteAt)
                setParam (p, ParamIDs::syncNote, (float)noteIndex ("1/8T"));
        });
    const float steady = largestBend (glided, (int)(0.5 * fs), at);
    const float changing = largestBend (glided, at, tone.getNumSamples());
    EXPECT_LT (changing, 1.5f * steady) << "steady " << steady;
    std::printf ("largest bend: %.4g steady, %.4g while sync and note change\n", (double)steady, (double)changing);

    const auto jumped = runWith (
        [&] (OndrelChorusProcessor& p, SongHost& head, int start)
        {
            if (start == block)
                setSync (p, "1 bar");
            if (start == at)
                head.locate (head.beats() + 1.2); // 0.3 of a cycle on
        });
    const float landing = largestBend (jumped, at, at + block);
    EXPECT_GT (landing, 4.0f * steady) << "a landing clicks";
    std::printf ("largest bend at a landing: %.4g\n", (double)landing);
}

// A host that tells only the time and the tempo: the song's place is worked out from the
// time where playback starts or jumps, and from there it moves on at each tempo told, so
// tempo changes and a ramp change the movement's pace and never its place.
TEST (TempoSync, ToldOnlyTheTimeTheSongMovesOnAtEachTempo)
{
    constexpr double spread = 0.7;
    OndrelChorusProcessor p;
    auto head = songAt (10 * 60 * 2.0); // ten minutes into the song, at 120 BPM so far
    head.tellsBeats = false;
    head.tellsTime = true;
    lively (p);
    setSync (p, "1/4.");
    p.setPlayHead (&head);
    p.prepareToPlay (fs, block);

    // The song's place: the time's beats at the start and at a locate, then the integral
    // of the tempo in force over each block.
    double beats = (double)head.timeNow() * 120.0 / 60.0 / fs;
    const auto music = noise (2, (int)(6.0 * fs), 0.3f, 8);
    juce::AudioBuffer<float> buffer (music);
    juce::MidiBuffer midi;
    const auto blockAt = [] (double seconds) { return (int)(seconds * fs) / block * block; };
    double worst = 0.0;
    for (int start = 0; start + block <= music.getNumSamples(); start += block)
    {
        if (start == blockAt (1.0))
            head.changeTempo (131.0);
        if (start >= blockAt (2.0) && start < blockAt (4.0))
            head.changeTempo (131.0 - 31.0 * (start - blockAt (2.0)) / (2.0 * fs)); // a ramp down to 100
        if (start == blockAt (5.0))
        {
            head.timeShift += 12345;
            beats = (double)head.timeNow() * head.bpm() / 60.0 / fs;
        }
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, block);
        p.processBlock (view, midi);
        beats += block * head.bpm() / 60.0 / fs;
        head.advance (block);
        for (int b = 0; b < ondrel::numBands; ++b)
            worst = std::max (worst, phaseDistance (p.bandPhase[(size_t)b].load(), songPhase (b, beats, 1.5, spread)));
    }
    EXPECT_LT (worst, 1e-4);
}

// A band at a glide's end runs on the song's phases again.
TEST (TempoSync, AfterAGlideThePhasesAreTheSongs)
{
    OndrelChorusProcessor p;
    auto head = songAt (77.0);
    lively (p);
    p.setPlayHead (&head);
    p.prepareToPlay (fs, block);
    play (p, head, noise (2, (int)fs, 0.3f, 3));
    setSync (p, "1/8");
    play (p, head, noise (2, (int)(2.0 * fs), 0.3f, 4));
    for (int b = 0; b < ondrel::numBands; ++b)
        EXPECT_LT (phaseDistance (p.bandPhase[(size_t)b].load(), songPhase (b, head.beats(), 0.5, 0.7)), 1e-4)
            << "band " << b;
}
} // namespace

namespace
{
// Hosts tell the song's place in their own ways: the beats, the time in samples, or both
// with the beats rounded (one a 1920th of a beat). With the time told, the beats follow
// from it while the tempo holds, exactly; from a tempo change on they run at the new
// tempo, and a time that does not go on from the last lands.
TEST (TempoSync, TheTimeInSamplesPlacesTheSongWhereTheBeatsAreMissingOrRounded)
{
    const auto music = noise (2, (int)(4.0 * fs), 0.3f, 21);
    const auto tone = sine ((int)(4.0 * fs), 1500.0f); // inside MIDS
    const auto run = [&music, &tone] (auto&& setUp, auto&& change, bool steadyTone = false)
    {
        OndrelChorusProcessor p;
        auto head = songAt (32.0); // bar 9, at 120 BPM
        setUp (head);
        if (steadyTone)
        {
            midsAlone (p);
            setParam (p, ParamIDs::mix, 0.5f);
        }
        else
            lively (p);
        setSync (p, "1/4");
        p.setPlayHead (&head);
        p.prepareToPlay (fs, block);
        return play (p, head, steadyTone ? tone : music, [&] (int start) { change (p, head, start); });
    };
    const auto nothing = [] (OndrelChorusProcessor&, SongHost&, int) {};
    const auto timeOnly = run ([] (SongHost& h) { h.tellsTime = true, h.tellsBeats = false; }, nothing);
    const auto rounded = run ([] (SongHost& h) { h.tellsTime = true, h.beatStep = 1.0 / 1920.0; }, nothing);
    const auto beatsOnly = run ([] (SongHost&) {}, nothing);
    EXPECT_TRUE (identical (timeOnly, rounded));
    EXPECT_LT (maxAbsDiff (timeOnly, beatsOnly), 0.02f);

    // Told only the time, a tempo change halfway changes the pace, not the place (nothing
    // bends more than in steady playing); a locate lands.
    const int tempoAt = (int)(2.0 * fs) / block * block, locateAt = (int)(3.0 * fs) / block * block;
    const auto changed = run ([] (SongHost& h) { h.tellsTime = true, h.tellsBeats = false; },
                              [&] (OndrelChorusProcessor&, SongHost& h, int start)
                              {
                                  if (start == tempoAt)
                                      h.changeTempo (131.0);
                                  if (start == locateAt)
                                      h.timeShift += 12345;
                              },
                              true);
    const float steady = largestBend (changed, (int)(0.5 * fs), tempoAt);
    EXPECT_LT (largestBend (changed, tempoAt, locateAt), 1.5f * steady);
    EXPECT_GT (largestBend (changed, locateAt, locateAt + block), 4.0f * steady);

    // Beats that loop back while the time runs on are a jump too.
    const auto looped = run ([] (SongHost& h) { h.tellsTime = true; },
                             [&] (OndrelChorusProcessor&, SongHost& h, int start)
                             {
                                 if (start == locateAt)
                                     h.beatsShift -= 1.15;
                             },
                             true);
    EXPECT_GT (largestBend (looped, locateAt, locateAt + block), 4.0f * steady);
}
} // namespace
