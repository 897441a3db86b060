#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Set up, build every format, install the plug-ins for the current user and render a
# short demo with the command-line tool. Installs only what building needs (not the test
# suite's hosts and checkers: scripts/test.sh adds those).
#
# ONDREL_SKIP_SETUP=1 skips the package check, ONDREL_NO_DEMO=1 the demo (the install
# test uses both).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
uri=https://quorrel.audio/plugins/ondrel-chorus
[ "${ONDREL_SKIP_SETUP:-0}" = 1 ] || bash "$root/scripts/setup.sh"
# Every format is its own target: the framework's aggregate holds the VST3 and the
# Standalone, not the LV2 of our own.
ONDREL_WITH_TESTS=${ONDREL_WITH_TESTS:-0} bash "$root/scripts/build.sh" \
  OndrelChorus_VST3 OndrelChorus_LV2 OndrelChorus_Standalone ondrel-render

art="$build/OndrelChorus_artefacts/Release"
vst3="$HOME/.vst3/Ondrel Chorus.vst3"
lv2="$HOME/.lv2/Ondrel Chorus.lv2"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$vst3" "$lv2"
cp -R "$art/VST3/Ondrel Chorus.vst3" "$HOME/.vst3/"
cp -R "$art/LV2/Ondrel Chorus.lv2" "$HOME/.lv2/"
# Licences of what the plug-in embeds (the fonts'), which the build puts beside the formats.
for f in "$art"/LICENSE*; do [ -f "$f" ] && cp "$f" "$vst3/" && cp "$f" "$lv2/"; done

# What a host looks for, checked before saying it is there: a bundle without its binary
# or metadata loads nowhere.
fail() { echo "install-plugins: $*" >&2; exit 1; }
[ -f "$vst3/Contents/$(uname -m)-linux/Ondrel Chorus.so" ] || fail "the VST3 bundle has no binary"
[ -x "$art/Standalone/Ondrel Chorus" ] || fail "the Standalone was not built"
for f in manifest.ttl dsp.ttl ui.ttl "libOndrel Chorus.so" "libOndrel Chorus UI.so"; do
  [ -f "$lv2/$f" ] || fail "the LV2 bundle has no $f"
done
if command -v lv2info >/dev/null; then
  lv2info "$uri" >/dev/null 2>&1 || fail "LV2 hosts do not find $uri in $lv2"
fi

cat <<MSG

Installed Ondrel Chorus for $(id -un):
  VST3        $vst3
  LV2         $lv2   (URI $uri)
  Standalone  $art/Standalone/Ondrel Chorus

Open it: rescan plug-ins in your host (Ardour, Reaper, Bitwig, Carla...) and insert
"Ondrel Chorus" (category Fx/Modulation) on a mono or stereo track, or run the
Standalone app above. Headless check: lv2info $uri
MSG

[ "${ONDREL_NO_DEMO:-0}" = 1 ] || bash "$root/scripts/demo.sh"
