#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer, run silently under Wine in a Wine folder of its own, puts exactly
# its files in place (the programs and the licences in Program Files, the VST3 bundle as
# the zip holds it, the Start-menu entry, the Add/Remove Programs entry); the installed
# render tool saves a preset; the uninstaller, run silently, takes away everything the
# installer put there and leaves the preset.
#
# Usage: windows_installer_check.sh SETUP_EXE ZIP WORK_DIR
# Exits 77 (skipped) when there is no installer (scripts/cross-windows.sh package makes
# one) or no Wine.
set -euo pipefail
setup=$1
archive=$2
work=$3

. "$(dirname "$0")/windows_common.sh"
windows_needs "$setup" "Windows installer" "scripts/cross-windows.sh package"
windows_needs "$archive" "Windows zip" "scripts/cross-windows.sh package"

work=$(windows_fresh_work "$work")
export WINEPREFIX=$work/wine WINEDEBUG=-all
drive=$WINEPREFIX/drive_c
product="Ondrel Chorus"
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Everything outside Wine's own folders and the users' (where Wine and the programs keep
# caches and temporary files), one path a line.
files() { (cd "$drive" && find . -path ./windows -prune -o -path ./users -prune -o -type f -print | sort); }

wineboot --init >/dev/null 2>&1
wineserver -w
files >"$work/before.txt"

wine "$setup" /S
wineserver -w
files >"$work/installed.txt"

{
  for f in "$product.exe" ondrel-render.exe LICENSE LICENSE-ReadexPro.txt Uninstall.exe; do
    echo "./Program Files/Quorrel/$product/$f"
  done
  echo "./ProgramData/Microsoft/Windows/Start Menu/Programs/Quorrel/$product.lnk"
  python3 -c 'import sys, zipfile
for n in zipfile.ZipFile(sys.argv[1]).namelist():
    if n.startswith("vst3/") and not n.endswith("/"):
        print("./Program Files/Common Files/VST3/" + n[len("vst3/"):])' "$archive"
} | sort >"$work/expected-new.txt"
comm -13 "$work/before.txt" "$work/installed.txt" >"$work/new.txt"
diff -u "$work/expected-new.txt" "$work/new.txt" || fail "the installer put other files in place than expected"
cmp -s "$drive/Program Files/Quorrel/$product/ondrel-render.exe" <(python3 -c 'import sys, zipfile
sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("program/ondrel-render.exe"))' "$archive") ||
  fail "the installed render tool is not the zip's"
wine reg query "$key" /v DisplayVersion /reg:64 2>/dev/null | grep -q DisplayVersion ||
  fail "no Add/Remove Programs entry"
wine reg query "$key" /v UninstallString /reg:64 2>/dev/null | grep -qF "Uninstall.exe" ||
  fail "the Add/Remove Programs entry names no uninstaller"

# A preset the user saves with the installed tool outlives the uninstall.
wine "C:\\Program Files\\Quorrel\\$product\\ondrel-render.exe" --save-preset Mine >/dev/null ||
  fail "the installed render tool did not save a preset"
preset=$(find "$drive/users" -path "*/AppData/Roaming/Quorrel/$product/Presets/Mine.xml" | head -n 1)
[ -n "$preset" ] || fail "the saved preset is not in the user's AppData folder"

# The uninstaller copies itself away and returns at once; the server waits for it.
wine "C:\\Program Files\\Quorrel\\$product\\Uninstall.exe" /S
wineserver -w
files >"$work/uninstalled.txt"
diff -u "$work/before.txt" "$work/uninstalled.txt" || fail "the uninstaller left or removed other files"
for dir in "Program Files/Quorrel" "Program Files/Common Files/VST3/$product.vst3" \
  "ProgramData/Microsoft/Windows/Start Menu/Programs/Quorrel"; do
  [ ! -e "$drive/$dir" ] || fail "the uninstaller left $dir"
done
! wine reg query "$key" /reg:64 >/dev/null 2>&1 || fail "the Add/Remove Programs entry is still there"
[ -z "$preset" ] || [ -f "$preset" ] || fail "the uninstaller removed the user's preset"

wineserver -k || true
if ((failures)); then
  exit 1
fi
echo "installer and uninstaller: $(wc -l <"$work/new.txt") files in place and taken away again"
