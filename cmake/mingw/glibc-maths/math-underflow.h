// SPDX-License-Identifier: GPL-3.0-or-later
// Raising the underflow exception for tiny results: no exceptions are looked at here.
#pragma once
#define math_check_force_underflow(x)
#define math_check_force_underflow_nonneg(x)
