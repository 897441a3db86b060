// SPDX-License-Identifier: GPL-3.0-or-later
// The variant of each function the GNU C library would run on this CPU, chosen as glibc
// chooses: with fused multiply-add when FMA and AVX2 are usable; else, for the double
// functions, with FMA4 when that is; else SSE2 (glibc's AVX variants are the SSE2 code in
// other encodings, with the same results). "Usable" includes the operating system saving
// the AVX registers, which the compiler's CPU checks include, as glibc's do. Any thread.
float ondrel_glibc_cosf_fma (float);
float ondrel_glibc_cosf_sse2 (float);
#define DOUBLE_VARIANTS(name)                                                                                          \
    double ondrel_glibc_##name##_fma (double);                                                                         \
    double ondrel_glibc_##name##_fma4 (double);                                                                        \
    double ondrel_glibc_##name##_sse2 (double);
DOUBLE_VARIANTS (log)
DOUBLE_VARIANTS (tan)
DOUBLE_VARIANTS (exp)
double ondrel_glibc_pow_fma (double, double);
double ondrel_glibc_pow_fma4 (double, double);
double ondrel_glibc_pow_sse2 (double, double);

enum variant
{
    sse2,
    fma4,
    fma
};

static enum variant usable (void)
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("fma") && __builtin_cpu_supports ("avx2"))
        return fma;
    return __builtin_cpu_supports ("fma4") ? fma4 : sse2;
}

float ondrel_glibc_cosf (float x) { return usable() == fma ? ondrel_glibc_cosf_fma (x) : ondrel_glibc_cosf_sse2 (x); }

#define DOUBLE_CHOICE(name)                                                                                            \
    double ondrel_glibc_##name (double x)                                                                              \
    {                                                                                                                  \
        switch (usable())                                                                                              \
        {                                                                                                              \
        case fma:                                                                                                      \
            return ondrel_glibc_##name##_fma (x);                                                                      \
        case fma4:                                                                                                     \
            return ondrel_glibc_##name##_fma4 (x);                                                                     \
        default:                                                                                                       \
            return ondrel_glibc_##name##_sse2 (x);                                                                     \
        }                                                                                                              \
    }
DOUBLE_CHOICE (log)
DOUBLE_CHOICE (tan)
DOUBLE_CHOICE (exp)

double ondrel_glibc_pow (double x, double y)
{
    switch (usable())
    {
    case fma:
        return ondrel_glibc_pow_fma (x, y);
    case fma4:
        return ondrel_glibc_pow_fma4 (x, y);
    default:
        return ondrel_glibc_pow_sse2 (x, y);
    }
}
