// SPDX-License-Identifier: GPL-3.0-or-later
// What the GNU C library's cosf and log need of its internal headers when compiled on
// their own: no symbol visibility, aliases or SVID compatibility.
#pragma once
#define attribute_hidden
#define libm_alias_float(from, to)
#define libm_alias_double(from, to)
#define libm_alias_double_other(from, to)
#define libm_alias_finite(from, to)
#define strong_alias(from, to)
#define LIBM_SVID_COMPAT 0
#ifndef __glibc_likely
#define __glibc_likely(condition) __builtin_expect ((condition), 1)
#define __glibc_unlikely(condition) __builtin_expect ((condition), 0)
#endif
