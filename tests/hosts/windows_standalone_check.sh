#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows Standalone under Wine on a virtual display, with no audio device (Wine's
# audio drivers are switched off) and an update check that cannot reach its server (the
# release list's address points at one that never answers): its window opens at once at
# the editor's size, and closed by its title bar's close button it ends by itself, with
# exit status 0, without Wine's crash dialog, within 20 seconds. (On a display without a
# window manager, as here, closing takes Wine 6 to 10 seconds: its X11 driver is that slow
# to destroy the window's drop-shadow windows; in Wine's own desktop window it takes 0.1.)
# Its settings and the window's size file land in %APPDATA%\Quorrel\Ondrel Chorus, the
# folder of the presets, and no other folder of the maker's appears; a size saved there
# opens the next window at that size.
#
# Usage: windows_standalone_check.sh STANDALONE_EXE SCREENSHOT_PNG WORK_DIR [KEPT_PNG]
# With KEPT_PNG (the manual's picture of it) the screenshot must have its size: the window
# the manual shows is the one the program opens.
# Run under xvfb-run. Exits 77 (skipped) when there is no Windows build
# (scripts/cross-windows.sh all makes one) or no Wine.
set -euo pipefail
app=$1
shot=$2
work=$3
kept=${4:-}

. "$(dirname "$0")/windows_common.sh"
windows_needs "$app" "Windows Standalone" "scripts/cross-windows.sh all"
for tool in xwininfo xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh --tests installs it)"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "no X display (run under xvfb-run)"; exit 1; }

work=$(windows_fresh_work "$work")
export WINEPREFIX=$work/wine WINEDEBUG=-all
# No sound card, as on a server: every audio driver of Wine's off.
export WINEDLLOVERRIDES="winealsa.drv,winepulse.drv,wineoss.drv=d"
# An address of the documentation range: no server answers, so the check is in flight
# when the program is asked to close.
export CORVEL_UPDATE_URL="http://192.0.2.1/releases.json"
wineboot --init >/dev/null 2>&1
wineserver -w
appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")
folder="$appdata/Quorrel/Ondrel Chorus"
product="Ondrel Chorus"
pid=""
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

now() { date +%s.%N; }
seconds() { python3 -c "import sys; print('%.1f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$1" "$2"; }
window_of() { (xwininfo -root -tree 2>/dev/null || true) | awk -v t="\"$1\": " 'index($0, t) { print $1; exit }'; }

# Starts the program and waits for its window: its id, place and size in window, left,
# top, width and height.
start() {
  local started
  window=""
  started=$(now)
  wine "$app" >"$work/app-$1.log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    window=$(window_of "$product")
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || { cat "$work/app-$1.log"; echo "FAIL: the window did not appear"; exit 1; }
  echo "run $1: the window appeared after $(seconds "$started" "$(now)") s"
  # Mapped is not drawn yet: the editor paints once the message loop runs. The window
  # may have been made again meanwhile, so it is looked up once more.
  sleep 2
  window=$(window_of "$product")
  read -r left top width height < <(xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $4 }
    /Absolute upper-left Y:/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
}

# Closes the window by its close button, and checks that the program ends by itself. (Not
# by taskkill without /F: that sends WM_CLOSE to every top-level window of the program,
# the framework's hidden message window among them, which then goes away before the
# message that ends the program arrives.)
quit() {
  local asked status=0
  [ -z "$(window_of "Program Error")" ] || { echo "FAIL: a crash dialog is showing"; exit 1; }
  asked=$(now)
  xdotool mousemove --sync $((left + width - 17)) $((top + 13)) click 1
  local gone=""
  for _ in $(seq 200); do
    [ -n "$gone" ] || [ -n "$(window_of "$product")" ] || gone=$(now)
    # A crash shows Wine's dialog, which keeps the program until it is answered.
    [ -z "$(window_of "Program Error")" ] || { echo "FAIL: the program crashed on closing"; exit 1; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the program did not end within 20 s of its close button"
    exit 1
  fi
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || { cat "$work/app-$1.log"; echo "FAIL: the program ended with status $status"; exit 1; }
  echo "run $1: closed by its close button, the window went after $(seconds "$asked" "${gone:-$(now)}") s" \
    "and the program ended with status 0 after $(seconds "$asked" "$(now)") s"
}

start 1
[ "$width" -ge 996 ] && [ "$height" -ge 570 ] || { echo "FAIL: the window is ${width}x${height}"; exit 1; }
echo "run 1: the window is ${width}x${height}"
mkdir -p "$(dirname "$shot")"
import -window "$window" "$shot"
if [ -n "$kept" ]; then
  size() { identify -format '%wx%h' "$1"; }
  [ "$(size "$shot")" = "$(size "$kept")" ] || {
    echo "FAIL: the window is $(size "$shot"), the manual's picture $(size "$kept"): run scripts/manual-pictures.sh"
    exit 1
  }
fi
quit 1

grep -q 'name="filterState"' "$folder/$product.settings" 2>/dev/null || {
  find "$appdata" -name '*.settings'
  echo "FAIL: no settings with the plug-in's setting in $folder"
  exit 1
}
# The maker's folders: only Quorrel (Wine keeps its own Microsoft folder there).
makers=$(cd "$appdata" && find . -mindepth 1 -maxdepth 1 -type d ! -name Microsoft -printf '%f\n' | sort)
[ "$makers" = Quorrel ] || { echo "FAIL: folders in %APPDATA%: $makers"; exit 1; }
echo "settings in %APPDATA%\\Quorrel: $(cd "$appdata/Quorrel" && find . -type f -printf '%P, ' | sed 's/, $//')"

# The window's size file is read from there: at 125 % the window is that much larger.
cat >"$folder/OndrelChorus.settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="windowScale" val="1.25"/>
</PROPERTIES>
EOF
first_height=$height
start 2
[ "$width" -ge 1245 ] && [ "$height" -ge $((first_height + 142)) ] || {
  echo "FAIL: with the size 1.25 saved the window is ${width}x${height}"
  exit 1
}
echo "run 2: with the size 1.25 saved in $product\\OndrelChorus.settings the window is ${width}x${height}"
quit 2
