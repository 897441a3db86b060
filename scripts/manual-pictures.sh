#!/usr/bin/env bash
# Makes every picture of the user's manual (docs/manual.md) from the real product: the
# plug-in window drawn by ondrel-render, and plots of measurements the render tool and
# ondrel-manual-data take on the processor, drawn with matplotlib.
#
#   scripts/manual-pictures.sh [OUT_DIR]     (default docs/pictures; BUILD_DIR picks the build)
#
# Builds the two programs first when needed. Run it again whenever the product changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$root/docs/pictures}

bash "$root/scripts/build.sh" ondrel-render ondrel-manual-data >/dev/null
tool="$build/tools/ondrel-render"
data_tool="$build/docs/ondrel-manual-data"
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# The window at its defaults, and with Bloom switched on.
"$tool" --editor-png "$out/window-defaults.png"
"$tool" bloomon=on bloom=80% --editor-png "$out/window-bloom.png"

# The demo's dry signal and the chorus at its defaults.
"$tool" --generate 8 "$data/dry.wav"
"$tool" "$data/dry.wav" "$data/wet.wav"

"$data_tool" bands >"$data/bands.txt"
"$data_tool" rates >"$data/rates.txt"
"$data_tool" bloom >"$data/bloom.txt"
python3 "$root/docs/tools/plots.py" "$data" "$out"
ls -1 "$out"
