// SPDX-License-Identifier: GPL-3.0-or-later
// The GNU C library's barriers against the compiler moving or dropping an evaluation.
#pragma once
// The "+m" operand tells the compiler that the empty asm may read and rewrite the stored copy. It
// therefore can't fold x at compile time or carry what it knows of x past this point, and the
// result is whatever the copy then holds.
#define math_opt_barrier(x)                                                                                            \
    ({                                                                                                                 \
        __typeof (x) barrier_value = (x);                                                                              \
        __asm("" : "+m"(barrier_value));                                                                               \
        barrier_value;                                                                                                 \
    })
// Yields no value. The copy is only an input, and volatile keeps the asm, so x is evaluated and
// stored even where its result goes unused.
#define math_force_eval(x)                                                                                             \
    ({                                                                                                                 \
        __typeof (x) barrier_value = (x);                                                                              \
        __asm __volatile__("" : : "m"(barrier_value));                                                                 \
    })
