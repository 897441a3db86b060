#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders a short demo with ondrel-render into out/: a generated dry signal (no
# recordings involved), the chorus at its defaults, and a lush, wide setting saved as a
# state file the plug-in can load, with a picture of the plug-in window showing it.
# Builds the tool first when needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out="$root/out"

bash "$root/scripts/build.sh" ondrel-render >/dev/null
tool="$build/tools/ondrel-render"
mkdir -p "$out"

seconds=8   # four bars of the arpeggio, twice
ring=1.5    # let the chorus ring out after the last note

"$tool" --generate "$seconds" "$out/demo-dry.wav"
"$tool" "$out/demo-dry.wav" "$out/demo-defaults.wav" --tail "$ring"
"$tool" "$out/demo-dry.wav" "$out/demo-lush-wide.wav" --tail "$ring" \
  lush=100% width=100% depth=75% spread=60% swirl=70% mix=60% rate="0.4 Hz" amtlow=25% \
  --save-state "$out/demo-lush-wide.state" --editor-png "$out/demo-lush-wide.png"

cat <<MSG

Demo in $out (renders at 48 kHz, 32-bit float WAV):
  demo-dry.wav           the generated test signal: a plucked sawtooth arpeggio, mono, ${seconds} s
  demo-defaults.wav      through Ondrel Chorus at its default settings, stereo
  demo-lush-wide.wav     lush 100%, width 100%, depth 75%, spread 60%, swirl 70%, mix 60%,
                         rate 0.4 Hz, low band 25%
  demo-lush-wide.state   that setting as a saved state: ondrel-render --state FILE ...
  demo-lush-wide.png     the plug-in window with that setting (996 x 570 PNG)
Render your own files: $tool --help
MSG
