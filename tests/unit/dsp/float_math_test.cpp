// SPDX-License-Identifier: GPL-3.0-or-later
// Our float exp, log, log10 and pow against the C library on a dense sample of inputs
// (every input of the Bloom attack window), and fingerprints of their results that every
// platform must reproduce. The full run over every input is the `exhaustive` label.
#include "maths/FloatMath.h"
#include "parameters/Parameters.h"
#include "processor/OndrelChorusProcessor.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using ondrel::fmath::detail::bitsOf;
using ondrel::fmath::detail::floatOf;
namespace fmath = ondrel::fmath;

// Every this many bit patterns one input: about a million over the whole range, through
// every binade and both signs.
constexpr std::uint64_t sampleStride = 4099;

// Bloom takes the logarithm of power ratios in this window only.
constexpr float attackWindowLow = 1.4f, attackWindowHigh = 5.6236f;

// Nine significant digits identify a float exactly, and the hex bits show what decimals can't,
// such as the payload of a NaN. The casts spell out the promotion to double that a variadic call
// makes anyway.
std::string describe (float x, float ours, float library)
{
    char text[160];
    std::snprintf (text, sizeof text, "x = %.9g (0x%08x): ours %.9g (0x%08x), library %.9g (0x%08x)", (double)x,
                   bitsOf (x), (double)ours, bitsOf (ours), (double)library, bitsOf (library));
    return text;
}

// Compares bits, so 0.0f and -0.0f count as different although == calls them equal. Two NaNs match
// whatever their sign and payload.
bool same (float a, float b) { return bitsOf (a) == bitsOf (b) || (std::isnan (a) && std::isnan (b)); }

// A half-open range of bit patterns, endBits excluded. The fields have 64 bits because the end of
// the whole range, 2^32, doesn't fit in 32, and a 32-bit counter would wrap round before reaching
// it.
struct Sweep
{
    std::uint64_t firstBits, endBits, stride;
};

// Steps through bit patterns rather than values: for positive floats the next pattern is the next
// larger float, so each binade gets the same density of inputs. The whole range at stride 4099
// gives 1,047,809 floats, NaNs and infinities among them.
std::vector<float> inputs (const Sweep& s)
{
    std::vector<float> xs;
    for (std::uint64_t u = s.firstBits; u < s.endBits; u += s.stride)
        xs.push_back (floatOf ((std::uint32_t)u));
    return xs;
}

// The stride is odd, so the low mantissa bits vary from input to input; a power of two would leave
// them at zero throughout.
const Sweep wholeRange{0, std::uint64_t{1} << 32, sampleStride};
const Sweep attackWindow{bitsOf (attackWindowLow), (std::uint64_t)bitsOf (attackWindowHigh) + 1, 1};

// Inputs where functions take their special branches.
const std::vector<float> specialInputs{0.0f,
                                       -0.0f,
                                       1.0f,
                                       -1.0f,
                                       2.0f,
                                       -2.0f,
                                       0.5f,
                                       -3.0f,
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::denorm_min(),
                                       -std::numeric_limits<float>::denorm_min(),
                                       0x1.fffffcp-127f,
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::max(),
                                       -std::numeric_limits<float>::max(),
                                       88.0f,
                                       0x1.62e42ep6f,
                                       0x1.62e430p6f,
                                       -0x1.9d1d9ep6f,
                                       -0x1.9d1da0p6f,
                                       -0x1.9fe368p6f,
                                       -0x1.9fe36ap6f,
                                       -103.5f,
                                       126.0f,
                                       -150.0f,
                                       0x1.fffffep23f,
                                       0x1p24f,
                                       12345.0f};

struct Unary
{
    const char* name;
    float (*ours) (float);
    std::function<float (float)> library;
};

// The order matters: the attack window test picks log10 by its index, 2.
const std::vector<Unary> unaryFunctions{
    {"exp", fmath::expf, [] (float x) { return std::exp (x); }},
    {"log", fmath::logf, [] (float x) { return std::log (x); }},
    {"log10", fmath::log10f, [] (float x) { return std::log10 (x); }},
};

// Only the first five mismatches are printed, while the count runs on to the end. With eight
// mismatches the log shows five inputs and then a total of 8.
void expectLibraryResults (const Unary& f, const std::vector<float>& xs)
{
    int failures = 0;
    for (const float x : xs)
    {
        const float ours = f.ours (x), library = f.library (x);
        if (!same (ours, library) && ++failures <= 5)
            ADD_FAILURE() << f.name << ": " << describe (x, ours, library);
    }
    EXPECT_EQ (failures, 0) << f.name << " over " << xs.size() << " inputs";
}

TEST (FloatMath, UnaryFunctionsReturnTheLibraryResultsOverASampleOfEveryInput)
{
    for (const auto& f : unaryFunctions)
    {
        expectLibraryResults (f, inputs (wholeRange));
        // The sample steps over most of these: 1.0f is pattern 1065353216, which is 2621 past a
        // multiple of 4099.
        expectLibraryResults (f, specialInputs);
    }
}

TEST (FloatMath, Log10ReturnsTheLibraryResultsForEveryRatioOfTheAttackWindow)
{
    expectLibraryResults (unaryFunctions[2], inputs (attackWindow));
}

