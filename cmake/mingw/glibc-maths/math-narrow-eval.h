// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 evaluates doubles in double (SSE2): narrowing is the value itself.
#pragma once
#define math_narrow_eval(x) (x)
