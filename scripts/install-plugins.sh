#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Set up, build every format, install the plug-ins for the current user and render a
# short demo with the command-line tool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" OndrelChorus_All

art="$build/OndrelChorus_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Ondrel Chorus.vst3" "$HOME/.lv2/Ondrel Chorus.lv2"
cp -R "$art/VST3/Ondrel Chorus.vst3" "$HOME/.vst3/"
cp -R "$art/LV2/Ondrel Chorus.lv2" "$HOME/.lv2/"
# Licences of what the plug-in embeds (the fonts'), which the build puts beside the formats.
for f in "$art"/LICENSE*; do [ -f "$f" ] && cp "$f" "$HOME/.vst3/Ondrel Chorus.vst3/" && cp "$f" "$HOME/.lv2/Ondrel Chorus.lv2/"; done

cat <<MSG

Installed Ondrel Chorus for $(id -un):
  VST3        $HOME/.vst3/Ondrel Chorus.vst3
  LV2         $HOME/.lv2/Ondrel Chorus.lv2   (URI https://quorrel.audio/plugins/ondrel-chorus)
  Standalone  $art/Standalone/Ondrel Chorus

Open it: rescan plug-ins in your host (Ardour, Reaper, Bitwig, Carla...) and insert
"Ondrel Chorus" (category Fx/Modulation) on a mono or stereo track, or run the
Standalone app above. Headless check: lv2info https://quorrel.audio/plugins/ondrel-chorus
MSG

bash "$root/scripts/demo.sh"
