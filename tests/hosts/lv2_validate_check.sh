#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: lv2_validate_check.sh <bundle dir>
# Passes when lv2_validate (lv2-dev, with sord_validate from sordi) finds no error in the
# bundle's metadata against the LV2 vocabularies installed with lv2-dev.
set -euo pipefail
bundle=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# lv2_validate splits its arguments at spaces, and the bundle's name has one.
ln -s "$bundle" "$dir/bundle"
files=("$dir"/bundle/*.ttl)
[ "${#files[@]}" -eq 3 ] || { echo "expected manifest.ttl, dsp.ttl and ui.ttl in $bundle"; exit 1; }
status=0
lv2_validate "${files[@]}" >"$dir/out" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -qi '^error' "$dir/out" || ! grep -q '^Found 0 errors' "$dir/out" ||
  grep -q "^Skipping file $dir" "$dir/out"; then
  grep -v '^Skipping file /usr' "$dir/out"
  echo "lv2_validate: errors in the bundle"
  exit 1
fi
tail -1 "$dir/out"
