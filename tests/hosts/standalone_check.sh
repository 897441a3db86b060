#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: standalone_check.sh <Standalone program> <screenshot.png>
# The Standalone program as a user starts it. Without a display (none set, or one that
# does not answer) it says so in one line and exits with an error, whatever the
# arguments. On a display (run this under xvfb-run) and a private JACK server on the dummy
# driver it opens its window, puts its ports on the server, and sound played into its
# inputs comes out of its outputs.
set -euo pipefail
. "$(dirname "$0")/private_jack.sh"
trap 'echo "standalone_check.sh: line $LINENO failed (exit $?)"' ERR
app=$1
shot=$2
for tool in jackd jack_lsp jack_connect jack_rec jack_simple_client xwininfo xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh --tests installs it)"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "no X display (run under xvfb-run)"; exit 1; }
display=$DISPLAY

dir=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
export HOME="$dir" XDG_CONFIG_HOME="$dir/.config"

# No display: one line on stderr, a plain error status (not a signal), nothing on stdout.
unused=":$((900 + $$ % 90))"
while [ -e "/tmp/.X11-unix/X${unused#:}" ]; do unused=":$((${unused#:} + 1))"; done
for how in "no DISPLAY" "DISPLAY=$unused"; do
  for args in "" "--help"; do
    status=0
    if [ "$how" = "no DISPLAY" ]; then
      env -u DISPLAY "$app" $args >"$dir/out" 2>"$dir/err" </dev/null || status=$?
    else
      env DISPLAY="$unused" "$app" $args >"$dir/out" 2>"$dir/err" </dev/null || status=$?
    fi
    lines=$(wc -l <"$dir/err")
    if [ "$status" -eq 0 ] || [ "$status" -ge 128 ] || [ "$lines" -ne 1 ] || [ -s "$dir/out" ] ||
      ! grep -q "needs a graphical display" "$dir/err"; then
      echo "with $how and arguments '$args': exit $status, stderr:"
      cat "$dir/err"
      exit 1
    fi
    echo "with $how, '$args': exit $status: $(cat "$dir/err")"
  done
done

# A JACK server of our own, so the test never meets a user's JACK or another test's.
export JACK_DEFAULT_SERVER="ondrel-standalone-$$" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$dir/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { cat "$dir/jackd.log"; echo "JACK did not start"; exit 1; }

# The program's settings as its audio settings would leave them: JACK as the audio
# system, the server's own ports as the device, the input unmuted.
mkdir -p "$dir/.config"
cat >"$dir/.config/Ondrel Chorus.settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
EOF

DISPLAY=$display "$app" >"$dir/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
ports=""
for _ in $(seq 200); do
  ports=$(jack_lsp 2>/dev/null || true)
  grep -q "^Ondrel Chorus:out_2$" <<<"$ports" && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
for port in in_1 in_2 out_1 out_2; do
  grep -q "^Ondrel Chorus:$port$" <<<"$ports" || {
    echo "$ports"
    cat "$dir/app.log"
    echo "no port Ondrel Chorus:$port on the JACK server"
    exit 1
  }
done
echo "ports on the JACK server:"
grep "^Ondrel Chorus:" <<<"$ports"

# The window, at least the editor's size.
window=""
for _ in $(seq 50); do
  window=$( (xwininfo -root -tree 2>/dev/null || true) | awk '/"Ondrel Chorus": / { print $1; exit }')
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the window did not appear"; exit 1; }
read -r width height < <(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
[ "$width" -ge 996 ] && [ "$height" -ge 570 ] || { echo "the window is ${width}x${height}"; exit 1; }
mkdir -p "$(dirname "$shot")"
import -window "$window" "$shot"

# Sound through it: what its outputs give with silence in (the dummy driver's capture
# ports), then with a sine played into its inputs.
level() {
  python3 - "$1" <<'PY'
import sys, wave, array, math
with wave.open(sys.argv[1]) as w:
    assert w.getsampwidth() == 2, w.getsampwidth()
    data = array.array("h", w.readframes(w.getnframes()))
print("%.5f" % (math.sqrt(sum(x * x for x in data) / max(1, len(data))) / 32768.0))
PY
}
jack_rec -f "$dir/silent.wav" -d 1 -b 16 "Ondrel Chorus:out_1" "Ondrel Chorus:out_2" >/dev/null 2>&1
jack_simple_client >"$dir/sine.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp 2>/dev/null | grep -q "^jack_simple_client:output2$" && break; sleep 0.1; done
jack_connect jack_simple_client:output1 "Ondrel Chorus:in_1"
jack_connect jack_simple_client:output2 "Ondrel Chorus:in_2"
sleep 0.5
jack_rec -f "$dir/sine.wav" -d 1 -b 16 "Ondrel Chorus:out_1" "Ondrel Chorus:out_2" >/dev/null 2>&1
silent=$(level "$dir/silent.wav")
sine=$(level "$dir/sine.wav")
echo "output level (RMS, full scale 1): $silent with silence in, $sine with a sine in"
python3 -c "import sys; sys.exit(0 if float('$silent') < 1e-4 and float('$sine') > 0.01 else 1)" || {
  echo "no sound passes through the program"
  exit 1
}

kill -0 "$app_pid" 2>/dev/null || { cat "$dir/app.log"; echo "the program ended by itself"; exit 1; }
echo "the Standalone runs on JACK"

# Options, "Audio Settings...": the dialog closes by its own close button on a display with
# no window manager to draw one (this one), and the Options menu opens again after it.
read -r wx wy < <(xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }')
click() { xdotool mousemove --sync "$1" "$2" click 1; sleep 0.5; }
dialog() { (xwininfo -root -tree 2>/dev/null || true) | awk '/"Audio Settings": / { print $1; exit }'; }
# A loaded machine may show the menu late: three tries, each closing what the last left.
open_audio_settings() {
  for _ in 1 2 3; do
    click $((wx + 36)) $((wy + 13)) # Options, in the title bar
    sleep 0.5
    click $((wx + 81)) $((wy + 36)) # its first item
    for _ in $(seq 20); do [ -n "$(dialog)" ] && return 0; sleep 0.1; done
    xdotool key Escape
  done
  echo "$1"
  exit 1
}
open_audio_settings "Options, Audio Settings... shows no dialog"
read -r dx dy dw < <(xwininfo -id "$(dialog)" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } /Width:/ { w = $2 } END { print x, y, w }')
click $((dx + dw - 17)) $((dy + 12)) # the close button at the title bar's right end
for _ in $(seq 20); do [ -z "$(dialog)" ] && break; sleep 0.1; done
[ -z "$(dialog)" ] || { echo "the audio settings dialog has no close button that closes it"; exit 1; }
open_audio_settings "after the audio settings dialog the Options menu does not open"
xdotool key Escape
echo "the audio settings dialog closes, and Options opens after it"

# Ctrl+C in the terminal ends it, and it keeps its setting as closing the window does.
kill -INT "$app_pid"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && { echo "the program did not end on Ctrl+C"; exit 1; }
grep -q 'name="filterState"' "$dir/.config/Ondrel Chorus.settings" || {
  cat "$dir/.config/Ondrel Chorus.settings"
  echo "after Ctrl+C the settings do not hold the plug-in's setting"
  exit 1
}
echo "Ctrl+C ends it and its setting is kept"
