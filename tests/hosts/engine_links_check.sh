#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: engine_links_check.sh <window binary> <engine binary>...
# The engine's programs and plug-in binaries carry nothing of the window: they link no
# X11, font or HTTP library, name no X11 or font library to open, and hold none of the
# framework's GUI or plug-in classes and no libcurl call. The first binary is one with the
# window, which must show all of that: a check that finds nothing there checks nothing.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 <window binary> <engine binary>..." >&2; exit 2; }

libraries='lib(X11|Xext|Xcursor|Xinerama|Xrandr|freetype|fontconfig|curl|GL|asound)[.-]'
classes='juce::(Component|Graphics|Typeface|LookAndFeel|Desktop|AudioProcessor|AudioProcessorValueTreeState|RangedAudioParameter)::'

# What a binary holds of the window, one finding a line.
windowParts() {
  local binary=$1
  readelf -d "$binary" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]$/links \1/p' | grep -E "$libraries" || true
  strings -a "$binary" | grep -E "^${libraries%\[*}\.so" | grep -v curl | sed 's/^/names /' || true
  nm -C "$binary" 2>/dev/null | grep -oE "$classes|\\b(curl_[a-z_]+|FT_[A-Za-z_]+|Fc[A-Z][A-Za-z]+|XOpenDisplay)\\b" |
    sort -u | sed 's/^/holds /' || true
}

status=0
window=$1
shift
found=$(windowParts "$window")
if [ -z "$found" ]; then
  echo "$(basename "$window"): the check finds nothing of the window even here"
  status=1
else
  echo "$(basename "$window") (with the window): $(wc -l <<<"$found") findings, such as $(head -n 3 <<<"$found" | tr '\n' ';')"
fi
for binary in "$@"; do
  found=$(windowParts "$binary")
  if [ -n "$found" ]; then
    echo "$(basename "$binary"): carries the window:"
    head -n 20 <<<"$found" | sed 's/^/    /'
    status=1
  else
    echo "$(basename "$binary"): nothing of the window ($(readelf -d "$binary" | grep -c NEEDED) libraries linked)"
  fi
done
exit $status
