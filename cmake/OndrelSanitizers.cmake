# SPDX-License-Identifier: GPL-3.0-or-later
# Sanitizer builds. The flags are global (set before the JUCE library is defined), so the
# framework, our code and the tests are all instrumented alike: ThreadSanitizer in
# particular only sees a race when both sides of it are instrumented.
#
#   ONDREL_SANITIZE  AddressSanitizer + UndefinedBehaviorSanitizer, one build
#   ONDREL_TSAN      ThreadSanitizer
#   ONDREL_FUZZ      coverage instrumentation for libFuzzer and the saved-state fuzzer
#                    in fuzz/ (clang only; usually together with ONDREL_SANITIZE, so one
#                    build serves both the sanitized test suite and the fuzzer)
#
# Each needs its own build directory. Run the programs with the options that
# scripts/sanitizers.sh exports: with them every finding stops the program, except the
# few inside system libraries that tests/sanitizers/*.supp lists (undefined behaviour is
# compiled recoverable so that those suppressions can apply). Line tables (-g1 /
# -gline-tables-only) give readable reports at a fraction of the compile time and size
# that full debug info costs.

if(ONDREL_SANITIZE AND ONDREL_TSAN)
    message(FATAL_ERROR "ONDREL_SANITIZE and ONDREL_TSAN cannot share a build: use two build directories")
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(ONDREL_SANITIZER_DEBUG_INFO -gline-tables-only)
else()
    set(ONDREL_SANITIZER_DEBUG_INFO -g1)
endif()

if(ONDREL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer ${ONDREL_SANITIZER_DEBUG_INFO})
    add_link_options(-fsanitize=address,undefined)
endif()

if(ONDREL_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer ${ONDREL_SANITIZER_DEBUG_INFO})
    add_link_options(-fsanitize=thread)
endif()

option(ONDREL_FUZZ "Build the saved-state fuzzer (clang only)" OFF)
if(ONDREL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "ONDREL_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Coverage feedback everywhere the fuzzer reaches; libFuzzer's main only in the fuzzer.
    add_compile_options(-fsanitize=fuzzer-no-link)
    # The fuzzer links the processor library, which the top-level list defines further
    # down: define it once everything else is.
    cmake_language(DEFER CALL include "${PROJECT_SOURCE_DIR}/fuzz/fuzz.cmake")
endif()
