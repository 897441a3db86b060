#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual's picture command runs and makes every picture the manual shows; the pictures
# kept beside the manual (so it renders on a forge) are the same pictures, at the same size,
# and the manual's list of factory presets is the one the render tool gives.
#
# Usage: manual_pictures_check.sh <source root> <ondrel-render> <ondrel-manual-data>
set -euo pipefail
root=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cp "$root/docs/manual.md" "$out/manual.md"
# The Windows picture needs Wine and a display: the Windows check that takes it
# (windows_standalone_starts_and_quits) compares it with the kept one, so here the command
# is given no Windows build and keeps that one.
ONDREL_RENDER=$2 ONDREL_MANUAL_DATA=$3 ONDREL_MANUAL="$out/manual.md" ONDREL_WINDOWS_BUILD="$out/no-windows-build" \
  bash "$root/scripts/manual-pictures.sh" "$out/pictures" >/dev/null

# Width and height of a PNG, from its header.
size() {
  python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n", "not a PNG"; print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}

status=0
pictures=$(grep -oE '!\[[^]]*\]\([^)]+\)' "$root/docs/manual.md" | sed -E 's/^.*\]\((.*)\)$/\1/' | sort -u)
[ -n "$pictures" ] || { echo "manual: no pictures referenced"; exit 1; }
for picture in $pictures; do
  if [ ! -f "$out/$picture" ]; then
    echo "manual: the picture command does not make $picture"
    status=1
  elif [ ! -f "$root/docs/$picture" ]; then
    echo "manual: $picture is not in docs/ (broken image link)"
    status=1
  elif [ "$(size "$out/$picture")" != "$(size "$root/docs/$picture")" ]; then
    echo "manual: docs/$picture is $(size "$root/docs/$picture"), the command makes $(size "$out/$picture")"
    status=1
  fi
done
if ! diff -u "$root/docs/manual.md" "$out/manual.md"; then
  echo "manual: the preset list is not the render tool's: run scripts/manual-pictures.sh"
  status=1
fi
[ "$status" = 0 ] && echo "manual: $(wc -w <<<"$pictures") pictures made"
exit "$status"
