// SPDX-License-Identifier: GPL-3.0-or-later
// What the GNU C library's maths functions need of its internal headers when compiled on
// their own: no symbol visibility, aliases, versions or SVID compatibility.
#pragma once
#define attribute_hidden
#define libm_alias_float(from, to)
#define libm_alias_double(from, to)
#define libm_alias_double_other(from, to)
#define libm_alias_finite(from, to)
#define strong_alias(from, to)
#define hidden_def(name)
#define versioned_symbol(library, local, symbol, version)
#define __set_errno(value) ((void)0)
#define LIBM_SVID_COMPAT 0
#ifndef __glibc_likely
#define __glibc_likely(condition) __builtin_expect ((condition), 1)
#define __glibc_unlikely(condition) __builtin_expect ((condition), 0)
#endif
// Names of our own for the functions the maths functions share (errors.c, and the
// reduction of large tangent arguments), so that nothing else linked can take them.
#define __math_uflow ondrel_glibc_math_uflow
#define __math_may_uflow ondrel_glibc_math_may_uflow
#define __math_oflow ondrel_glibc_math_oflow
#define __math_check_uflow ondrel_glibc_math_check_uflow
#define __math_check_oflow ondrel_glibc_math_check_oflow
#define __math_invalidf ondrel_glibc_math_invalidf
#define __math_invalid ondrel_glibc_math_invalid
#define __math_divzero ondrel_glibc_math_divzero
#define __branred ondrel_glibc_branred
