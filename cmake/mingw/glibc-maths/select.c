// SPDX-License-Identifier: GPL-3.0-or-later
// The variant of each function the GNU C library would run on this CPU: its cosf with
// fused multiply-add when FMA and AVX2 are usable, its log with FMA and AVX2, else with
// FMA4, else SSE2 (glibc's AVX variant of log is the SSE2 code in other encodings, with
// the same results). "Usable" includes the operating system saving the AVX registers,
// which the compiler's own CPU checks include, as glibc's do. Any thread.
float ondrel_glibc_cosf_fma (float);
float ondrel_glibc_cosf_sse2 (float);
double ondrel_glibc_log_fma (double);
double ondrel_glibc_log_fma4 (double);
double ondrel_glibc_log_sse2 (double);

static int has_fma_and_avx2 (void)
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("avx2");
}

float ondrel_glibc_cosf (float x)
{
    return has_fma_and_avx2() ? ondrel_glibc_cosf_fma (x) : ondrel_glibc_cosf_sse2 (x);
}

double ondrel_glibc_log (double x)
{
    if (has_fma_and_avx2())
        return ondrel_glibc_log_fma (x);
    if (__builtin_cpu_supports ("fma4"))
        return ondrel_glibc_log_fma4 (x);
    return ondrel_glibc_log_sse2 (x);
}
