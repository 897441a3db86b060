#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: jalv_ui_check.sh <LV2 bundle dir> <uri> <output folder> [<0.5.2 state folder>]
# The plug-in's window talks to the host through its ports, both ways. Under jalv.gtk3 on
# a private JACK server (dummy driver) and the X display of this process (run it under
# xvfb-run):
#  - a mouse drag up on the Depth knob in the window turns the knob, and jalv's "depth"
#    control port follows: jalv's own Save Preset (its menu, then the name) writes the
#    port values it holds, and depth is above its default there;
#  - a control value given to jalv (-c depth=0.05) reaches the window: its Depth knob is
#    drawn otherwise than at the default;
#  - with a 0.5.2 state folder: jalv restores it (-l), and the window shows its depth;
#  - jalv's window made bigger: the plug-in's window takes the size and the editor grows
#    into it at its proportions.
# Pictures of the knob land in the output folder.
set -euo pipefail
. "$(dirname "$0")/private_jack.sh"
trap 'echo "jalv_ui_check.sh: line $LINENO failed (exit $?)"' ERR
bundle=$1
uri=$2
out=$3
state052=${4:-}
for tool in jackd jack_lsp jalv.gtk3 xwininfo xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh --tests installs it)"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "no X display (run under xvfb-run)"; exit 1; }
mkdir -p "$out"

dir=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  sleep 0.5
  # A GTK program busy with a dialog may not heed the first signal.
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir "$dir/lv2" "$dir/home"
ln -s "$bundle" "$dir/lv2/"
export LV2_PATH="$dir/lv2" HOME="$dir/home" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export JACK_DEFAULT_SERVER="ondrel-ui-test-$$" JACK_NO_AUDIO_RESERVATION=1
cd "$dir/home"

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$dir/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { cat "$dir/jackd.log"; echo "JACK did not start"; exit 1; }

# The editor's size, and the centre of its Depth knob in the editor.
editor="996x570"
knobX=580 knobY=358

