#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package and the .tar.gz (scripts/package.sh) and checks what a user
# installs: lintian, the metadata, every file, and the plug-ins, desktop entry and manual
# pages working from the unpacked package.
#
# Usage: package_check.sh <source root> <package build dir> <package_vst3_load> <version>
set -euo pipefail
root=$1
build=$2
loader=$3
version=$4
status=0
fail() {
  echo "package: $*"
  status=1
}

PACKAGE_BUILD_DIR="$build" ONDREL_SKIP_SETUP=1 bash "$root/scripts/package.sh"
deb=$(echo "$build"/packages/ondrel-chorus_"$version"_*.deb)
tgz=$(echo "$build"/packages/ondrel-chorus-"$version"-*.tar.gz)
[ -f "$deb" ] || { echo "package: no .deb for $version"; exit 1; }
[ -f "$tgz" ] || { echo "package: no .tar.gz for $version"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Lintian: no error and no warning. Tags the package accepts, each with its reason, are in
# its own override file (packaging/lintian-overrides), which lintian reads from the package.
if ! lintian --fail-on error,warning --display-level ">=warning" "$deb" >"$work/lintian" 2>&1; then
  cat "$work/lintian"
  fail "lintian reports errors or warnings"
fi

# Metadata.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = ondrel-chorus ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), expected $version"
[ "$(field Section)" = sound ] || fail "section $(field Section)"
# Dependencies come from the binaries (dpkg-shlibdeps), so the C library and the
# framework's system libraries are named.
# (Fields are read into variables first: grep -q stops reading early, which would fail a
# pipeline under pipefail.)
depends=$(field Depends)
for lib in libc6 libfreetype6; do
  grep -q "$lib" <<<"$depends" || fail "Depends does not name $lib: $depends"
done
# The package is built without the update check, so nothing in it speaks HTTP.
if grep -q "libcurl" <<<"$depends"; then
  fail "Depends names libcurl, but the package never connects to the network: $depends"
fi
description=$(field Description)
grep -q "never connects to the network" <<<"$description" ||
  fail "the description does not say the update check is left out"

# Every item a user gets.
expected=(
  "./usr/bin/ondrel-chorus"
  "./usr/bin/ondrel-render"
  "./usr/lib/lv2/Ondrel Chorus.lv2/manifest.ttl"
  "./usr/lib/lv2/Ondrel Chorus.lv2/dsp.ttl"
  "./usr/lib/lv2/Ondrel Chorus.lv2/libOndrel Chorus.so"
  "./usr/lib/vst3/Ondrel Chorus.vst3/Contents/x86_64-linux/Ondrel Chorus.so"
  "./usr/share/applications/ondrel-chorus.desktop"
  "./usr/share/icons/hicolor/scalable/apps/ondrel-chorus.svg"
  "./usr/share/man/man1/ondrel-chorus.1.gz"
  "./usr/share/man/man1/ondrel-render.1.gz"
  "./usr/share/doc/ondrel-chorus/copyright"
  "./usr/share/doc/ondrel-chorus/changelog.gz"
  "./usr/share/doc/ondrel-chorus/LICENSE"
  "./usr/share/doc/ondrel-chorus/LICENSE-ReadexPro.txt"
  "./usr/share/doc/ondrel-chorus/manual.md"
)
for size in 16 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/ondrel-chorus.png")
done
# Every picture the manual shows travels with it.
while read -r picture; do
  expected+=("./usr/share/doc/ondrel-chorus/$picture")
done < <(grep -oE '\]\((pictures/[^)]+)\)' "$root/docs/manual.md" | sed -E 's/^\]\((.*)\)$/\1/' | sort -u)

dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|/$||' | sort >"$work/deb-files"
for item in "${expected[@]}"; do
  grep -qxF "$item" "$work/deb-files" || fail "missing from the .deb: $item"
done
# The .tar.gz holds the same tree under its top folder.
tar -tzf "$tgz" | sed -E 's|^[^/]+/|./|; s|/$||' | grep -v '^\./$' | grep -vxF . | sort >"$work/tgz-files"
grep -v '^\./usr/share/lintian' "$work/deb-files" | grep -vxF . >"$work/deb-files-plain"
grep -v '^\./usr/share/lintian' "$work/tgz-files" >"$work/tgz-files-plain"
diff "$work/deb-files-plain" "$work/tgz-files-plain" >"$work/tree-diff" || {
  cat "$work/tree-diff"
  fail "the .tar.gz and the .deb hold different files"
}

# From the unpacked package, as installed.
dpkg -x "$deb" "$work/root"
usr="$work/root/usr"

# No program or plug-in in the package links an HTTP library, and the Standalone's JACK
# support loads the JACK library when it starts rather than linking it.
while IFS= read -r -d '' binary; do
  needed=$(readelf -d "$binary" 2>/dev/null | grep NEEDED || true)
  if grep -Eq "libcurl|libjack" <<<"$needed"; then
    fail "${binary#"$work/root"} links $(grep -Eo "lib(curl|jack)[^]]*" <<<"$needed" | tr '\n' ' ')"
  fi
