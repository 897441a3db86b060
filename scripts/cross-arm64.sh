#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds for 64-bit ARM Linux into build-arm64/ with Debian's cross toolchain and
# the arm64 libraries (multiarch), installing both when they are missing (as root, or
# through sudo), and qemu-user to run what the build runs.
#
# Usage: scripts/cross-arm64.sh [target...] | --install-only
#   Without targets: the render tool (build-arm64/tools/ondrel-render) and the unit-test
#   programs listed in tests/arm64-programs.txt, what the arm64 checks need.
#   "all": the plug-in formats, the Standalone and every program as well.
# BUILD_DIR overrides the directory. Compiles go through ccache like the native build's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-arm64}

# Build-machine tools, then the target's libraries: the native build's -dev packages
# for arm64 (their versions must match the build machine's, so apt may upgrade those too).
tools=(crossbuild-essential-arm64 qemu-user ccache cmake pkg-config)
libraries=(
  libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libflac-dev libvorbis-dev libogg-dev libexpat1-dev libjpeg-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'; }
missing=()
for p in "${tools[@]}"; do
  case $p in qemu-user) installed qemu-user || installed qemu-user-static || missing+=("$p") ;; *) installed "$p" || missing+=("$p") ;; esac
done
for p in "${libraries[@]}"; do installed "$p:arm64" || missing+=("$p:arm64"); done
if ((${#missing[@]})); then
  echo "cross-arm64: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx arm64 || $SUDO dpkg --add-architecture arm64
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  # A configure that ran before they were there cached their absence (JUCE's checks do).
  rm -f "$build/CMakeCache.txt"
fi

[ "${1:-}" != --install-only ] || exit 0

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(ondrel-render)
  while read -r program _; do
    case $program in '' | '#'*) ;; *) targets+=("$program") ;; esac
  done <"$root/tests/arm64-programs.txt"
elif [ "${targets[*]}" = all ]; then
  targets=(all)
fi

# The emulator runs the built programs the build itself needs (the test programs' case
# lists, the LV2 metadata steps); the toolchain file says how.
if [ "${targets[*]}" = all ]; then
  BUILD_DIR=$build CMAKE_ARGS="-DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchains/aarch64-linux-gnu.cmake ${CMAKE_ARGS:-}" \
    bash "$root/scripts/build.sh"
else
  BUILD_DIR=$build CMAKE_ARGS="-DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchains/aarch64-linux-gnu.cmake ${CMAKE_ARGS:-}" \
    bash "$root/scripts/build.sh" "${targets[@]}"
fi
echo "cross-arm64: built ${targets[*]} in $build"
