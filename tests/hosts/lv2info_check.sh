#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: lv2info_check.sh <bundle dir> <uri> <ondrel-render>
# Passes when lilv, as LV2 hosts use it, reads the bundle the way we mean it: lv2info finds
# the plug-in by its URI and prints no error or warning, lists every factory preset by its
# label (the render tool's --list-presets is the reference), and the bundle's statements
# carry each preset's description and a value for every parameter's port. The ports of
# 0.5.2 keep their indices and symbols; after them every parameter is a control port in
# the parameters' order (the render tool's --list-params), symbol its ID, with its range,
# default, switch, list, logarithmic scale and unit.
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
[ "$(grep -c "^<$uri:preset[0-9]*> <http://lv2plug.in/ns/lv2core#port> " "$dir/triples")" -eq \
  "$(( $(wc -l <"$dir/names") * $("$render" --list-params | tail -n +2 | wc -l) ))" ] ||
  fail "a preset without a value for every parameter's port"

# The ports, as lilv reads them: "index symbol minimum maximum default properties...".
awk '/^\tPort [0-9]+:/ { if (sym != "") print idx, sym, min, max, def, props; idx = $2; sub(":", "", idx); sym = ""; min = max = def = "-"; props = ""; inprops = 0; next }
     /^\t\tSymbol:/ { sym = $2 } /^\t\tMinimum:/ { min = $2 } /^\t\tMaximum:/ { max = $2 } /^\t\tDefault:/ { def = $2 }
     /^\t\tProperties:/ { props = props " " $2; inprops = 1; next }
     inprops && /^\t\t +http/ { props = props " " $1; next } { inprops = 0 }
     END { if (sym != "") print idx, sym, min, max, def, props }' <<<"$out" | sed 's#http://lv2plug.in/ns/[a-z0-9/-]*[#]##g' >"$dir/ports"
port() { awk -v i="$1" '$1 == i' "$dir/ports"; }
# The ports of 0.5.2 keep their indices and symbols.
i=0
for symbol in audio_in_1 audio_in_2 audio_out_1 audio_out_2 in out latency freeWheeling enabled; do
  [ "$(port $i | cut -d' ' -f2)" = "$symbol" ] || fail "port $i is not $symbol: $(port $i)"
  i=$((i + 1))
done
# Then one control input per parameter, in the parameters' order, its symbol the ID, with
# the parameter's range and default (as the render tool lists them).
"$render" --list-params >"$dir/params"
tail -n +2 "$dir/params" | while read -r id _; do
  line=$(port $i)
  [ "$(cut -d' ' -f2 <<<"$line")" = "$id" ] || fail "port $i is not $id: $line"
  range=$(awk -v id="$id" '$1 == id { for (k = 1; k <= NF; k++) if ($k == "..") { print $(k - 1), $(k + 1); exit } }' "$dir/params")
  default=$(awk -v id="$id" 'NR == 1 { at = index($0, "DEFAULT") } $1 == id { split(substr($0, at), f, " "); print f[1] }' "$dir/params")
  awk -v l="$line" -v r="$range" -v d="$default" 'BEGIN { split(l, p, " "); split(r, q, " ");
      exit !(p[3] + 0 == q[1] + 0 && p[4] + 0 == q[2] + 0 && (d == "" || p[5] + 0 == d + 0)) }' ||
    fail "port $i ($id) has another range or default than the parameter: $line (range $range, default $default)"
  case $id in
  bloomon | sync) want=" toggled" ;;
  syncnote) want=" integer enumeration" ;;
  rate | split1 | split2 | split3) want=" logarithmic" ;;
  *) want="" ;;
  esac
  props=$(cut -d' ' -f6- <<<"$line" | xargs)
  [ "$props" = "$(xargs <<<"$want")" ] || fail "port $i ($id) has the properties '$props', expected '$want'"
  i=$((i + 1))
done
[ "$(grep -cP '^\t\t\t[0-9.]+ = "' <<<"$out")" -eq 16 ] || fail "syncnote lacks its sixteen note names"

# Units: the frequencies in Hz, the output level in dB (port nodes joined by their symbol).
unit() {
  awk -v s="\"$1\"" '$2 == "<http://lv2plug.in/ns/lv2core#symbol>" && $3 == s { node = $1 }
    $2 == "<http://lv2plug.in/ns/extensions/units#unit>" { unit[$1] = $3 } END { print unit[node] }' "$dir/dsp"
}
# Only the plug-in's description: the presets name the same symbols.
sordi -o ntriples "$bundle/dsp.ttl" "file://$bundle/dsp.ttl" 2>/dev/null >"$dir/dsp"
for id in rate split1 split2 split3; do
  [ "$(unit $id)" = "<http://lv2plug.in/ns/extensions/units#hz>" ] || fail "$id is not in Hz: $(unit $id)"
done
[ "$(unit output)" = "<http://lv2plug.in/ns/extensions/units#db>" ] || fail "output is not in dB: $(unit output)"
echo "lv2info: ok"
