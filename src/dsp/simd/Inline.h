// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the signal path's inner loops: work that must be inlined into the loop that runs it
// (a call per sample or per pack would cost more than the code it saves, and the states
// stay in registers), and work that must stay out of it.
#if defined(__GNUC__) || defined(__clang__)
#define ONDREL_ALWAYS_INLINE inline __attribute__ ((always_inline))
#define ONDREL_NEVER_INLINE __attribute__ ((noinline))
#else
#define ONDREL_ALWAYS_INLINE __forceinline
#define ONDREL_NEVER_INLINE __declspec(noinline)
#endif
