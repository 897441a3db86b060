// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <clocale>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>

// Process-wide locales a host may install, for tests that our number texts ignore them.
namespace ondrel::test
{
/** Numbers as much of Europe writes them: "1.500,25". */
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

/** A comma-decimal, digit-grouping locale built here, so no system locale has to exist. */
inline std::locale commaDecimalLocale() { return std::locale (std::locale::classic(), new CommaDecimal); }

/** The first installed system locale that writes a comma as the decimal separator, or
    an empty name. scripts/setup.sh generates de_DE.UTF-8; Windows has its own names for
    its locales, and every Windows (and Wine) has them. */
inline std::string systemCommaLocaleName()
{
    for (const char* name :
         {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "German_Germany.1252", "French_France.1252"})
    {
        const std::string previous = std::setlocale (LC_NUMERIC, nullptr);
        const bool exists = std::setlocale (LC_NUMERIC, name) != nullptr;
        const bool comma = exists && std::localeconv()->decimal_point[0] == ',';
        std::setlocale (LC_NUMERIC, previous.c_str());
        if (comma)
            return name;
    }
    return {};
}

/** Installs a global C++ locale for a scope; a named one sets the C locale too. */
class ScopedGlobalLocale
{
public:
    explicit ScopedGlobalLocale (const std::locale& locale)
        : previousC (std::setlocale (LC_ALL, nullptr)), previous (std::locale::global (locale))
    {
    }
    ~ScopedGlobalLocale()
    {
        std::locale::global (previous);
        std::setlocale (LC_ALL, previousC.c_str());
    }

private:
    std::string previousC;
    std::locale previous;
};

/** Sets only the C locale's number category for a scope. */
class ScopedNumericCLocale
{
public:
    explicit ScopedNumericCLocale (const std::string& name) : previous (std::setlocale (LC_NUMERIC, nullptr))
    {
        std::setlocale (LC_NUMERIC, name.c_str());
    }
    ~ScopedNumericCLocale() { std::setlocale (LC_NUMERIC, previous.c_str()); }

private:
    std::string previous;
};
} // namespace ondrel::test

namespace ondrel::test
{
/** Runs `check (where)` under each locale a host may install, where this system has it:
    the comma-decimal one built here as the global C++ locale, and (with `system`) an
    installed comma locale, once as the global C++ locale (which sets the C locale too)
    and once as the C locale's number category only. */
template <typename Check> void underCommaLocales (bool system, Check&& check)
{
    if (!system)
    {
        ScopedGlobalLocale comma (commaDecimalLocale());
        check (std::string ("comma-decimal global locale"));
        return;
    }
    const auto name = systemCommaLocaleName();
    // The C++ library of the Windows build knows no named locale but "C" (so a host there
    // cannot install one in our C++ library either): there only the C locale changes.
    std::optional<std::locale> named;
    try
    {
        named.emplace (name);
    }
    catch (const std::runtime_error&)
    {
    }
    if (named.has_value())
    {
        ScopedGlobalLocale global (*named);
        check (name + " as the global locale");
    }
    ScopedNumericCLocale numeric (name);
    check (name + " as the C locale's LC_NUMERIC");
}
} // namespace ondrel::test
