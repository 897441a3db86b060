# SPDX-License-Identifier: GPL-3.0-or-later
# What a Windows build needs beyond the Linux one. Debian's framework decodes and encodes
# PNG and JPEG with the system's libraries but links them only on Linux: here they come
# from the MinGW prefix (see cmake/toolchains/x86_64-w64-mingw32.cmake), zlib from
# Debian's MinGW package.
pkg_check_modules(ONDREL_WINDOWS_IMAGES REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
target_link_libraries(ondrel_juce PUBLIC PkgConfig::ONDREL_WINDOWS_IMAGES)
