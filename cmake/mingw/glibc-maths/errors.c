// SPDX-License-Identifier: GPL-3.0-or-later
// The special results the GNU C library's maths functions return through these, as its
// own math_err.c forms them (an overflow or underflow as a product that rounds to the
// infinity or zero of the sign, a NaN for an invalid argument), without errno.
#include "math_private.h"

#include <stdint.h>

static double xflow (uint32_t sign, double y)
{
    volatile double signed_y = sign ? -y : y;
    return signed_y * y;
}

double __math_uflow (uint32_t sign) { return xflow (sign, 0x1p-767); }

double __math_may_uflow (uint32_t sign) { return xflow (sign, 0x1.8p-538); }

double __math_oflow (uint32_t sign) { return xflow (sign, 0x1p769); }

double __math_check_uflow (double y) { return y; }

double __math_check_oflow (double y) { return y; }

float __math_invalidf (float x) { return (x - x) / (x - x); }

double __math_invalid (double x) { return (x - x) / (x - x); }

double __math_divzero (uint32_t sign)
{
    double y = sign ? -1.0 : 1.0;
    return y / 0.0;
}
