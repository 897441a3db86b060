# SPDX-License-Identifier: GPL-3.0-or-later
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's JUCE uses the system codecs instead of bundling them.
pkg_check_modules(ONDREL_CODECS REQUIRED IMPORTED_TARGET vorbis vorbisenc vorbisfile ogg flac)
# The saved state's XML reader.
pkg_check_modules(ONDREL_EXPAT REQUIRED IMPORTED_TARGET expat)
# Newer expat (and Debian 12's security updates) may hold a large tag back until more
# text arrives; the reader switches that off where it exists (see SavedState.cpp).
include(CheckSymbolExists)
set(CMAKE_REQUIRED_INCLUDES ${ONDREL_EXPAT_INCLUDE_DIRS})
set(CMAKE_REQUIRED_LIBRARIES ${ONDREL_EXPAT_LINK_LIBRARIES})
set(CMAKE_REQUIRED_QUIET ON)
check_symbol_exists(XML_SetReparseDeferralEnabled expat.h ONDREL_EXPAT_HAS_REPARSE_DEFERRAL)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_LIBRARIES)
unset(CMAKE_REQUIRED_QUIET)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Our own code rounds every floating-point step as written, on every compiler: no fused
# multiply-add unless the code asks for one (some toolchains fuse by default, arm64 ones
# among them), so a setting sounds the same on every platform.
add_library(ondrel_exact_fp INTERFACE)
target_compile_options(ondrel_exact_fp INTERFACE $<IF:$<CXX_COMPILER_ID:MSVC>,/fp:precise,-ffp-contract=off>)

# Warnings and floating-point rules for our own code only; JUCE's sources compile with
# their defaults.
add_library(ondrel_warnings INTERFACE)
target_link_libraries(ondrel_warnings INTERFACE juce::juce_recommended_warning_flags ondrel_exact_fp)
