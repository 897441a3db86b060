# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for 64-bit ARM Linux with Debian's cross toolchain (crossbuild-essential-arm64)
# and the arm64 libraries installed side by side through multiarch (dpkg architecture
# arm64). scripts/cross-arm64.sh installs both and configures with this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 libraries live beside the build machine's in one tree (/usr/lib/aarch64-linux-gnu):
# the tree's root is the system root, and only the arm64 directories are searched for
# libraries and headers' package files. Programs (pkg-config, python3, JUCE's juceaide)
# are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# JUCE's modules are sources and its code generator a build-machine program: the one
# package the build machine has serves both architectures.
if(NOT JUCE_DIR)
    file(GLOB _ondrel_juce_dirs /usr/lib/x86_64-linux-gnu/cmake/JUCE-*)
    list(GET _ondrel_juce_dirs 0 _ondrel_juce_dir)
    set(JUCE_DIR "${_ondrel_juce_dir}" CACHE PATH "JUCE's CMake package")
endif()

# Build steps and tests that run a built program run it under user-mode emulation, with
# the cross toolchain's arm64 C library as the root for its loader.
#
# The root is a folder of the build's own that links to that library and holds a folder
# where /usr/bin/gsettings would be. The framework's windowing code asks gsettings for the
# desktop's theme when a program that loads the plug-in starts; under emulation the fork
# of a threaded program for it hangs in the child, which then spins on after the build
# step has finished (and keeps the step's output open). The emulator looks paths up under
# its root first, so the framework finds a folder, not a program, and asks nothing.
find_program(ONDREL_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(ONDREL_QEMU_AARCH64)
    set(_ondrel_qemu_root "${CMAKE_BINARY_DIR}/qemu-root")
    file(MAKE_DIRECTORY "${_ondrel_qemu_root}/usr/bin/gsettings")
    if(NOT EXISTS "${_ondrel_qemu_root}/lib")
        file(CREATE_LINK /usr/aarch64-linux-gnu/lib "${_ondrel_qemu_root}/lib" SYMBOLIC)
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR "${ONDREL_QEMU_AARCH64};-L;${_ondrel_qemu_root}")
endif()
