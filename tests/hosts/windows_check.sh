#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One test program of the Windows build (scripts/cross-windows.sh), run whole under Wine.
#
# Usage: windows_check.sh [--golden-input LINUX_GOLDEN_TEST FILE] PROGRAM_EXE [GTEST_ARGUMENTS...]
#   --golden-input: the Linux golden_test runs first and writes the input it renders to
#   FILE (ONDREL_GOLDEN_INPUT); the Windows program then renders that input, to the same
#   fingerprints.
# Exits 77 (skipped) when the Windows build has no such program or there is no Wine.
set -euo pipefail
golden=() input=""
if [ "${1:-}" = --golden-input ]; then
  golden=("$2") input=$3
  shift 3
fi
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
if ((${#golden[@]})); then
  mkdir -p "$(dirname "$input")"
  rm -f "$input"
  echo "the Linux golden_test writes its input:"
  ONDREL_GOLDEN_INPUT=$input "${golden[0]}" --gtest_brief=1
  [ -f "$input" ] || { echo "the Linux golden_test wrote no input to $input"; exit 1; }
  echo "the Windows one renders it:"
  export ONDREL_GOLDEN_INPUT="Z:$input"
fi
exec wine "$program" --gtest_brief=1 "${@:2}"
