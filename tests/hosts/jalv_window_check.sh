#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: jalv_window_check.sh <LV2 bundle dir> <uri> <screenshot.png>
# An LV2 host with the plug-in's own window: a private JACK server on the dummy driver,
# jalv.gtk3 running the plug-in with its window on the X display of this process (run it
# under xvfb-run) for a few seconds while audio runs, then asked to quit. Passes when the
# plug-in's ports were on the server, its window was mapped at the editor's size, the
# screenshot of it is not blank, and jalv exited cleanly without an error.
set -euo pipefail
. "$(dirname "$0")/private_jack.sh"
# A command that fails unexpectedly says where, instead of ending the test in silence.
trap 'echo "jalv_window_check.sh: line $LINENO failed (exit $?)"' ERR
bundle=$1
uri=$2
shot=$3
for tool in jackd jack_lsp jalv.gtk3 xwininfo import identify; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh --tests installs it)"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "no X display (run under xvfb-run)"; exit 1; }

dir=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir "$dir/lv2"
ln -s "$bundle" "$dir/lv2/"
export LV2_PATH="$dir/lv2" HOME="$dir"
# A server of our own, so the test never meets a user's JACK or another test's.
export JACK_DEFAULT_SERVER="ondrel-test-$$" JACK_NO_AUDIO_RESERVATION=1

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$dir/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { cat "$dir/jackd.log"; echo "JACK did not start"; exit 1; }

# One run of jalv: its window appears, audio runs, the window is measured and pictured,
# then jalv is asked to quit. Sets size, colours and status (jalv's exit status).
run_jalv() {
  jalv.gtk3 "$uri" >"$dir/jalv.log" 2>&1 &
  jalv=$!
  pids+=("$jalv")

  # The plug-in window: jalv's top-level titled after the plug-in, holding the editor.
  window=""
  for _ in $(seq 100); do
    # xwininfo fails when a window goes away while it walks the tree (jalv makes and
    # drops windows as it starts): that only means "not yet".
    window=$( (xwininfo -root -tree 2>/dev/null || true) | awk '/"Ondrel Chorus": \("jalv/ { print $1; exit }')
    [ -n "$window" ] && break
    kill -0 "$jalv" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || { cat "$dir/jalv.log"; echo "the plug-in window did not appear"; exit 1; }
  sleep 3 # audio runs with the window open

  ports=$(jack_lsp)
  grep -q "^Ondrel Chorus:" <<<"$ports" || { echo "$ports"; echo "the plug-in has no ports on the JACK server"; exit 1; }
  size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  mkdir -p "$(dirname "$shot")"
  import -window "$window" "$shot"
  colours=$(identify -format '%k' "$shot")

  kill -INT "$jalv"
  status=0
  for _ in $(seq 100); do kill -0 "$jalv" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$jalv" 2>/dev/null; then
    echo "jalv did not quit"
    exit 1
  fi
  wait "$jalv" || status=$?
}

run_jalv
# Seen once in many runs on a loaded machine: jalv aborting after "Exiting..." with
# "terminate called without an active exception" while it shuts its threads down. Once
# is taken as that and the check runs again, with the first log shown; twice fails.
if [ "$status" -eq 134 ] && grep -q "^Exiting" "$dir/jalv.log" &&
  grep -q "terminate called without an active exception" "$dir/jalv.log"; then
  cat "$dir/jalv.log"
  echo "jalv aborted while quitting; running the check once more"
  run_jalv
fi
if [ "$status" -ne 0 ]; then
  cat "$dir/jalv.log"
  echo "jalv exited with $status"
  exit 1
fi
if grep -iE 'error|assert|segmentation' "$dir/jalv.log"; then
  echo "jalv reported an error"
  exit 1
fi
# The editor is 996 x 570; jalv adds its menu bar above it.
[ "${size%x*}" -ge 996 ] && [ "${size#*x}" -ge 570 ] || { echo "window is $size"; exit 1; }
[ "$colours" -gt 50 ] || { echo "the screenshot is nearly blank ($colours colours)"; exit 1; }
echo "jalv: window $size, $colours colours in $(basename "$shot"), clean exit"
