#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The arm64 Debian package (PACKAGE_ARCH=arm64 scripts/package.sh, cross-built): lintian
# without errors or warnings, the arm64 architecture and dependencies, arm64 binaries for
# every program and plug-in, and the packaged render tool, under user-mode emulation,
# rendering as this machine's does, bit for bit.
#
# Usage: arm64_package_check.sh <source root> <package build dir> <version> <native render tool>
set -euo pipefail
root=$1
build=$2
version=$3
native=$4
status=0
fail() {
  echo "arm64 package: $*"
  status=1
}

PACKAGE_ARCH=arm64 PACKAGE_BUILD_DIR="$build" ONDREL_SKIP_SETUP=1 bash "$root/scripts/package.sh"
deb="$build/packages/ondrel-chorus_${version}_arm64.deb"
[ -f "$deb" ] || { echo "arm64 package: no $deb"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! lintian --fail-on error,warning --display-level ">=warning" "$deb" >"$work/lintian" 2>&1; then
  cat "$work/lintian"
  fail "lintian reports errors or warnings"
fi

[ "$(dpkg-deb --field "$deb" Architecture)" = arm64 ] || fail "architecture $(dpkg-deb --field "$deb" Architecture)"
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libc6 libfreetype6; do
  grep -q "$lib" <<<"$depends" || fail "Depends does not name $lib: $depends"
done

dpkg-deb -x "$deb" "$work/root"
# ELF machine 183 is AArch64.
machine() { od -An -tu2 -j18 -N2 "$1" | tr -d ' '; }
for binary in "usr/bin/ondrel-chorus" "usr/bin/ondrel-render" \
  "usr/lib/lv2/Ondrel Chorus.lv2/libOndrel Chorus.so" \
  "usr/lib/vst3/Ondrel Chorus.vst3/Contents/aarch64-linux/Ondrel Chorus.so"; do
  if [ ! -f "$work/root/$binary" ]; then
    fail "$binary is missing"
  elif [ "$(machine "$work/root/$binary")" != 183 ]; then
    fail "$binary is not an arm64 binary"
  fi
done

# One render with the packaged tool: a second of a swept sine through preset 3.
python3 - "$work/in.wav" <<'PY'
import math, struct, sys
rate, frames, phase = 48000, bytearray(), 0.0
for i in range(rate):
    phase += 110.0 * (40.0 ** (i / rate)) / rate
    s = 0.5 * math.sin(2 * math.pi * phase)
    frames += struct.pack("<ff", s, -s)
fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * 8, 8, 32)
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(frames)) + b"WAVE")
    f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(frames)) + bytes(frames))
PY
qemu=$(command -v qemu-aarch64 || command -v qemu-aarch64-static)
"$native" "$work/in.wav" "$work/native.wav" --preset 3 >/dev/null
QEMU_LD_PREFIX=/usr/aarch64-linux-gnu "$qemu" "$work/root/usr/bin/ondrel-render" "$work/in.wav" "$work/arm64.wav" \
  --preset 3 >/dev/null || fail "the packaged render tool failed"
cmp -s "$work/native.wav" "$work/arm64.wav" || fail "the packaged render tool's output differs from this machine's"

[ $status -ne 0 ] || echo "arm64 package: $(basename "$deb") checked"
exit $status
