// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64: a quiet NaN has the high bit of its fraction set.
#pragma once
#define HIGH_ORDER_BIT_IS_SET_FOR_SNAN 0
