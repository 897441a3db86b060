# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads GCC). The
# libraries Debian has no MinGW build of (expat and the image and audio codecs) are
# static builds in one folder of their own, ONDREL_MINGW_PREFIX; scripts/cross-windows.sh
# makes it and configures with this file. The same file builds those libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_ondrel_mingw x86_64-w64-mingw32)

# The POSIX flavour: the framework and our code use std::thread and std::mutex, which the
# win32 flavour of Debian's GCC 12 lacks.
set(CMAKE_C_COMPILER ${_ondrel_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_ondrel_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_ondrel_mingw}-windres)

set(ONDREL_MINGW_PREFIX "$ENV{ONDREL_MINGW_PREFIX}" CACHE PATH "Static MinGW builds of the third-party libraries")
# Checks the build makes in test projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ONDREL_MINGW_PREFIX)

# Libraries, headers and packages come from the MinGW tree and the prefix only, never from
# the build machine's /usr; programs (pkg-config, python3, JUCE's juceaide) are the build
# machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${_ondrel_mingw} ${ONDREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${ONDREL_MINGW_PREFIX}/lib/pkgconfig:/usr/${_ondrel_mingw}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# Every library is static: pkg-config lists what each one needs in turn (vorbisenc needs
# vorbis, FLAC needs ogg), in link order.
set(PKG_CONFIG_ARGN --static)

# Nothing that needs MinGW's own DLLs: its C++ runtime, libgcc and winpthread go inside
# each program and plug-in, which then import only Windows' system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# JUCE's modules are sources and its code generator a build-machine program: the build
# machine's package serves the cross build as it is.
if(NOT JUCE_DIR)
    file(GLOB _ondrel_juce_dirs /usr/lib/x86_64-linux-gnu/cmake/JUCE-*)
    if(_ondrel_juce_dirs)
        list(GET _ondrel_juce_dirs 0 _ondrel_juce_dir)
        set(JUCE_DIR "${_ondrel_juce_dir}" CACHE PATH "JUCE's CMake package")
    endif()
endif()

# Build steps and tests that run a built program run it under Wine.
find_program(ONDREL_WINE NAMES wine)
if(ONDREL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${ONDREL_WINE}")
endif()
