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

# The installer (scripts/cross-windows.sh package) takes its version from here.
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/version.nsh.in" "${CMAKE_BINARY_DIR}/installer/version.nsh" @ONLY)
