#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds for 64-bit Windows into build-windows/ with Debian's MinGW-w64, installing
# it (and Wine, to run what the build runs) when missing, as root or through sudo.
#
# Debian has MinGW builds of zlib only. The other libraries the framework and our code
# link (expat, libpng, libjpeg-turbo, libogg, libvorbis, FLAC) are built once, static,
# from Debian's own source packages (the versions Debian ships, with Debian's patches)
# into a prefix outside the checkout, named after their versions, and kept for the
# builds after. Two functions of the GNU C library go in too, for libFLAC: see
# cmake/mingw/glibc-maths/README.md. GoogleTest, for the unit-test programs, is built into
# the same prefix from the sources Debian's libgtest-dev installs (/usr/src/googletest).
#
# Usage: scripts/cross-windows.sh [target...] | --install-only | --libraries-only
#   Without targets: the render tool (build-windows/tools/ondrel-render.exe), the digest
#   of the signal path's double maths (build-windows/double_math_digest.exe) and the
#   unit-test programs listed in tests/windows-programs.txt, what the windows checks need.
#   "all": the VST3, the Standalone and render_host_test as well.
#   "package": "all", then the installer "build-windows/Ondrel Chorus-<version>-win64-setup.exe"
#   (Debian's nsis) and a .zip of the same files.
# BUILD_DIR overrides the build directory, ONDREL_MINGW_CACHE the folder that holds the
# sources and the prefixes. Compiles go through ccache like the native build's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-windows}
cache=${ONDREL_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ondrel}
toolchain=$root/cmake/toolchains/x86_64-w64-mingw32.cmake
triple=x86_64-w64-mingw32
# Source packages in build order (libpng needs zlib, libvorbis and FLAC need libogg, FLAC
# glibc's maths).
sources=(expat libpng1.6 libjpeg-turbo libogg libvorbis glibc flac)
# Raise when the recipe below changes what lands in the prefix, so a new one is built.
recipe=3

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

package=0
[ "${1:-}" != package ] || package=1
tools=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64
  cmake ninja-build ccache pkg-config dpkg-dev xz-utils libgtest-dev)
installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'; }
missing=()
((package == 0)) || tools+=(nsis zip)
for p in "${tools[@]}"; do installed "$p" || missing+=("$p"); done
if ((${#missing[@]})); then
  echo "cross-windows: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  rm -f "$build/CMakeCache.txt"
fi

# The libraries' sources come from the main archive's source index. Security updates
# replace a package's binaries but their sources may be missing from the security
# archive's index, so the main archive's deb-src entry is the one that matters.
has_main_sources() {
  grep -rqsE '^[[:space:]]*(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/ >/dev/null &&
    [ -n "$(apt-cache showsrc "${sources[0]}" 2>/dev/null | grep '^Version:')" ]
}
if ! has_main_sources; then
  echo "cross-windows: adding the main archive's source index"
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  $SUDO tee /etc/apt/sources.list.d/ondrel-debian-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $SUDO apt-get update -qq
fi

[ "${1:-}" != --install-only ] || exit 0

# Versions apt would fetch (the newest it knows), epochs dropped: they name the prefix.
source_version() {
  apt-cache showsrc --only-source "$1" | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1
}
declare -A version version_with_epoch
versions=()
for s in "${sources[@]}"; do
  version_with_epoch[$s]=$(source_version "$s")
  version[$s]=${version_with_epoch[$s]#*:}
  [ -n "${version[$s]}" ] || { echo "cross-windows: apt knows no source package $s" >&2; exit 1; }
  versions+=("$s-${version[$s]}")
done
# GoogleTest's sources are the installed package's (libgtest-dev depends on the package
# that holds them, googletest, of the same version).
googletest_sources=/usr/src/googletest
googletest_version=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || true)
googletest_version=${googletest_version#*:}
[ -n "$googletest_version" ] && [ -f "$googletest_sources/CMakeLists.txt" ] ||
  { echo "cross-windows: no GoogleTest sources in $googletest_sources (libgtest-dev)" >&2; exit 1; }
versions+=("googletest-$googletest_version")
gcc_version=$($triple-gcc-posix -dumpfullversion)
key=$(printf '%s_' "gcc-$gcc_version" "${versions[@]}" "r$recipe" | sed 's/_$//; s/[^A-Za-z0-9._+-]/_/g')
prefix=$cache/mingw-$key
downloads=$cache/mingw-sources

# The GNU C library's maths functions whose results must be Linux's on Windows (libFLAC's
# cosf and log, the signal path's tan, exp and pow), from its sources, in the variants
# glibc chooses between at run time, with the flags glibc gives them (-mfma -mavx2,
# -mfma4), beside the choice (cmake/mingw/glibc-maths).
build_glibc_maths() {
  local src=$1 out=$1/maths
  local shim=$root/cmake/mingw/glibc-maths ieee=$1/sysdeps/ieee754
  local cc=$triple-gcc-posix
  # glibc's x86 headers come before its generic ones, as in its own build.
  local common=(-O2 -fno-math-errno -I"$shim" -I"$src/sysdeps/x86/fpu")
  local float=("${common[@]}" -I"$ieee/flt-32") double=("${common[@]}" -I"$ieee/dbl-64")
  mkdir -p "$out"
  # Tables and helpers, one each.
  # (whose x86 table names its generic header from the source tree's top)
  $cc "${float[@]}" -idirafter "$src" -c "$src/sysdeps/x86/fpu/s_sincosf_data.c" -o "$out/sincosf_data.o"
  local data
  for data in e_log_data e_exp_data e_pow_log_data branred; do
    $cc "${double[@]}" -c "$ieee/dbl-64/$data.c" -o "$out/$data.o"
  done
  # name, source, the macro naming the function, its variants
  local entry name file macro variants variant flags base
  for entry in "cosf flt-32/s_cosf.c COSF sse2,fma" "log dbl-64/e_log.c __log sse2,fma,fma4" \
    "tan dbl-64/s_tan.c __tan sse2,fma,fma4" "exp dbl-64/e_exp.c __exp sse2,fma,fma4" \
    "pow dbl-64/e_pow.c __pow sse2,fma,fma4"; do
    read -r name file macro variants <<<"$entry"
    for variant in ${variants//,/ }; do
      case $variant in sse2) flags=() ;; fma) flags=(-mfma -mavx2) ;; fma4) flags=(-mfma4) ;; esac
      if [ "$name" = cosf ]; then base=("${float[@]}"); else base=("${double[@]}"); fi
      $cc "${base[@]}" "${flags[@]}" "-D$macro=ondrel_glibc_${name}_$variant" -c "$ieee/$file" -o "$out/${name}_$variant.o"
    done
  done
  $cc -O2 -c "$shim/select.c" -o "$out/select.o"
  $cc -O2 -I"$shim" -c "$shim/errors.c" -o "$out/errors.o"
  mkdir -p "$prefix.partial/lib"
  $triple-ar rcs "$prefix.partial/lib/libondrel_glibc_maths.a" "$out"/*.o
}

build_libraries() {
  local work=$prefix.work
  rm -rf "$work" "$prefix.partial"
  mkdir -p "$downloads" "$work"
  local s dsc dir cmake_common
  cmake_common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DONDREL_MINGW_PREFIX="$prefix.partial"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix.partial" -DCMAKE_PREFIX_PATH="$prefix.partial"
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -Wno-dev)
  for s in "${sources[@]}"; do
    # Source file names carry no epoch.
    dsc=$downloads/${s}_${version[$s]}.dsc
    [ -f "$dsc" ] || (cd "$downloads" && apt-get source --download-only "$s=${version_with_epoch[$s]}" >/dev/null 2>&1)
    dir=$work/$s
    dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
    echo "cross-windows: building $(basename "$dsc" .dsc) for Windows"
    if [ "$s" = glibc ]; then
      # In a subshell of its own, outside any test, so that its first failing step stops it.
      set +e
      (set -e && build_glibc_maths "$dir") >"$dir/maths.log" 2>&1
      local built=$?
      set -e
      ((built == 0)) || { tail -n 30 "$dir/maths.log"; return 1; }
      rm -rf "$dir"
      continue
    fi
    local src=$dir options=()
    case $s in
      expat)
        src=$dir/expat
        options=(-DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF
          -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF) ;;
      libpng1.6)
        options=(-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF) ;;
      libjpeg-turbo)
        # The SIMD code needs an assembler the build does not otherwise need; the
        # framework decodes only the odd embedded picture with it.
        options=(-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF) ;;
      libogg)
        options=(-DINSTALL_DOCS=OFF) ;;
      libvorbis) ;;
      flac)
        # Fortify and the stack protector need MinGW's libssp DLL.
        # Its encoder chooses each frame's coding in floating point, where its reordering
        # of sums (-fassociative-math, its own choice) makes the result depend on how the
        # compiler unrolls and vectorises: Debian's build optimises with -O2
        # -funroll-loops, not CMake's -O3, and so must this one to write the same frames.
        # Its cosf and log are glibc's, for the same reason.
        options=(-DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF
          -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_FORTIFY_SOURCE=OFF -DWITH_STACK_PROTECTOR=OFF
          "-DCMAKE_C_FLAGS_RELEASE=-O2 -funroll-loops -DNDEBUG"
          "-DCMAKE_C_FLAGS=-include $root/cmake/mingw/glibc-maths/flac-maths.h") ;;
    esac
    cmake -S "$src" -B "$dir/build" "${cmake_common[@]}" "${options[@]}" >"$dir/configure.log" 2>&1 ||
      { tail -n 30 "$dir/configure.log"; return 1; }
    case $s in
      expat)
        # Debian's security fixes test the feature switch's value (its own build defines
        # it as 1); the CMake build defines it empty.
        sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$dir/build/expat_config.h" ;;
    esac
    cmake --build "$dir/build" -j "$(nproc 2>/dev/null || echo 2)" >"$dir/build.log" 2>&1 ||
      { tail -n 30 "$dir/build.log"; return 1; }
    cmake --install "$dir/build" >/dev/null
    case $s in
      libjpeg-turbo)
        # The framework's JPEG code reads the library's internal header too, as Linux's
        # -dev package ships it.
        cp "$dir/jpegint.h" "$prefix.partial/include/"
        # The header defines its truth type (as Windows' own headers do, unsigned char)
        # only if those headers have not come first. The framework includes it inside a
        # namespace of its own after them and names the type there, so it is defined
        # every time: the same type again, which C and C++ allow.
        sed -i '/^#ifndef __RPCNDR_H__/,/^#endif/ { /^#ifndef __RPCNDR_H__/d; /^#endif/d }' \
          "$prefix.partial/include/jconfig.h" ;;
    esac
  done
  # GoogleTest without GoogleMock: no test program uses it.
  echo "cross-windows: building googletest $googletest_version for Windows"
  local started=$SECONDS
  dir=$work/googletest
  cmake -S "$googletest_sources" -B "$dir/build" "${cmake_common[@]}" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    >"$work/googletest-configure.log" 2>&1 || { tail -n 30 "$work/googletest-configure.log"; return 1; }
  cmake --build "$dir/build" -j "$(nproc 2>/dev/null || echo 2)" >"$work/googletest-build.log" 2>&1 ||
    { tail -n 30 "$work/googletest-build.log"; return 1; }
  cmake --install "$dir/build" >/dev/null
  echo "cross-windows: googletest built in $((SECONDS - started)) s"
  # The static libraries' users need to know they are static: expat's and FLAC's headers
  # otherwise declare every function as imported from a DLL.
  sed -i '/^Cflags:/ s/$/ -DXML_STATIC/' "$prefix.partial/lib/pkgconfig/expat.pc"
  sed -i '/^Cflags:/ s/$/ -DFLAC__NO_DLL/' "$prefix.partial/lib/pkgconfig/flac.pc"
  sed -i '/^Libs.private:/ s/$/ -londrel_glibc_maths/' "$prefix.partial/lib/pkgconfig/flac.pc"
  # The prefix's own paths in its package files are rewritten to where it ends up.
  grep -rlF "$prefix.partial" "$prefix.partial" | xargs -r sed -i "s|$prefix.partial|$prefix|g"
  # Only the libraries and their headers are needed: not their programs and manuals.
  rm -rf "$prefix.partial/bin" "$prefix.partial/share"
  printf '%s\n' "gcc-$gcc_version" "${versions[@]}" >"$prefix.partial/VERSIONS"
  mv "$prefix.partial" "$prefix"
  rm -rf "$work"
}

if [ ! -f "$prefix/VERSIONS" ]; then
  build_libraries
fi
echo "cross-windows: libraries in $prefix"
[ "${1:-}" != --libraries-only ] || exit 0

# The unit-test programs the windows checks run, from the list they read too.
programs=()
while read -r program _; do
  case $program in '' | '#'*) ;; *) programs+=("$program") ;; esac
done <"$root/tests/windows-programs.txt"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(ondrel-render double_math_digest "${programs[@]}")
elif [ "${targets[*]}" = all ] || ((package)); then
  targets=(ondrel-render double_math_digest OndrelChorus_VST3 OndrelChorus_Standalone "${programs[@]}" render_host_test)
fi

# A prefix built for other versions leaves the configured directory pointing elsewhere; one
# configured before the tests were built here has them switched off.
if [ -f "$build/CMakeCache.txt" ] && { ! grep -qxF "ONDREL_MINGW_PREFIX:PATH=$prefix" "$build/CMakeCache.txt" ||
  ! grep -qx 'ONDREL_BUILD_TESTS:BOOL=ON' "$build/CMakeCache.txt"; }; then
  rm -f "$build/CMakeCache.txt"
fi
export ONDREL_MINGW_PREFIX=$prefix
# Wine keeps its settings in a folder of the build's own, so the build never touches the
# user's, and says nothing about what it has not implemented.
export WINEPREFIX=${WINEPREFIX:-$build/wine} WINEDEBUG=${WINEDEBUG:--all}
# The tests without the benchmark, which has no Windows build of its library here.
ONDREL_WITH_TESTS="" BUILD_DIR=$build \
  CMAKE_ARGS="-DCMAKE_TOOLCHAIN_FILE=$toolchain -DONDREL_MINGW_PREFIX=$prefix -DONDREL_BUILD_TESTS=ON -DONDREL_BUILD_BENCH=OFF ${CMAKE_ARGS:-}" \
  bash "$root/scripts/build.sh" "${targets[@]}"
echo "cross-windows: built ${targets[*]} in $build"
# The Wine folder the checks share, made once here: checks starting side by side would
# otherwise each find it missing and set it up at the same time.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 && wineserver --wait || echo "cross-windows: could not set up Wine in $WINEPREFIX" >&2
fi

((package)) || exit 0

# The installer and the zip hold the same files, staged as the installer lays them out.
product="Ondrel Chorus"
version=$(sed -n 's/^!define PRODUCT_VERSION "\(.*\)"$/\1/p' "$build/installer/version.nsh")
[ -n "$version" ] || { echo "cross-windows: no version in $build/installer/version.nsh" >&2; exit 1; }
artefacts=$build/OndrelChorus_artefacts/Release
stage=$build/installer/stage
rm -rf "$stage"
mkdir -p "$stage/program" "$stage/vst3"
cp "$artefacts/Standalone/$product.exe" "$build/tools/ondrel-render.exe" "$root/LICENSE" \
  "$artefacts/LICENSE-ReadexPro.txt" "$stage/program/"
cp -r "$artefacts/VST3/$product.vst3" "$stage/vst3/"
setup="$build/$product-$version-win64-setup.exe"
archive="$build/$product-$version-win64.zip"
makensis -V2 -NOCD -DSTAGE="$stage" -DVERSION_FILE="$build/installer/version.nsh" -DOUTFILE="$setup" \
  "$root/packaging/windows/installer.nsi"
rm -f "$archive"
(cd "$stage" && zip -qr -X "$archive" program vst3)
echo "cross-windows: packaged $setup and $archive"
