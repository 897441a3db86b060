#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# README command 1 as a new user runs it: scripts/install-plugins.sh from a build folder of
# its own into an empty home, then the plug-ins found and loaded from there as hosts find
# them: the LV2 by its URI through lilv (lv2info), the VST3 through the framework's VST3
# hosting, with a block of sound through it.
#
# Usage: install_check.sh <source root> <build dir> <package_vst3_load> <version> <LV2 URI>
set -euo pipefail
root=$1
build=$2
loader=$3
version=$4
uri=$5

home=$(mktemp -d)
trap 'rm -rf "$home" "$build"' EXIT
rm -rf "$build"
# The package check is the script's own; the test suite's set-up has installed it all.
env -u LV2_PATH HOME="$home" BUILD_DIR="$build" ONDREL_SKIP_SETUP=1 ONDREL_NO_DEMO=1 \
  bash "$root/scripts/install-plugins.sh"

status=0
if ! info=$(env -u LV2_PATH HOME="$home" lv2info "$uri" 2>&1); then
  echo "$info"
  echo "install: lv2info does not find $uri in the installed home"
  status=1
elif ! grep -q "Name: *Ondrel Chorus" <<<"$info" || ! grep -q "Binary: *file://$home/.lv2/" <<<"$info"; then
  echo "$info"
  echo "install: lv2info finds $uri, but not the installed bundle"
  status=1
fi
HOME="$home" "$loader" "$home/.vst3/Ondrel Chorus.vst3" "$version" || status=1
exit "$status"
