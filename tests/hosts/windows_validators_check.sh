#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows VST3 in the Windows builds of the validators hosts' developers use, under
# Wine: the VST3 SDK's validator with its extended tests, then pluginval at its strictest
# (10) with its window tests, on a virtual display, with a fixed seed so that a failure
# repeats. Either fails the test on any failure it reports; both print their result line.
#
# Usage: windows_validators_check.sh TOOLS_DIR VST3_BUNDLE WORK_DIR
# Exits 77 (skipped) when there is no Windows build (scripts/cross-windows.sh all makes
# one), no Wine, or no Windows validators in TOOLS_DIR (built apart from this project).
set -euo pipefail
tools=$1
bundle=$2
work=$3

. "$(dirname "$0")/windows_common.sh"
windows_needs "$bundle" "Windows VST3" "scripts/cross-windows.sh all"
command -v xvfb-run >/dev/null || { echo "SKIP: no xvfb-run"; exit 77; }
for tool in vst3-validator.exe pluginval.exe; do
  [ -f "$tools/$tool" ] || { echo "SKIP: no validator at $tools/$tool"; exit 77; }
done

work=$(windows_fresh_work "$work")
# A Wine folder of the test's own: pluginval keeps its settings in the user's AppData.
export WINEPREFIX=$work/wine WINEDEBUG=-all
# Wine finishes making its folder after wineboot returns; a plug-in scan that starts
# meanwhile runs past pluginval's 30 seconds.
wineboot --init >/dev/null 2>&1
wineserver -w
target=$(winepath -w "$bundle")
failures=0

# The Windows programs end their lines with CR LF.
status=0
xvfb-run -a wine "$tools/vst3-validator.exe" -e "$target" 2>&1 | tr -d '\r' >"$work/vst3-validator.txt" ||
  status=$?
summary=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$work/vst3-validator.txt" || true)
if [ "$status" -ne 0 ] || [ -z "$summary" ] || ! grep -q ', 0 tests failed$' <<<"$summary"; then
  cat "$work/vst3-validator.txt"
  echo "FAIL: vst3-validator.exe: the plug-in fails (exit status $status)"
  failures=$((failures + 1))
else
  echo "vst3-validator.exe -e: ${summary#Result: }"
fi

# Wine's desktop process outlives the virtual display it was started on, and a program
# of the next display then waits on it: each run ends Wine's processes of its own folder.
wineserver -k || true
wineserver -w

status=0
xvfb-run -a -s "-screen 0 1280x800x24" wine "$tools/pluginval.exe" --strictness-level 10 --random-seed 1 \
  --validate "$target" 2>&1 | tr -d '\r' >"$work/pluginval.txt" || status=$?
# One plug-in found and every group run, the window's among them.
if [ "$status" -ne 0 ] || ! grep -q '^SUCCESS$' "$work/pluginval.txt" ||
  ! grep -q '^Num plugins found: 1$' "$work/pluginval.txt" ||
  ! grep -q '^Completed tests in pluginval / Editor$' "$work/pluginval.txt"; then
  cat "$work/pluginval.txt"
  echo "FAIL: pluginval.exe: the plug-in fails (exit status $status)"
  failures=$((failures + 1))
else
  echo "pluginval.exe at strictness 10: $(grep -c '^Completed tests in' "$work/pluginval.txt") test groups passed" \
    "($(grep -m1 '^Testing plugin:' "$work/pluginval.txt"))"
fi
wineserver -k || true
[ "$failures" -eq 0 ]
