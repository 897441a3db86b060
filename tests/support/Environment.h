// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Setting and removing the process's environment variables from a test, on Linux and on
// Windows, whose C library has neither setenv nor unsetenv. What std::getenv reads is
// changed either way. Not thread-safe: call it from the test's own thread only.
#include <cstdlib>

namespace ondrel::test
{
inline void setEnvironmentVariable (const char* name, const char* value)
{
#ifdef _WIN32
    _putenv_s (name, value);
#else
    setenv (name, value, 1);
#endif
}

inline void removeEnvironmentVariable (const char* name)
{
#ifdef _WIN32
    // An empty value removes the variable there.
    _putenv_s (name, "");
#else
    unsetenv (name);
#endif
}
} // namespace ondrel::test
