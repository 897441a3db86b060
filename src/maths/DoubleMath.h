// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The double-precision C library functions whose results reach the audio: the
// crossover's cutoff coefficients (tan) and glide (exp), and where a voice's drift stands
// after a seek (pow). Our renders and golden files were made with the GNU C library; other
// C libraries round these differently in the last bit now and then (Windows' runtime in
// one cutoff's tangent in a hundred, one drift power in 600), and a coefficient one step off changes the output. So
// they are the GNU C library's on every system: its own on Linux, and on Windows its code
// compiled from Debian's sources into the build's libraries (cmake/mingw/glibc-maths),
// which runs the variant glibc itself would choose on that CPU.
//
// Any thread; no state.

#include <cmath>

#if ONDREL_GLIBC_MATHS
extern "C"
{
    double ondrel_glibc_tan (double);
    double ondrel_glibc_exp (double);
    double ondrel_glibc_pow (double, double);
}
#endif

namespace ondrel::dmath
{
#if ONDREL_GLIBC_MATHS
inline double tan (double x) noexcept { return ondrel_glibc_tan (x); }
inline double exp (double x) noexcept { return ondrel_glibc_exp (x); }
inline double pow (double x, double y) noexcept { return ondrel_glibc_pow (x, y); }
#else
inline double tan (double x) noexcept { return std::tan (x); }
inline double exp (double x) noexcept { return std::exp (x); }
inline double pow (double x, double y) noexcept { return std::pow (x, y); }
#endif
} // namespace ondrel::dmath
