// SPDX-License-Identifier: GPL-3.0-or-later
// The GNU C library's word order of a double, as its own endian.h gives it inside the
// library: x86-64 is little-endian, the high word second.
#pragma once
#if __has_include_next(<endian.h>)
#include_next <endian.h>
#endif
#define LITTLE_ENDI 1
#define HIGH_HALF 1
#define LOW_HALF 0
