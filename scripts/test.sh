#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Set up, build and run the whole test suite.
#
# In CI (CI=true), or by hand with ONDREL_SANITIZERS=1, the reliability stages follow:
# the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer, a bounded fuzzing
# run of the saved state and the concurrency test under ThreadSanitizer
# (scripts/sanitizers.sh; three more builds, so not on every local run). Every stage
# runs even when an earlier one failed, so one run shows every failure. Also in CI, or with
# ONDREL_ARM64=1: the arm64 cross build (scripts/cross-arm64.sh) and its checks under
# user-mode emulation (label arm64).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh" --tests
ONDREL_WITH_TESTS=1 bash "$root/scripts/build.sh"
status=0
# The arm64 checks (label arm64) need the cross build: in CI, or by hand with ONDREL_ARM64=1.
arm64=(-LE arm64)
if [ "${CI:-}" = true ] || [ "${ONDREL_ARM64:-0}" = 1 ]; then
  bash "$root/scripts/cross-arm64.sh" || status=1
  arm64=()
fi
# In CI a skipped test fails the run unless the build leaves its group out on purpose.
bash "$root/scripts/run-ctest.sh" "$build" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "${arm64[@]}" || status=1
if [ "${CI:-}" = true ] || [ "${ONDREL_SANITIZERS:-0}" = 1 ]; then
  bash "$root/scripts/sanitizers.sh" || status=1
fi
exit "$status"
