// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameters/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace ondrel::text
{
namespace
{
    // Room for any double in any notation with `precision` digits after the point or
    // significant: up to 309 digits before the point, the sign, the point and an exponent.
    constexpr int roomBesidesPrecision = 330;

    std::string format (double value, std::chars_format notation, int precision)
    {
        // The first size holds every result; should a library want more, it gets more.
        for (auto size = (size_t)(roomBesidesPrecision + std::max (precision, 0));; size *= 2)
        {
            std::string text (size, '\0');
            const auto result = std::to_chars (text.data(), text.data() + text.size(), value, notation, precision);
            if (result.ec == std::errc())
            {
                text.resize ((size_t)(result.ptr - text.data()));
                return text;
            }
        }
    }

    /** Drops what a reader does not need: trailing zeros after the point (keeping one
        digit), and from an exponent its "+", its leading zeros, or all of it when zero.
        "1.500000e+06" becomes "1.5e6", "2.000000e-07" "2.0e-7", "0.000000e+00" "0.0". */
    std::string shorten (const std::string& text)
    {
        const auto e = text.find ('e');
        auto mantissa = text.substr (0, e);
        if (mantissa.find ('.') != std::string::npos)
        {
            mantissa.erase (mantissa.find_last_not_of ('0') + 1);
            if (mantissa.back() == '.')
                mantissa += '0';
        }
        if (e == std::string::npos)
            return mantissa;

        auto digits = text.substr (e + 1);
        const bool negative = digits.front() == '-';
        digits.erase (0, digits.find_first_not_of ("+-0"));
        return digits.empty() ? mantissa : mantissa + (negative ? "e-" : "e") + digits;
    }

    // Digits after the point for a value between 1e-5 and 1e6 that is not whole: sixteen
    // significant digits, as the framework writes them. Every float (all a parameter
    // holds) reads back exactly; a double may come back a bit or two away.
    int decimalsFor (double magnitude)
    {
        constexpr struct
        {
            double below;
            int decimals;
        } steps[] = {{1.0e-4, 20}, {1.0e-3, 19}, {1.0e-2, 18}, {1.0e-1, 17}, {1.0, 16},
                     {1.0e1, 15},  {1.0e2, 14},  {1.0e3, 13},  {1.0e4, 12},  {1.0e5, 11}};
        for (const auto& step : steps)
            if (magnitude < step.below)
                return step.decimals;
        return 10;
    }
} // namespace

juce::String fixed (double value, int decimals) { return format (value, std::chars_format::fixed, decimals); }

juce::String general (double value, int significant) { return format (value, std::chars_format::general, significant); }

juce::String exact (double value)
{
    const double magnitude = std::abs (value);
    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return shorten (format (value, std::chars_format::scientific, 15));
    if (value == std::trunc (value))
        return format (value, std::chars_format::fixed, 1);
    return shorten (format (value, std::chars_format::fixed, decimalsFor (magnitude)));
}
} // namespace ondrel::text
