#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The double-precision maths the signal path calls give the same results in the Windows
# build, under Wine, as this machine's C library: the two builds' digests over every
# input that reaches them are the same (tests/exhaustive/double_math_digest.cpp).
#
# Usage: windows_maths_check.sh LINUX_DIGEST WINDOWS_DIGEST_EXE
# Exits 77 (skipped) when there is no Windows build or no Wine.
set -euo pipefail
linux=$1
windows=$2
. "$(dirname "$0")/windows_common.sh"
windows_needs "$windows" "Windows digest" scripts/cross-windows.sh
export WINEPREFIX=${ONDREL_WINEPREFIX:-$(dirname "$windows")/wine} WINEDEBUG=-all
expected=$("$linux")
actual=$(wine "$windows" | tr -d '\r')
if [ "$expected" != "$actual" ]; then
  echo "FAIL: the Windows build's double maths differ from this machine's C library"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "$actual"
echo "PASS: the same digests on both systems"
