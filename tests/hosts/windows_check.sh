#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One test program of the Windows build (scripts/cross-windows.sh), run whole under Wine.
#
# Usage: windows_check.sh PROGRAM_EXE [GTEST_ARGUMENTS...]
# Exits 77 (skipped) when the Windows build has no such program or there is no Wine.
set -euo pipefail
program=$1
if [ ! -f "$program" ]; then
  echo "SKIP: no Windows build of $(basename "$program") (scripts/cross-windows.sh builds it)"
  exit 77
fi
if ! command -v wine >/dev/null; then
  echo "SKIP: no wine"
  exit 77
fi
# A Windows program starts with the letters MZ.
[ "$(head -c 2 "$program")" = MZ ] || { echo "$program is not a Windows program"; exit 1; }
# The Wine folder the render check uses too, beside the test programs' folder.
export WINEPREFIX=${ONDREL_WINEPREFIX:-$(cd "$(dirname "$program")/.." && pwd)/wine} WINEDEBUG=-all
exec wine "$program" --gtest_brief=1 "${@:2}"
