#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: lv2info_check.sh <bundle dir> <uri> <ondrel-render>
# Passes when lilv, as LV2 hosts use it, reads the bundle the way we mean it: lv2info finds
# the plug-in by its URI and prints no error or warning, lists every factory preset by its
# label (the render tool's --list-presets is the reference), and the bundle's statements
# carry each preset's description, the switch and the units.
set -euo pipefail
bundle=$1
uri=$2
render=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/lv2"
ln -s "$bundle" "$dir/lv2/"
fail() { echo "$*"; exit 1; }

out=$(LV2_PATH="$dir/lv2" lv2info "$uri" 2>"$dir/err") || { cat "$dir/err"; fail "lv2info failed"; }
if grep -qiE 'error|warn' "$dir/err"; then
  cat "$dir/err"
  exit 1
fi
grep -q "Name:.*Ondrel Chorus" <<<"$out" || fail "plug-in name missing"
# Author data are URIs of their own, never files inside the bundle.
if grep -E '^\s*Author' <<<"$out" | grep -q 'file://'; then
  grep -E '^\s*Author' <<<"$out"
  fail "author data resolve to files in the bundle"
fi

# The factory presets: NUMBER, NAME and DESCRIPTION in aligned columns.
"$render" --list-presets >"$dir/table"
header=$(head -1 "$dir/table")
nameAt=$(($(awk '{ print index($0, "NAME") }' <<<"$header")))
descriptionAt=$(($(awk '{ print index($0, "DESCRIPTION") }' <<<"$header")))
tail -n +2 "$dir/table" | cut -c "$nameAt-$((descriptionAt - 1))" | sed 's/ *$//' | sort >"$dir/names"
tail -n +2 "$dir/table" | cut -c "$descriptionAt-" >"$dir/descriptions"
[ "$(wc -l <"$dir/names")" -ge 10 ] || fail "expected the factory presets from $render --list-presets"

# lv2info lists the presets' labels, one a line, after "Presets:".
awk '/^\tPresets:/ { on = 1; next } on && /^\t [ ]+[^ ]/ { sub(/^[ \t]+/, ""); print; next } { on = 0 }' <<<"$out" |
  sort >"$dir/labels"
diff -u "$dir/names" "$dir/labels" || fail "lv2info lists other presets than the factory table"

# What lilv reads from the bundle, as plain statements.
for f in "$bundle"/*.ttl; do sordi -o ntriples "$f" "file://$f" 2>/dev/null; done >"$dir/triples"
expect() { grep -qF -- "$1" "$dir/triples" || fail "missing from the bundle: $1"; }
while IFS= read -r description; do
  expect "<http://www.w3.org/2000/01/rdf-schema#comment> \"$description\""
done <"$dir/descriptions"
[ "$(grep -c "^<$uri:preset[0-9]*> <http://www.w3.org/2000/01/rdf-schema#comment>" "$dir/triples")" -eq \
  "$(wc -l <"$dir/names")" ] || fail "a preset without its description"
expect "<$uri:bloomon> <http://www.w3.org/2000/01/rdf-schema#range> <http://lv2plug.in/ns/ext/atom#Bool>"
for id in rate split1 split2 split3; do
  expect "<$uri:$id> <http://lv2plug.in/ns/extensions/units#unit> <http://lv2plug.in/ns/extensions/units#hz>"
done
expect "<$uri:output> <http://lv2plug.in/ns/extensions/units#unit> <http://lv2plug.in/ns/extensions/units#db>"
echo "lv2info: ok"
