#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The arm64 build (scripts/cross-arm64.sh) against this machine's, under user-mode emulation.
#
# Usage: arm64_check.sh render NATIVE_RENDER_TOOL ARM64_BUILD_DIR
#          Renders a table of settings with both render tools and compares the output
#          files byte for byte: the defaults, every factory preset, Bloom, spreads below
#          0.05, 44.1, 48 and 96 kHz, mono and stereo, settings changed mid-render. The
#          arm64 tool runs on its fastest path (NEON) and, for some rows, on the portable
#          one as well; one line per row either way.
#        arm64_check.sh unit ARM64_TEST_PROGRAM [GTEST_ARGUMENTS...]
#          Runs one arm64 unit-test program.
# Exits 77 (skipped) when the arm64 build or the emulator is missing.
set -euo pipefail
mode=${1:-}
qemu=$(command -v qemu-aarch64 || command -v qemu-aarch64-static || true)
export QEMU_LD_PREFIX=${QEMU_LD_PREFIX:-/usr/aarch64-linux-gnu}
# ELF machine 183 is AArch64.
is_arm64() { [ "$(od -An -tu2 -j18 -N2 "$1" | tr -d ' ')" = 183 ]; }
skip() {
  echo "skipped: $1 (run scripts/cross-arm64.sh, or scripts/test.sh with ONDREL_ARM64=1)"
  exit 77
}
[ -n "$qemu" ] || skip "no qemu-aarch64"
[ -d "$QEMU_LD_PREFIX" ] || skip "no arm64 C library in $QEMU_LD_PREFIX"

case $mode in
unit)
  program=$2
  [ -x "$program" ] || skip "no arm64 build of $(basename "$program")"
  is_arm64 "$program" || { echo "$program is not an arm64 program"; exit 1; }
  exec "$qemu" "$program" --gtest_brief=1 "${@:3}"
  ;;
render) ;;
*)
  echo "usage: arm64_check.sh render NATIVE_RENDER_TOOL ARM64_BUILD_DIR | unit PROGRAM" >&2
  exit 2
  ;;
esac

native=$2
arm=$3/tools/ondrel-render
[ -x "$arm" ] || skip "no arm64 render tool in $3"
is_arm64 "$arm" || { echo "$arm is not an arm64 program"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Inputs: two seconds of noise bursts, a swept sine and a decaying pluck train, loud
# enough to open Bloom and quiet between the notes, as 32-bit float WAV files.
python3 - "$work" <<'PY'
import math, random, struct, sys
work = sys.argv[1]
def write(path, rate, channels):
    rng = random.Random(7)
    n = 2 * rate
    frames = bytearray()
    phase = 0.0
    for i in range(n):
        t = i / rate
        phase += (80.0 * (200.0 ** (t / 2.0))) / rate
        sweep = 0.3 * math.sin(2 * math.pi * phase)
        note = (i % (rate // 4)) / rate
        pluck = 0.6 * math.exp(-note * 18.0) * (rng.random() * 2 - 1)
        gap = 0.0 if (i // (rate // 8)) % 5 == 4 else 1.0
        left = gap * (sweep + pluck)
        right = gap * (0.7 * sweep - pluck * 0.5 + 0.05 * (rng.random() * 2 - 1))
        frames += struct.pack("<f", left) if channels == 1 else struct.pack("<ff", left, right)
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * channels * 4, channels * 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(frames)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(frames)) + bytes(frames))
for rate in (44100, 48000, 96000):
    for channels, name in ((1, "mono"), (2, "stereo")):
        write(f"{work}/{name}-{rate}.wav", rate, channels)
PY

# name | input | arguments ("portable" first: the arm64 portable path too)
rows=(
  "defaults|stereo-48000|"
  "defaults, 44.1 kHz|stereo-44100|"
  "defaults, 96 kHz|stereo-96000|"
  "defaults, mono in, stereo out|mono-48000|"
  "defaults, mono out|stereo-48000|--mono"
  "every band, lush, 96 kHz, mono out|stereo-96000|--mono amtlow=1 amtbody=1 amtmids=1 amtair=1 lush=1"
  "Bloom on|stereo-48000|bloomon=1 bloom=1"
  "Bloom on, mono, 44.1 kHz|mono-44100|bloomon=1 bloom=0.8 amtlow=1"
  "spread 0.02, depth 1, width 1|stereo-48000|spread=0.02 depth=1 width=1 swirl=1 amtlow=1"
  "spread 0, 96 kHz|stereo-96000|spread=0 lush=1 amtlow=1"
  "spread 0.049, mono in, 44.1 kHz|mono-44100|spread=0.049 rate=4"
  "settings changed mid-render|stereo-48000|--change-at 0.5 split2=300 --change-at 0.9 bloomon=1 --change-at 1.3 amtmids=0 --change-at 1.6 spread=0.01"
  "bypassed after 1.5 s, 16-bit|stereo-44100|--bypass-at 1.5 --bits 16"
)
for preset in $("$native" --list-presets | awk '/^ *[0-9]+ /{ print $1 }'); do
  rows+=("preset $preset|stereo-48000|--preset $preset")
done
rows+=("preset 8, mono, 96 kHz|mono-96000|--preset 8 --mono")
# The arm64 portable path on the same rows as the arm64 fast one, for these:
portable_rows="^(defaults|Bloom on|spread 0.02, depth 1, width 1|preset 3|settings changed mid-render)$"

compare() { # label, native output, arm64 output
  if cmp -s "$2" "$3"; then
    printf '  same bits  %s\n' "$1"
    return 0
  fi
  printf '  DIFFERENT  %s: ' "$1"
  python3 - "$2" "$3" <<'PY' || true
import sys
a, b = (open(p, "rb").read() for p in sys.argv[1:3])
if len(a) != len(b):
    print(f"sizes {len(a)} and {len(b)} bytes")
else:
    first = next(i for i in range(len(a)) if a[i] != b[i])
    print(f"{sum(x != y for x, y in zip(a, b))} bytes differ, the first at byte {first} of {len(a)}")
PY
  return 1
}

status=0 count=0
echo "arm64 (qemu-aarch64) against $(uname -m), output files byte for byte:"
for row in "${rows[@]}"; do
  IFS='|' read -r name input args <<<"$row"
  count=$((count + 1))
  read -r -a argv <<<"$args"
  out="$work/row$count"
  if ! "$native" "${argv[@]}" "$work/$input.wav" "$out-native.wav" >/dev/null 2>"$out.err"; then
    echo "  native render tool failed on '$name': $(head -n 1 "$out.err")"
    status=1
    continue
  fi
  paths=(neon)
  [[ $name =~ $portable_rows ]] && paths+=(portable)
  for path in "${paths[@]}"; do
    if ! ONDREL_SIMD_PATH=$path "$qemu" "$arm" "${argv[@]}" "$work/$input.wav" "$out-$path.wav" >/dev/null 2>"$out.err"; then
      echo "  arm64 render tool failed on '$name' ($path): $(head -n 1 "$out.err")"
      status=1
      continue
    fi
    compare "$name, arm64 $path ($input)" "$out-native.wav" "$out-$path.wav" || status=1
  done
done
[ "$status" -eq 0 ] && echo "all $count rows bit for bit the same"
exit "$status"
