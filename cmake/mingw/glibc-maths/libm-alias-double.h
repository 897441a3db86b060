// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for an internal header of the GNU C library: its macros are in math_private.h.
#pragma once
#include "math_private.h"
