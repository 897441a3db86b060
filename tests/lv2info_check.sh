#!/usr/bin/env bash
# Usage: lv2info_check.sh <bundle dir> <uri>
# Passes when lv2info finds the plug-in by its URI and prints no error or warning.
set -euo pipefail
bundle=$1
uri=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/lv2"
ln -s "$bundle" "$dir/lv2/"
out=$(LV2_PATH="$dir/lv2" lv2info "$uri" 2>"$dir/err") || { cat "$dir/err"; echo "lv2info failed"; exit 1; }
if grep -qiE 'error|warn' "$dir/err"; then
  cat "$dir/err"
  exit 1
fi
grep -q "Name:.*Ondrel Chorus" <<<"$out" || { echo "plug-in name missing"; exit 1; }
if grep -qE 'file://[^ ]*\.ttl' <<<"$(grep -E 'Author' <<<"$out")"; then
  echo "author data resolves to a file, not a URI"
  exit 1
fi
echo "lv2info: ok"