TEST (FloatMath, PowReturnsTheLibraryResultsOverASampleOfBasesAndExponents)
{
    std::vector<float> bases{0.5f, 0.7f, 1.6f, 10.0f};
    bases.insert (bases.end(), specialInputs.begin(), specialInputs.end());
    // 65537 * 65535 is 2^32 - 1, so this sweep gives 65536 exponents, from pattern 0 up to
    // 0xffffffff.
    std::vector<float> exponents = inputs ({0, std::uint64_t{1} << 32, 65537});
    exponents.insert (exponents.end(), specialInputs.begin(), specialInputs.end());
    // Whole-number exponents, odd and even, decide the sign for negative bases.
    for (const float y : {3.0f, -3.0f, 4.0f, 0x1.fffffep23f, 0x1p25f, 1.5f})
        exponents.push_back (y);
    int failures = 0;
    // The special inputs are in both lists, so each is also paired with each other one. For base
    // -1 the exponent 0x1.fffffep23f, which is 16777215 and odd, gives -1; 0x1p25f is even and
    // gives 1; 1.5f is not whole and gives NaN.
    for (const float x : bases)
        for (const float y : exponents)
        {
            const float ours = fmath::powf (x, y), library = std::pow (x, y);
            if (!same (ours, library) && ++failures <= 5)
                ADD_FAILURE() << "pow (" << x << ", y): " << describe (y, ours, library);
        }
    EXPECT_EQ (failures, 0);
}

TEST (FloatMath, OutputGainIsTheFrameworksDecibelConversion)
{
    // Every 257th output level of the parameter's range, and the silence floor.
    for (auto u = (std::uint64_t)bitsOf (-0.0f); u <= bitsOf (-24.0f); u += 257)
    {
        // From -0.0f upwards the patterns of negative floats grow with magnitude, so u walks from
        // 0 dB down to -24 dB. Positive levels have patterns below these and need the second loop.
        const float db = floatOf ((std::uint32_t)u);
        ASSERT_EQ (bitsOf (ondrel::params::outputGain (db)),
                   bitsOf (juce::Decibels::decibelsToGain (db, ondrel::params::silenceDb)))
            << db;
    }
    for (std::uint64_t u = 0; u <= bitsOf (12.0f); u += 257)
    {
        const float db = floatOf ((std::uint32_t)u);
        ASSERT_EQ (bitsOf (ondrel::params::outputGain (db)),
                   bitsOf (juce::Decibels::decibelsToGain (db, ondrel::params::silenceDb)))
            << db;
    }
    EXPECT_EQ (ondrel::params::outputGain (ondrel::params::silenceDb), 0.0f);
}

TEST (FloatMath, SkewedParametersMapAsTheFrameworksSkewedRangeDoes)
{
    OndrelChorusProcessor processor;
    for (const char* id : {ParamIDs::rate, ParamIDs::split[0], ParamIDs::split[1], ParamIDs::split[2]})
    {
        const auto& ours = processor.apvts.getParameterRange (id);
        // Same bounds and skew with an interval of 0, so only the mapping functions can differ.
        const juce::NormalisableRange<float> framework (ours.start, ours.end, 0.0f, ours.skew);
        // With a skew of 1 JUCE maps linearly and the comparison would not exercise the skewed
        // maths.
        ASSERT_LT (ours.skew, 1.0f) << id;
        // Every 61st normalised value, and every 61st value of the range.
        for (auto u = (std::uint64_t)0; u <= bitsOf (1.0f); u += 61)
        {
            const float v = floatOf ((std::uint32_t)u);
            ASSERT_EQ (bitsOf (ours.convertFrom0to1 (v)), bitsOf (framework.convertFrom0to1 (v))) << id << " " << v;
        }
        // Counting up from the bits of start to those of end covers the range only while both
        // bounds are non-negative.
        for (auto u = (std::uint64_t)bitsOf (ours.start); u <= bitsOf (ours.end); u += 61)
        {
            const float x = floatOf ((std::uint32_t)u);
            ASSERT_EQ (bitsOf (ours.convertTo0to1 (x)), bitsOf (framework.convertTo0to1 (x))) << id << " " << x;
        }
    }
}

// FNV-1a over the result bits.
std::uint64_t fingerprint (const std::vector<float>& xs, const std::function<float (float)>& f)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const float x : xs)
    {
        // Takes in a whole 32-bit result per step, not a byte, so the hash differs from a bytewise
        // one. NaN bits count here, unlike in same(), and so does the order of the inputs.
        h ^= bitsOf (f (x));
        h *= 0x100000001b3ull;
    }
    return h;
}

// The same bits on every platform and compiler, whatever its C library returns: these
// results are what the renders are made of.
TEST (FloatMath, ResultsHaveTheSameFingerprintOnEveryPlatform)
{
    // The expected value belongs to its sweep as much as to its function: another sampleStride or
    // window bound changes it even when the maths stays the same.
    struct Case
    {
        const char* name;
        Sweep sweep;
        std::function<float (float)> f;
        std::uint64_t expected;
    };
    const std::vector<Case> cases{
        {"exp", wholeRange, fmath::expf, 0xc7b66f606a705163ull},
        {"log", wholeRange, fmath::logf, 0x69fe9069b80eeec9ull},
        {"log10", wholeRange, fmath::log10f, 0xc9571a6bac6f9b90ull},
        {"log10, attack window", attackWindow, fmath::log10f, 0x61b812de479ac378ull},
        {"pow (0.7, y)", wholeRange, [] (float y) { return fmath::powf (0.7f, y); }, 0x899e482352529f2full},
        {"pow (10, y)", wholeRange, [] (float y) { return fmath::powf (10.0f, y); }, 0x1e3a8bfb5d0e5465ull},
    };
    // EXPECT rather than ASSERT, so one run reports every fingerprint that changed.
    for (const auto& c : cases)
        EXPECT_EQ (fingerprint (inputs (c.sweep), c.f), c.expected) << c.name;
}
} // namespace
