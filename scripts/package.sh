#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the distribution packages: a Debian package and a .tar.gz of the same tree.
# They come from a build directory of their own, configured the way distributions want
# it: the update check left out, no tests and no benchmark. Only the plug-in formats and
# the render tool compile there, and ccache shares the compiles of the other builds.
#
#   scripts/package.sh                      (PACKAGE_BUILD_DIR overrides build-package)
#   PACKAGE_ARCH=arm64 scripts/package.sh   the same for 64-bit ARM, cross-built
#                                           (default directory build-package-arm64)
#
# The packages land in <build dir>/packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cross=()
case ${PACKAGE_ARCH:-native} in
native) build=${PACKAGE_BUILD_DIR:-$root/build-package} ;;
arm64)
  build=${PACKAGE_BUILD_DIR:-$root/build-package-arm64}
  # The cross toolchain, the arm64 libraries and the emulator the build runs its tools with.
  bash "$root/scripts/cross-arm64.sh" --install-only
  cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake")
  # dpkg-shlibdeps reads the arm64 libraries' dependency information.
  export DEB_HOST_ARCH=arm64
  ;;
*)
  echo "package.sh: PACKAGE_ARCH must be arm64 or unset, not ${PACKAGE_ARCH}" >&2
  exit 2
  ;;
esac
[ "${ONDREL_SKIP_SETUP:-0}" = 1 ] || bash "$root/scripts/setup.sh" --tests

# Compiles keyed on paths relative to the checkout, so this build directory reuses what
# the plain build compiled.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

# Binaries for distribution resolve every symbol at load time and then make their
# relocations read-only (what Debian's hardening asks of the linker; only the links change).
hardening="-Wl,-z,relro -Wl,-z,now"
cmake -S "$root" -B "$build" "${cross[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DONDREL_UPDATE_CHECK=OFF -DONDREL_BUILD_TESTS=OFF -DONDREL_BUILD_BENCH=OFF \
  -DCMAKE_EXE_LINKER_FLAGS="$hardening" -DCMAKE_SHARED_LINKER_FLAGS="$hardening" \
  -DCMAKE_MODULE_LINKER_FLAGS="$hardening" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
rm -rf "$build/packages"
(cd "$build" && cpack -G "DEB;TGZ" >/dev/null)
ls -1 "$build"/packages/*.deb "$build"/packages/*.tar.gz
