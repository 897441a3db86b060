#!/usr/bin/env bash
# Builds the distribution packages: a Debian package and a .tar.gz of the same tree.
# They come from a build directory of their own, configured the way distributions want
# it: the update check left out, no tests and no benchmark. Only the plug-in formats and
# the render tool compile there, and ccache shares the compiles of the other builds.
#
#   scripts/package.sh        (PACKAGE_BUILD_DIR overrides build-package)
#
# The packages land in <build dir>/packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PACKAGE_BUILD_DIR:-$root/build-package}
[ "${ONDREL_SKIP_SETUP:-0}" = 1 ] || bash "$root/scripts/setup.sh"

# Compiles keyed on paths relative to the checkout, so this build directory reuses what
# the plain build compiled.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DONDREL_UPDATE_CHECK=OFF -DONDREL_BUILD_TESTS=OFF -DONDREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
rm -rf "$build/packages"
(cd "$build" && cpack -G "DEB;TGZ" >/dev/null)
ls -1 "$build"/packages/*.deb "$build"/packages/*.tar.gz
