#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: window_signal_path_check.sh <plug-in binary> <window binary>
# The LV2's window binary holds its parameters without a signal path: none of the engine's,
# the signal path's stages' or their lane back-ends' code, nor the framework adapter that
# runs them. The plug-in binary must show that code: a check that finds nothing there
# checks nothing.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 <plug-in binary> <window binary>" >&2; exit 2; }

signalPath='ondrel::(ChorusEngine|ChorusVoices|Crossover|BloomEnvelope|simd|voiceRender|kernels)::|OndrelChorusProcessor::'

# The signal path's code a binary defines, one name a line.
signalParts() { nm -C --defined-only "$1" 2>/dev/null | grep -oE "$signalPath" | sort -u || true; }

status=0
found=$(signalParts "$1")
if [ -z "$found" ]; then
  echo "$(basename "$1"): the check finds no signal path even here"
  status=1
else
  echo "$(basename "$1") (the plug-in): $(tr '\n' ' ' <<<"$found")"
fi
found=$(signalParts "$2")
if [ -n "$found" ]; then
  echo "$(basename "$2"): carries the signal path: $(tr '\n' ' ' <<<"$found")"
  status=1
else
  echo "$(basename "$2"): no signal path"
fi
exit $status
