// SPDX-License-Identifier: GPL-3.0-or-later
// Included before everything else in each libFLAC source of the Windows build: its cosf
// and log become the GNU C library's (see README.md). The C library's declarations come
// first, so the new names only change the calls.
#pragma once
#include <math.h>

float ondrel_glibc_cosf (float);
double ondrel_glibc_log (double);

#define cosf ondrel_glibc_cosf
#define log ondrel_glibc_log
