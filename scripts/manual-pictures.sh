#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes every picture of the user's manual (docs/manual.md) from the real product: the
# plug-in window drawn by ondrel-render, and plots of measurements the render tool and
# ondrel-manual-data take on the processor, drawn with matplotlib. Also rewrites the
# manual's list of factory presets from ondrel-render --list-presets.
#
#   scripts/manual-pictures.sh [OUT_DIR]     (default docs/pictures; BUILD_DIR picks the build)
#
# Builds the two programs first when needed. Run it again whenever the product changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$root/docs/pictures}

# ONDREL_RENDER and ONDREL_MANUAL_DATA name programs already built (the test suite does).
if [ -z "${ONDREL_RENDER:-}" ] || [ -z "${ONDREL_MANUAL_DATA:-}" ]; then
  bash "$root/scripts/build.sh" ondrel-render ondrel-manual-data >/dev/null
fi
tool=${ONDREL_RENDER:-$build/tools/ondrel-render}
data_tool=${ONDREL_MANUAL_DATA:-$build/docs/ondrel-manual-data}
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# A user of our own with no presets or remembered window size, so that what the pictures
# and the preset list show is the product's, never whoever runs this.
export XDG_DATA_HOME="$data/user-data" XDG_CONFIG_HOME="$data/user-config"

# The window at its defaults, with Bloom switched on, and synced to the tempo.
"$tool" --editor-png "$out/window-defaults.png"
"$tool" bloomon=on bloom=80% --editor-png "$out/window-bloom.png"
"$tool" sync=on syncnote=1/4 --editor-png "$out/window-synced.png"

# The preset menu open, with one preset of the user's own; the window at its smallest.
"$tool" --preset "Vocal Doubler" depth=35% --save-preset "My Vocal Doubler"
"$tool" --preset "My Vocal Doubler" --editor-png "$out/window-presets.png" --editor-menu
"$tool" --editor-png "$out/window-small.png" --editor-size 75
rm -rf "$XDG_DATA_HOME"

# The Windows Standalone under Wine at its first start, from the Windows build when it is
# there (scripts/cross-windows.sh all); without it the picture kept beside the manual stays.
windows_app="${ONDREL_WINDOWS_BUILD:-$root/build-windows}/OndrelChorus_artefacts/Release/Standalone/Ondrel Chorus.exe"
if [ -f "$windows_app" ] && command -v wine >/dev/null && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x800x24" bash "$root/tests/hosts/windows_standalone_check.sh" "$windows_app" \
    "$out/windows-standalone.png" "$data/windows" >&2
elif [ "$out/windows-standalone.png" -ef "$root/docs/pictures/windows-standalone.png" ]; then
  :
else
  cp "$root/docs/pictures/windows-standalone.png" "$out/"
fi

# The demo's dry signal and the chorus at its defaults.
"$tool" --generate 8 "$data/dry.wav"
"$tool" "$data/dry.wav" "$data/wet.wav"

"$data_tool" bands >"$data/bands.txt"
"$data_tool" rates >"$data/rates.txt"
"$data_tool" bloom >"$data/bloom.txt"
# matplotlib comes from Debian's python3-matplotlib, which belongs to the system
# interpreter; a python3 earlier on PATH (a virtualenv, pyenv) may not have it.
python=python3
"$python" -c 'import matplotlib' 2>/dev/null || python=/usr/bin/python3
"$python" "$root/docs/tools/plots.py" "$data" "$out"

# The manual's list of factory presets, from the render tool (ONDREL_MANUAL names
# another copy of the manual to write it into).
if "$tool" --list-presets >"$data/presets.txt" 2>/dev/null; then
  "$python" "$root/docs/tools/presets_section.py" "${ONDREL_MANUAL:-$root/docs/manual.md}" <"$data/presets.txt"
fi
ls -1 "$out"
