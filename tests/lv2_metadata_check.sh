#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: lv2_metadata_check.sh <LV2 library> <framework's turtle writer> <ondrel-lv2-metadata> <URI>
# The metadata step never leaves a half-mended bundle. On a fresh copy of the framework's
# files, a write that fails part-way (a file size limit stands in for a full disk: the
# manifest fits, dsp.ttl does not) must exit non-zero and leave every file as it was, so
# the next build runs the step again; the step then completes the bundle, and running it
# once more changes nothing.
set -euo pipefail
library=$1 writer=$2 step=$3 uri=$4
dir=$(mktemp -d)
errors=$(mktemp)
trap 'rm -rf "$dir" "$errors"' EXIT
cp "$library" "$dir/"
(cd "$dir" && "$writer" "$dir/$(basename "$library")" >/dev/null)
for f in manifest.ttl dsp.ttl ui.ttl; do [ -s "$dir/$f" ] || { echo "the framework wrote no $f"; exit 1; }; done
fingerprint() { (cd "$dir" && ls -A && md5sum manifest.ttl dsp.ttl ui.ttl); }
original=$(fingerprint)

manifest_kib=$(( ($(stat -c %s "$dir/manifest.ttl") + 2047) / 1024 ))
[ "$(stat -c %s "$dir/dsp.ttl")" -gt $(( (manifest_kib + 1) * 1024 )) ] || { echo "dsp.ttl is too small for this check"; exit 1; }
status=0
(trap '' XFSZ; ulimit -f "$manifest_kib"; exec "$step" "$dir" "$uri") 2>"$errors" || status=$?
if [ "$status" -eq 0 ]; then echo "a failed write exited 0"; exit 1; fi
if [ "$(fingerprint)" != "$original" ]; then
  echo "a failed write changed the bundle:"; diff <(echo "$original") <(fingerprint) || true; exit 1
fi
echo "failed write: exit $status, bundle unchanged: $(cat "$errors")"

"$step" "$dir" "$uri"
completed=$(fingerprint)
[ "$completed" != "$original" ] || { echo "the step changed nothing"; exit 1; }
for f in manifest.ttl dsp.ttl ui.ttl; do
  head -n 1 "$dir/$f" | grep -q '^# Completed by ondrel-lv2-metadata' || { echo "$f is not marked complete"; exit 1; }
done
"$step" "$dir" "$uri"
[ "$(fingerprint)" = "$completed" ] || { echo "a second run changed the bundle"; exit 1; }
echo "complete, and a second run changes nothing"
