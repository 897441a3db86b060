#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cost of the chorus on each instruction set the CPU runs (portable, SSE2, AVX2): the
# timing benchmark (nanoseconds per stereo frame, real-time factor) and the callgrind
# instruction count per stereo frame, for the three benchmark settings (defaults, lush,
# bloom). The path is forced through ONDREL_SIMD_PATH, which the processor reads when it
# is prepared.
# Usage: scripts/bench.sh [seconds of audio counted per setting, default 10]
# BUILD_DIR overrides the build directory; BENCH_ARGS is passed to the benchmark;
# BENCH_PATHS chooses the paths (default "portable sse2 avx2").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${1:-10}
paths=${BENCH_PATHS:-portable sse2 avx2}

BUILD_DIR="$build" bash "$root/scripts/build.sh" ondrel_bench ondrel_bench_editor ondrel_bench_count

# The path the processor actually runs when asked for $1 (a path the CPU lacks falls back).
ran_on() {
  ONDREL_SIMD_PATH=$1 "$build/bench/ondrel_bench_count" defaults 0.01 | sed -n 's/.* path \([a-z0-9]*\).*/\1/p'
}
supported() { [ "$(ran_on "$1")" = "$1" ]; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for path in $paths; do
  if ! supported "$path"; then
    echo "== $path: not supported by this CPU, skipped"
    continue
  fi
  echo "== $path: Google Benchmark"
  ONDREL_SIMD_PATH=$path "$build/bench/ondrel_bench" ${BENCH_ARGS:-} | tee "$out/$path.bench"
done
echo "== the editor: Google Benchmark"
"$build/bench/ondrel_bench_editor" ${BENCH_EDITOR_ARGS:-}

command -v valgrind >/dev/null || { echo "valgrind not installed: no instruction count" >&2; exit 0; }

echo "== callgrind: instructions per stereo frame inside the engine's process ($seconds s of audio each)"
printf "%-9s %-9s %14s %10s %9s %11s\n" path setting instructions frames per-frame x-realtime
for path in $paths; do
  supported "$path" || continue
  for setting in defaults lush bloom; do
    # Only instructions executed inside the engine's process (and everything it calls) are
    # collected; set-up, input generation and the copy into the host buffer are not.
    report=$(ONDREL_SIMD_PATH=$path valgrind --tool=callgrind --callgrind-out-file="$out/$path-$setting.out" \
      --toggle-collect='ondrel::ChorusEngine::process(*' \
      "$build/bench/ondrel_bench_count" "$setting" "$seconds" 2>/dev/null)
    frames=$(sed -n 's/.* frames \([0-9]*\) .*/\1/p' <<<"$report")
    instructions=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/$path-$setting.out")
    rtf=$(grep " $setting\$" "$out/$path.bench" | sed -n 's/.*x_realtime=\([0-9.]*\).*/\1/p' | head -1)
    awk -v p="$path" -v s="$setting" -v i="$instructions" -v f="$frames" -v r="${rtf:-?}" \
      'BEGIN { printf "%-9s %-9s %14.0f %10d %9.1f %11s\n", p, s, i, f, i / f, r }'
  done
done
