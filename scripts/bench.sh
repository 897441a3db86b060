#!/usr/bin/env bash
# Cost of the chorus: the timing benchmark (nanoseconds per stereo frame, real-time
# factor) and the callgrind instruction count per stereo frame, for the three benchmark
# settings (defaults, lush, bloom).
# Usage: scripts/bench.sh [seconds of audio counted per setting, default 10]
# BUILD_DIR overrides the build directory; BENCH_ARGS is passed to the benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${1:-10}

BUILD_DIR="$build" bash "$root/scripts/build.sh" ondrel_bench ondrel_bench_count

echo "== Google Benchmark"
"$build/bench/ondrel_bench" ${BENCH_ARGS:-}

command -v valgrind >/dev/null || { echo "valgrind not installed: no instruction count" >&2; exit 0; }

echo "== callgrind: instructions per stereo frame inside processBlock ($seconds s of audio each)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for setting in defaults lush bloom; do
  # Only instructions executed inside processBlock (and everything it calls) are
  # collected; set-up, input generation and the copy into the host buffer are not.
  report=$(valgrind --tool=callgrind --callgrind-out-file="$out/$setting.out" \
    --toggle-collect='OndrelChorusProcessor::processBlock(*' \
    "$build/bench/ondrel_bench_count" "$setting" "$seconds" 2>/dev/null)
  frames=$(sed -n 's/.* frames \([0-9]*\) .*/\1/p' <<<"$report")
  instructions=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/$setting.out")
  awk -v s="$setting" -v i="$instructions" -v f="$frames" \
    'BEGIN { printf "%-9s %14d instructions / %9d frames = %7.1f per stereo frame\n", s, i, f, i / f }'
done
