#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows render tool, run under Wine, writes the bytes the Linux one writes: every
# factory preset, Bloom, a narrow spread, three sample rates, mono in and out, WAV and
# FLAC both ways, automation, tempo sync and bypass. A case that differs is named with the
# first differing byte; the run goes on and fails at the end.
#
# FLAC files too: libFLAC chooses each frame's coding in floating point, so the Windows
# libFLAC is built as Debian builds Linux's and calls the GNU C library's cosf and log
# (scripts/cross-windows.sh); without either, a file holds the same samples in other
# bytes. The FLAC rows are the renders where that showed.
#
# Usage: windows_render_check.sh LINUX_RENDER WINDOWS_RENDER_EXE WORK_DIR
# Exits 77 (skipped) when there is no Windows build (scripts/cross-windows.sh makes one)
# or no Wine.
set -euo pipefail
linux=$1
windows=$2
work=$3

. "$(dirname "$0")/windows_common.sh"
windows_needs "$windows" "Windows render tool" scripts/cross-windows.sh

work=$(windows_fresh_work "$work")
# Wine's settings in a folder of the test's own; its server stays up between the runs.
export WINEPREFIX=${ONDREL_WINEPREFIX:-$(dirname "$windows")/../wine} WINEDEBUG=-all
cd "$work"

# Inputs: the tool's plucked test signal (44.1 kHz) and, for the other rates and mono, a
# signal that exercises every band: a rising sweep, a low tone and a burst of noise.
"$linux" --generate 3 pluck.wav >/dev/null
"$linux" --generate 3 --bits 24 pluck.flac >/dev/null
python3 - <<'EOF'
import math, random, struct, wave

def write(name, rate, channels, seconds=2.0):
    random.seed(rate * 10 + channels)
    frames = int(rate * seconds)
    data = bytearray()
    for n in range(frames):
        t = n / rate
        sweep = math.sin(2 * math.pi * (40 * t + (rate / 4 - 40) * t * t / (2 * seconds)))
        low = math.sin(2 * math.pi * 55 * t)
        burst = random.uniform(-1, 1) if 1.2 < t < 1.4 else 0.0
        left = 0.25 * sweep + 0.15 * low + 0.1 * burst
        right = 0.25 * sweep - 0.15 * low + 0.1 * burst
        for v in ((left, right) if channels == 2 else (left,)):
            data += struct.pack("<i", int(round(v * 8388607)))[:3]
    with wave.open(name, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(3)
        w.setframerate(rate)
        w.writeframes(bytes(data))

for rate in (44100, 48000, 96000):
    write(f"sweep{rate}.wav", rate, 2)
write("mono48000.wav", 48000, 1)
EOF

# name | input | output | options
cases=()
for preset in $(seq 1 12); do cases+=("preset$preset|pluck.wav|wav|--preset $preset"); done
cases+=(
  "bloom-on|pluck.wav|wav|bloomon=on bloom=0.8"
  "bloom-percussion-96k|sweep96000.wav|wav|--preset 9"
  "spread-low|sweep48000.wav|wav|spread=0.02"
  "spread-zero|pluck.wav|wav|spread=0 width=1"
  "rate-44k1|sweep44100.wav|wav|"
  "rate-48k|sweep48000.wav|wav|"
  "rate-96k|sweep96000.wav|wav|depth=1 rate=4"
  "mono-in|mono48000.wav|wav|"
  "mono-out|sweep48000.wav|wav|--mono"
  "wav-16bit|sweep44100.wav|wav|--bits 16"
  "wav-24bit|sweep96000.wav|wav|--bits 24"
  "flac-out-24|sweep48000.wav|flac|"
  "flac-out-16|pluck.wav|flac|--bits 16 --preset 12"
  "flac-in|pluck.flac|wav|--preset 3"
  "flac-in-flac-out|pluck.flac|flac|--preset 7 --mono"
  "flac-out-96k|sweep96000.wav|flac|depth=1 rate=4"
  "flac-out-44k1|sweep44100.wav|flac|output=-7.5dB mix=1"
  "flac-out-automation|sweep48000.wav|flac|--change-at 0.5 depth=1 --change-at 1 split2=2k"
  "flac-out-percussion-96k|sweep96000.wav|flac|--preset 9"
  "flac-out-mono-in|mono48000.wav|flac|"
  "tail-block|pluck.wav|wav|--tail 1.5 --block 37"
  "automation|sweep48000.wav|wav|--change-at 0.5 depth=1 --change-at 1 split2=2k"
  "sync|pluck.wav|wav|--bpm 128 sync=on syncnote=1/8T"
  "bypass|pluck.wav|wav|--bypass-at 1.1"
  "output-gain|sweep44100.wav|wav|output=-7.5dB mix=1"
)

# Each case on every instruction set the signal path has (ONDREL_SIMD_PATH, which Wine
# passes on), against the Linux tool on its fastest.
paths=(portable sse2 avx2)
failures=0
printf '%-24s %-16s %s\n' CASE INPUT "RESULT (${paths[*]})"
for entry in "${cases[@]}"; do
  IFS='|' read -r name input format options <<<"$entry"
  # shellcheck disable=SC2086 # the options are words
  "$linux" $options "$input" "$name.linux.$format" >/dev/null
  result="same $(stat -c %s "$name.linux.$format") bytes"
  for path in "${paths[@]}"; do
    out=$name.windows-$path.$format
    # shellcheck disable=SC2086
    if ! ONDREL_SIMD_PATH=$path wine "$windows" $options "$input" "$out" >/dev/null 2>"$out.log"; then
      result="Windows render failed on $path: $(tail -n 1 "$out.log")"
    elif ! difference=$(cmp "$name.linux.$format" "$out" 2>&1); then
      result="DIFFERS on $path: $difference"
    else
      continue
    fi
    failures=$((failures + 1))
    break
  done
  printf '%-24s %-16s %s\n' "$name" "$input" "$result"
done

if [ "$failures" -ne 0 ]; then
  echo "FAIL: $failures of ${#cases[@]} cases differ between Linux and Windows"
  exit 1
fi
echo "PASS: ${#cases[@]} cases, the same bytes on both systems and on each of ${paths[*]}"
