#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures (once) and builds the given targets in one build directory.
# Usage: scripts/build.sh [target...]   (BUILD_DIR overrides the directory)
#
# ONDREL_WITH_TESTS=0 configures a new build directory without the tests and the
# benchmark (the plug-ins need none of their libraries); =1 switches them on, in a new
# directory or in one configured without them. Unset, the directory keeps what it has
# (a new one gets them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# Compiles keyed on paths relative to the checkout, so build directories side by side
# (this one and the package build, say) share them through ccache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
with_tests=${ONDREL_WITH_TESTS:-}
if [ ! -f "$build/CMakeCache.txt" ]; then
  options=()
  [ "$with_tests" = 0 ] && options=(-DONDREL_BUILD_TESTS=OFF -DONDREL_BUILD_BENCH=OFF)
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${options[@]}" ${CMAKE_ARGS:-}
elif [ "$with_tests" = 1 ] && grep -q '^ONDREL_BUILD_TESTS:BOOL=OFF' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -DONDREL_BUILD_TESTS=ON -DONDREL_BUILD_BENCH=ON
fi
jobs=$(nproc 2>/dev/null || echo 2)
if [ $# -eq 0 ]; then
  cmake --build "$build" -j "$jobs"
else
  # A target the build files do not know yet (the sources added it since they were
  # written) is only found after configuring again, which building "all" does by itself.
  cmake "$build" >/dev/null
  cmake --build "$build" -j "$jobs" --target "$@"
fi
