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
# user-mode emulation (label arm64). Also in CI, or with ONDREL_WINDOWS=1: the Windows cross
# build with its installer (scripts/cross-windows.sh package) and its checks under Wine
# (label windows).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh" --tests
ONDREL_WITH_TESTS=1 bash "$root/scripts/build.sh"
status=0
# The cross builds' checks (labels arm64 and windows) need those builds: in CI, or by hand
# with ONDREL_ARM64=1 or ONDREL_WINDOWS=1. A label whose build is not made is left out.
left_out=()
if [ "${CI:-}" = true ] || [ "${ONDREL_ARM64:-0}" = 1 ]; then
  bash "$root/scripts/cross-arm64.sh" || status=1
else
  left_out+=(arm64)
fi
if [ "${CI:-}" = true ] || [ "${ONDREL_WINDOWS:-0}" = 1 ]; then
  bash "$root/scripts/cross-windows.sh" package || status=1
else
  left_out+=(windows)
fi
# The skips a build allows were worked out when it was configured, before the cross builds:
# configure again, so a check whose cross build is now there may no longer skip.
cmake "$build" >/dev/null
exclude=()
((${#left_out[@]} == 0)) || exclude=(-LE "$(IFS='|'; echo "${left_out[*]}")")
# In CI a skipped test fails the run unless the build leaves its group out on purpose.
bash "$root/scripts/run-ctest.sh" "$build" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "${exclude[@]}" || status=1
if [ "${CI:-}" = true ] || [ "${ONDREL_SANITIZERS:-0}" = 1 ]; then
  bash "$root/scripts/sanitizers.sh" || status=1
fi
exit "$status"