done < <(find "$work/root" -type f \( -perm -u+x -o -name "*.so" \) -print0)

# Every library the programs and plug-ins load is named by the package, so that the
# package manager installs it: each one they link (DT_NEEDED) in Depends, each one the
# framework opens by name while it runs in the field packaging/runtime-libraries.txt gives
# it. The package holding a library is the one dpkg -S finds on this machine. A library
# name in a binary's text that is neither linked nor in that list is one the framework has
# started to open: it has to be added there.
fieldOf() { if [ "$1" = Depends ]; then echo "$depends"; else field "$1"; fi; }
# The package names a relation field holds, one a line, without versions or architectures.
namesIn() { tr ',|' '\n\n' <<<"$1" | sed -E 's/\(.*\)//; s/:[a-z0-9]+//; s/[[:space:]]//g' | grep -v '^$'; }
# The installed packages that hold a library, one a line.
holders() { dpkg -S "*/$1" 2>/dev/null | sed -E 's/: \/.*$//' | tr ',' '\n' | sed -E 's/:[a-z0-9]+$//; s/[[:space:]]//g' | sort -u; }
declare -A runtime=()
while read -r lib _ where; do
  runtime[$lib]=$where
done < <(grep -v '^#' "$root/packaging/runtime-libraries.txt" | grep -v '^[[:space:]]*$')
[ "${#runtime[@]}" -gt 0 ] || fail "packaging/runtime-libraries.txt lists no library"
declare -A wanted=()
while IFS= read -r -d '' binary; do
  readelf -h "$binary" >/dev/null 2>&1 || continue
  linked=$(readelf -d "$binary" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]$/\1/p')
  for lib in $linked; do wanted[$lib]=Depends; done
  for lib in $(strings -a "$binary" | grep -E '^lib[A-Za-z0-9_+-]+\.so\.[0-9.]+$' | sort -u); do
    grep -qxF "$lib" <<<"$linked" && continue
    if [ -n "${runtime[$lib]:-}" ]; then
      wanted[$lib]=${runtime[$lib]}
    else
      fail "${binary#"$work/root"} names $lib, which it does not link: add it to packaging/runtime-libraries.txt"
    fi
  done
done < <(find "$work/root" -type f \( -perm -u+x -o -name "*.so" \) -print0)
for lib in "${!runtime[@]}"; do
  [ -n "${wanted[$lib]:-}" ] || fail "packaging/runtime-libraries.txt lists $lib, which no binary in the package names"
done
for lib in $(printf '%s\n' "${!wanted[@]}" | sort); do
  where=${wanted[$lib]}
  holding=$(holders "$lib")
  if [ -z "$holding" ]; then
    fail "no installed package holds $lib (install it to check the package)"
    continue
  fi
  named=$(namesIn "$(fieldOf "$where")")
  grep -qxF -f <(echo "$holding") <<<"$named" ||
    fail "$where does not name $(echo $holding | tr ' ' '/'), which holds $lib: $(fieldOf "$where")"
done
[ "$status" = 0 ] && echo "package: ${#wanted[@]} libraries loaded at run time, each named by the package"

LV2_PATH="$usr/lib/lv2" lv2info https://quorrel.audio/plugins/ondrel-chorus >"$work/lv2info" 2>"$work/lv2err" ||
  fail "lv2info cannot read the bundle: $(cat "$work/lv2err")"
grep -q "Name:.*Ondrel Chorus" "$work/lv2info" || fail "lv2info shows no plug-in name"
if grep -qiE 'error|warn' "$work/lv2err"; then
  cat "$work/lv2err"
  fail "lv2info complains about the bundle"
fi

"$loader" "$usr/lib/vst3/Ondrel Chorus.vst3" "$version" || fail "the framework's VST3 host cannot load the bundle"

desktop-file-validate "$usr/share/applications/ondrel-chorus.desktop" || fail "desktop entry"
grep -qxF "Exec=ondrel-chorus" "$usr/share/applications/ondrel-chorus.desktop" || fail "desktop entry starts something else"

# Every option --help names is in the manual page, and the page carries the version.
version_text=$("$usr/bin/ondrel-render" --version)
[ "${version_text%%$'\n'*}" = "ondrel-render $version" ] || fail "ondrel-render --version: $version_text"
# `man ondrel-render` as a user types it, with the unpacked pages as the manual path.
MANPATH="$usr/share/man" MANWIDTH=100 man -E ascii ondrel-render 2>/dev/null | col -b >"$work/man"
grep -q "$version" "$work/man" || fail "the manual page does not carry version $version"
options=$("$usr/bin/ondrel-render" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "--help names no options"
for option in $options; do
  grep -qF -- "$option" "$work/man" || fail "man ondrel-render does not show $option"
done
MANPATH="$usr/share/man" MANWIDTH=100 man -E ascii ondrel-chorus 2>/dev/null | col -b >"$work/man-chorus"
grep -q "ondrel-chorus - four-band multiband chorus" "$work/man-chorus" || fail "man ondrel-chorus shows no page"

[ "$status" = 0 ] && echo "package: $(basename "$deb") and $(basename "$tgz") are complete"
exit "$status"
