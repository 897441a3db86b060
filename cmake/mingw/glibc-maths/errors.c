// SPDX-License-Identifier: GPL-3.0-or-later
// The error results the GNU C library's cosf and log return through these (a NaN for an
// invalid argument, an infinity for log (0)), without errno.
#include <stdint.h>

float __math_invalidf (float x) { return (x - x) / (x - x); }

double __math_invalid (double x) { return (x - x) / (x - x); }

double __math_divzero (uint32_t sign)
{
    double y = sign ? -1.0 : 1.0;
    return y / 0.0;
}
