#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The reliability stages that need builds of their own (CI runs them after the test suite;
# scripts/test.sh runs them when CI=true or ONDREL_SANITIZERS=1):
#
#   build-asan   clang, AddressSanitizer + UndefinedBehaviorSanitizer + libFuzzer coverage:
#                every unit test program, then the saved-state fuzzer for FUZZ_SECONDS
#   build-tsan   ThreadSanitizer: the concurrency test
#
# The host tests stay in the plain build: they load the plug-in binaries through the
# framework's hosting, and the processor code they reach is what the unit tests run here.
#
# Usage: scripts/sanitizers.sh [asan] [fuzz] [tsan]   (no argument: all three)
# FUZZ_SECONDS (default 60) bounds the fuzzing run, FUZZ_SEED (default 1) fixes its path;
# for a longer, fresh search:  FUZZ_SECONDS=3600 FUZZ_SEED=$RANDOM bash scripts/sanitizers.sh fuzz
# A saved failing input replays with build-asan/state_fuzz <file> under the options below.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
asan=${ASAN_BUILD_DIR:-$root/build-asan}
tsan=${TSAN_BUILD_DIR:-$root/build-tsan}
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${FUZZ_SECONDS:-60}
supp="$root/tests/sanitizers"

# The sanitizer builds carry line tables, for which ccache normally keys on the build
# folder; keying on paths relative to the checkout lets a fresh clone (as CI makes) reuse
# the compiles of an earlier one.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(asan fuzz tsan)
wants() { [[ " ${stages[*]} " == *" $1 "* ]]; }

# A finding fails the program that made it, with a stack that names the line.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
# Suppressions, for findings inside system libraries only (each line says why).
[ ! -f "$supp/ubsan.supp" ] || UBSAN_OPTIONS+=":suppressions=$supp/ubsan.supp"
[ ! -f "$supp/lsan.supp" ] || LSAN_OPTIONS+=":suppressions=$supp/lsan.supp"
[ ! -f "$supp/tsan.supp" ] || TSAN_OPTIONS+=":suppressions=$supp/tsan.supp"

# Every unit test program (tests/unit/<room>/<subject>_test.cpp); the host tests load built plug-ins.
unit_tests=()
for source in "$root"/tests/unit/*/*_test.cpp; do
  name=$(basename "$source" .cpp)
  # The DAW tests drive real hosts with the built plug-ins, which this build does not make.
  [[ $name == *host_test || $name == daw_test ]] || unit_tests+=("$name")
done

passed=()
failed=()
failure_report=()
# Runs one stage, timed; a failure is noted and the next stage still runs.
stage() {
  local name=$1 t
  shift
  t=$(date +%s)
  if "$@"; then
    echo "sanitizers: $name passed in $(($(date +%s) - t)) s"
    passed+=("$name")
  else
    echo "sanitizers: $name FAILED after $(($(date +%s) - t)) s"
    failed+=("$name")
    return 1
  fi
}

asan_build() {
  if [ ! -f "$asan/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=Release \
      -DONDREL_SANITIZE=ON -DONDREL_FUZZ=ON -DONDREL_BUILD_BENCH=OFF || return 1
  fi
  local targets=(state_fuzz)
  wants asan && targets+=("${unit_tests[@]}")
  cmake --build "$asan" -j "$jobs" --target "${targets[@]}"
}

# Only the programs built here: not the host tests, nor the bundle check.
# Unit tests only: whatever needs the built plug-ins, a DAW, the packages, the arm64 or
# Windows build, the exhaustive float check (its program is not built here)
# or the manual's pictures runs in the plain build.
asan_tests() {
  bash "$root/scripts/run-ctest.sh" "$asan" --output-on-failure -j "$jobs" -LE 'daw|package|host|docs|arm64|validators|install|exhaustive|windows' -E '_NOT_BUILT$|^spdx_headers$'
}

# New inputs go to a scratch corpus; the seeds in fuzz/corpus stay as committed. A fixed
# random seed (FUZZ_SEED) makes the stage take the same path through the inputs on every
# run, so a failure here comes from a change, not from luck; explore with other seeds or
# longer runs by hand.
fuzz() {
  mkdir -p "$asan/fuzz-corpus" "$asan/fuzz-artifacts"
  local log="$asan/fuzz-artifacts/fuzz.log"
  # Any input that takes more than a second is a finding: a restore must never freeze a host.
  # Inputs up to 128 kB, so the seeds at the 64 kB limit on one tag keep their shape.
  if "$asan/state_fuzz" -seed="${FUZZ_SEED:-1}" -max_total_time="$fuzz_seconds" -max_len=131072 -timeout=1 \
    -dict="$root/fuzz/state.dict" \
    -print_final_stats=1 \
    -artifact_prefix="$asan/fuzz-artifacts/" "$asan/fuzz-corpus" "$root/fuzz/corpus" >"$log" 2>&1; then
    tail -n 8 "$log"
    return 0
  fi
  # The finding goes last, where a log cut to its end still shows it: the report, and the
  # input itself (base64) to replay elsewhere.
  failure_report+=("--- the fuzzer's report" "$(grep -v -E '^#[0-9]+' "$log" | tail -n 60)")
  local input
  for input in "$asan"/fuzz-artifacts/{crash,leak,timeout,oom,slow-unit}-*; do
    [ -f "$input" ] || continue
    failure_report+=("--- $(basename "$input") ($(stat -c %s "$input") bytes), base64:" "$(head -c 16384 "$input" | base64 -w 0)")
  done
  return 1
}

tsan_build() {
  if [ ! -f "$tsan/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=Release -DONDREL_TSAN=ON -DONDREL_BUILD_BENCH=OFF || return 1
  fi
  cmake --build "$tsan" -j "$jobs" --target concurrency_test
}

tsan_tests() { bash "$root/scripts/run-ctest.sh" "$tsan" --output-on-failure -R '^Concurrency\.'; }

if wants asan || wants fuzz; then
  if stage "ASan+UBSan build" asan_build; then
    if wants asan; then stage "ASan+UBSan unit tests" asan_tests || true; fi
    if wants fuzz; then stage "saved-state fuzzing (${fuzz_seconds} s)" fuzz || true; fi
  fi
fi
if wants tsan; then
  if stage "TSan build" tsan_build; then stage "TSan concurrency test" tsan_tests || true; fi
fi

for line in "${failure_report[@]}"; do echo "$line"; done
[ ${#failed[@]} -eq 0 ] || echo "sanitizers: failed stages: ${failed[*]}"
echo "sanitizers: ${#passed[@]} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