# Starts jalv with the given options and waits for the editor inside its window; sets
# jalv (its pid) and editorX/editorY (the editor's place on the screen).
start_jalv() {
  jalv.gtk3 "$@" "$uri" >"$dir/jalv.log" 2>&1 &
  jalv=$!
  pids+=("$jalv")
  local line=""
  for _ in $(seq 100); do
    line=$( (xwininfo -root -tree 2>/dev/null || true) | awk -v size="$editor" '/"Ondrel Chorus": \("jalv/ { top = 1; next }
      top && index($0, size "+") { print $NF; exit }')
    [ -n "$line" ] && break
    kill -0 "$jalv" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$line" ] || { cat "$dir/jalv.log"; echo "the plug-in's window did not appear in jalv"; exit 1; }
  editorX=$(cut -d+ -f2 <<<"$line")
  editorY=$(cut -d+ -f3 <<<"$line")
  sleep 2 # the window paints, audio runs
}

stop_jalv() {
  kill -INT "$jalv"
  for _ in $(seq 100); do kill -0 "$jalv" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$jalv" 2>/dev/null && { echo "jalv did not quit"; exit 1; }
  wait "$jalv" || true
}

# The Depth knob with its value text, as the screen shows it.
knob_picture() {
  import -window root -crop "90x80+$((editorX + knobX - 45))+$((editorY + knobY - 35))" +repage "$1"
}

differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" != "0" ]; }

# Takes the knob's picture into $1 until it differs from $2 (with "same": until it equals
# it), for up to 6 s, since a loaded machine may paint late. Fails if it never does.
knob_until() {
  for _ in $(seq 30); do
    knob_picture "$1"
    if [ "$3" = same ]; then differ "$1" "$2" || return 0; else differ "$1" "$2" && return 0; fi
    sleep 0.2
  done
  return 1
}

# 1. A drag in the window reaches jalv's port.
start_jalv
knob_picture "$out/depth-before.png"
# (Tried again when a loaded machine lost the drag: more turning still passes below.)
turned=""
for _ in 1 2 3; do
  xdotool mousemove $((editorX + knobX)) $((editorY + knobY))
  sleep 0.3
  xdotool mousedown 1
  for step in $(seq 1 10); do
    sleep 0.05
    xdotool mousemove $((editorX + knobX)) $((editorY + knobY - 6 * step))
  done
  xdotool mouseup 1
  knob_until "$out/depth-dragged.png" "$out/depth-before.png" differ && { turned=1; break; }
done
[ -n "$turned" ] || { echo "the drag did not turn the Depth knob"; exit 1; }

# jalv's menu (its top-left corner is the window's): Presets, then Save Preset..., then
# a name in the dialog that opens.
top=$( (xwininfo -root -tree 2>/dev/null || true) | awk '/"Ondrel Chorus": \("jalv/ { print $NF; exit }')
topX=$(cut -d+ -f2 <<<"$top") topY=$(cut -d+ -f3 <<<"$top")
xdotool mousemove $((topX + 70)) $((topY + 12)) click 1
sleep 0.7
xdotool mousemove $((topX + 110)) $((topY + 37)) click 1
dialog=""
for _ in $(seq 50); do
  dialog=$(xdotool search --name "Save Preset" 2>/dev/null | head -1 || true)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || { cat "$dir/jalv.log"; echo "jalv's Save Preset dialog did not open"; exit 1; }
sleep 1.5 # the dialog lays itself out and takes keys only then
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 30 dragged
sleep 0.3
xdotool key Return
saved=""
for _ in $(seq 100); do
  saved=$(find "$dir/home" -name 'dragged.ttl' 2>/dev/null | head -1)
  [ -n "$saved" ] && break
  sleep 0.1
done
[ -n "$saved" ] || { cat "$dir/jalv.log"; echo "jalv saved no preset"; exit 1; }
sleep 0.5
depth=$(awk '/lv2:symbol "depth"/ { getline; print $2; exit }' "$saved")
stop_jalv
echo "depth after the drag, as jalv holds it: $depth"
awk -v d="$depth" 'BEGIN { exit !(d + 0 > 0.55 && d + 0 <= 1) }' ||
  { cat "$saved"; echo "jalv's depth port did not follow the drag (default 0.5)"; exit 1; }

# 2. A value jalv sets reaches the window.
start_jalv -c depth=0.05
knob_until "$out/depth-from-jalv.png" "$out/depth-before.png" differ ||
  { echo "the Depth knob did not show the value jalv set"; exit 1; }
stop_jalv
# 3. A 0.5.2 state (depth 0.9 among its settings) that jalv restores has no values for
# the control ports, which jalv leaves at their defaults: the window shows the plug-in's
# value and hands it to jalv, so the knob reads as when jalv itself sets depth to 0.9.
if [ -n "$state052" ]; then
  start_jalv -c depth=0.9
  knob_until "$out/depth-0.9.png" "$out/depth-before.png" differ ||
    { echo "the Depth knob did not show the value jalv set"; exit 1; }
  stop_jalv
  start_jalv -l "$state052"
  knob_until "$out/depth-from-052-state.png" "$out/depth-0.9.png" same ||
    { echo "after the 0.5.2 state the Depth knob does not show its 0.9"; exit 1; }
  stop_jalv
fi
# 4. jalv made bigger: the plug-in's window takes the size jalv gives it and the editor
# grows into it at its proportions (150 %: 1494 x 855), so the part of the window beyond
# the editor's 100 % size is drawn, not left black.
start_jalv
topLine=$( (xwininfo -root -tree 2>/dev/null || true) | awk '/"Ondrel Chorus": \("jalv/ { print; exit }')
topId=$(awk '{ print $1 }' <<<"$topLine")
topSize=$(awk '{ print $(NF - 1) }' <<<"$topLine" | cut -d+ -f1)
chrome=$(($(cut -dx -f2 <<<"$topSize") - ${editor#*x}))
xdotool windowsize "$topId" 1494 $((855 + chrome))
grown=""
for _ in $(seq 50); do
  grown=$( (xwininfo -root -tree 2>/dev/null || true) | awk '/ 1494x855\+/ { print $NF; exit }')
  [ -n "$grown" ] && break
  sleep 0.1
done
[ -n "$grown" ] || { (xwininfo -root -tree || true) | grep -i ondrel; echo "the plug-in's window did not take jalv's new size"; exit 1; }
grownX=$(cut -d+ -f2 <<<"$grown") grownY=$(cut -d+ -f3 <<<"$grown")
beyond=0
for _ in $(seq 30); do
  sleep 0.2
  import -window root -crop "1494x855+$grownX+$grownY" +repage "$out/window-150.png"
  beyond=$(convert "$out/window-150.png" -crop "490x280+1000+572" +repage -colorspace Gray -format "%[fx:maxima]" info:)
  awk -v b="$beyond" 'BEGIN { exit !(b + 0 > 0.2) }' && break
done
stop_jalv
echo "jalv made the window 1494x855; brightest pixel beyond the 100 % area: $beyond"
awk -v b="$beyond" 'BEGIN { exit !(b + 0 > 0.2) }' || { echo "the editor did not grow into jalv's new size"; exit 1; }

if grep -iE 'error|assert|segmentation' "$dir/jalv.log"; then
  echo "jalv reported an error"
  exit 1
fi
echo "jalv: the drag set depth to $depth in jalv; jalv's depth=0.05 moved the knob; the window grew with jalv's"
