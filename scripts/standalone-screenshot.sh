#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the built Standalone app on a virtual X display and saves a picture of the whole
# screen, so the window can be checked by eye on a machine without a display.
#
#   scripts/standalone-screenshot.sh <build-dir> [picture.png]
#
# The app runs with a temporary HOME and its update check pointed at a dead local address:
# it touches neither the network nor the user's settings. Needs xvfb-run, xwininfo and
# ImageMagick's import (scripts/setup.sh --tests installs them).
set -euo pipefail

build=${1:?usage: $0 <build-dir> [picture.png]}
build=$(cd "$build" && pwd)
picture=${2:-$build/test-output/standalone.png}
app="$build/OndrelChorus_artefacts/Release/Standalone/Ondrel Chorus"
[ -x "$app" ] || { echo "standalone-screenshot: no app at $app (build OndrelChorus_Standalone)" >&2; exit 1; }
mkdir -p "$(dirname "$picture")"
picture=$(cd "$(dirname "$picture")" && pwd)/$(basename "$picture")

if [ -z "${ONDREL_SCREENSHOT_INNER:-}" ]; then
  export ONDREL_SCREENSHOT_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$picture"
fi

home=$(mktemp -d)
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT

HOME="$home" XDG_CONFIG_HOME="$home/.config" CORVEL_UPDATE_URL="http://127.0.0.1:9/" "$app" >"$home/app.log" 2>&1 &
app_pid=$!

# Wait for the window to be mapped, then give it a moment to paint its first frames.
for _ in $(seq 1 100); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"Ondrel Chorus"'; then
    break
  fi
  kill -0 "$app_pid" 2>/dev/null || { echo "standalone-screenshot: the app quit:" >&2; cat "$home/app.log" >&2; exit 1; }
  sleep 0.2
done
xwininfo -root -tree | grep -q '"Ondrel Chorus"' || { echo "standalone-screenshot: no window appeared" >&2; exit 1; }
sleep 2

import -window root "$picture"
xwininfo -root -tree | grep '"Ondrel Chorus"' | head -3
echo "standalone-screenshot: $picture"
