// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Counts every heap call the current thread makes while `countingHere` is set, at the C
// allocator, so it also sees what the framework's buffers (AudioBuffer, HeapBlock) take
// with malloc, calloc and realloc, and what a plug-in library loaded into the program
// takes. In a plain build the program defines the C allocator's entry points itself, over
// glibc's own (__libc_malloc and friends), which glibc supports for replacing malloc. A
// sanitizer owns those entry points: there the counts come from its allocation and release
// hooks. Include it in one source file of a test program.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ONDREL_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ONDREL_SANITIZER_HEAP 1
#endif
#endif

#if ONDREL_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#endif

namespace
{
// Only the thread that processes counts, so a framework thread elsewhere cannot spoil
// the figure.
thread_local bool countingHere = false;
std::atomic<long> allocations{0};
std::atomic<long> releases{0};

void countAllocation()
{
    if (countingHere)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void countRelease (const volatile void* p)
{
    if (countingHere && p != nullptr)
        releases.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

#if ONDREL_SANITIZER_HEAP
namespace
{
const bool hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks ([] (const volatile void*, size_t) { countAllocation(); },
                                               [] (const volatile void* p) { countRelease (p); }) != 0;
} // namespace
#else
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        countAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        countRelease (p);
        __libc_free (p);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept { return memalign (alignment, size); }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* valloc (size_t size) noexcept { return memalign ((size_t)sysconf (_SC_PAGESIZE), size); }
}
namespace
{
const bool hooksInstalled = true;
} // namespace
#endif
