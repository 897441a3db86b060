# SPDX-License-Identifier: GPL-3.0-or-later
# What a Windows build needs beyond the Linux one. Debian's framework decodes and encodes
# PNG and JPEG with the system's libraries but links them only on Linux: here they come
# from the MinGW prefix (see cmake/toolchains/x86_64-w64-mingw32.cmake), zlib from
# Debian's MinGW package.
# zlib serves the engine part (the core's compression), the image libraries the GUI part.
pkg_check_modules(ONDREL_WINDOWS_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(ONDREL_WINDOWS_IMAGES REQUIRED IMPORTED_TARGET libpng libjpeg)
target_link_libraries(ondrel_juce_engine PUBLIC PkgConfig::ONDREL_WINDOWS_ZLIB)
target_link_libraries(ondrel_juce_gui PUBLIC PkgConfig::ONDREL_WINDOWS_IMAGES)

# The GNU C library's maths functions the signal path calls (src/maths/DoubleMath.h),
# built into the prefix by scripts/cross-windows.sh.
find_library(ONDREL_GLIBC_MATHS_LIBRARY ondrel_glibc_maths PATHS "${ONDREL_MINGW_PREFIX}/lib" NO_DEFAULT_PATH REQUIRED)
add_library(ondrel_glibc_maths STATIC IMPORTED)
set_target_properties(ondrel_glibc_maths PROPERTIES IMPORTED_LOCATION "${ONDREL_GLIBC_MATHS_LIBRARY}"
    INTERFACE_COMPILE_DEFINITIONS ONDREL_GLIBC_MATHS=1)

# The installer (scripts/cross-windows.sh package) takes its version from here.
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/version.nsh.in" "${CMAKE_BINARY_DIR}/installer/version.nsh" @ONLY)
