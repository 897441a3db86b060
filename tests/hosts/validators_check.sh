#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The plug-in validators hosts' developers use, on the built plug-ins:
#
#   validators_check.sh <tools dir> pluginval-vst3 <VST3 bundle>
#   validators_check.sh <tools dir> pluginval-lv2 <LV2 bundle> <URI>
#   validators_check.sh <tools dir> vst3-validator <VST3 bundle>
#
# pluginval runs at its strictest (10), its window tests included, on a virtual display,
# with a fixed seed so that a failure repeats. Its LV2 host finds plug-ins only by URI in
# ~/.lv2 and /usr/lib/lv2, so the bundle is linked into ~/.lv2 of a home of its own (one
# home per run for the VST3 too: pluginval keeps settings there). The VST3 SDK's validator
# runs its extended tests. Either fails the test on any failure it reports. Without the
# validators (built apart from this project, see <tools dir>) the test is skipped.
set -euo pipefail
tools=$1
mode=$2
bundle=$3
tool=$tools/pluginval
[ "$mode" = vst3-validator ] && tool=$tools/vst3-validator
if [ ! -x "$tool" ]; then
  echo "no validator at $tool"
  exit 77
fi
[ -e "$bundle" ] || { echo "no plug-in at $bundle (build it first)"; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out=$home/out
status=0
case $mode in
pluginval-vst3 | pluginval-lv2)
  target=$bundle
  if [ "$mode" = pluginval-lv2 ]; then
    target=$4
    # A system-wide copy of the same URI would be validated in place of this build.
    if grep -lsF "<$target>" /usr/lib/lv2/*/manifest.ttl; then
      echo "an installed bundle in /usr/lib/lv2 has the URI $target: pluginval would validate it, not this build"
      exit 1
    fi
    mkdir "$home/.lv2"
    ln -s "$bundle" "$home/.lv2/"
  fi
  run_pluginval() {
    status=0
    rm -f "$home/core"
    (cd "$home" && ulimit -c unlimited && HOME="$home" xvfb-run -a "$tool" --strictness-level 10 --random-seed 1 \
      --validate "$target" >"$out" 2>&1) || status=$?
  }
  run_pluginval
  # The framework's VST3 hosting (7.0.5, which pluginval is built on) keeps a plug-in's
  # request to reread its parameters, when it comes from the plug-in's own message thread
  # (as after a program change while no window is open), past the moment it lets the
  # plug-in go, and then reads them through the controller it has released: about one run
  # in fifteen, pluginval crashes in its own code right after its last test. Only such a
  # crash, told by its core (no frame of it in the plug-in's binary), earns one more run;
  # any crash with the plug-in's code on the stack fails at once.
  if [ "$mode" = pluginval-vst3 ] && [ "$status" -eq 139 ] && [ -f "$home/core" ] && command -v gdb >/dev/null; then
    stack=$(gdb -batch -ex 'info sharedlibrary' -ex 'thread apply all bt -frame-info location-and-address' "$tool" "$home/core" 2>/dev/null || true)
    binary=$(find "$bundle/Contents" -name '*.so' | head -n 1)
    range=$(awk -v so="$binary" 'index($0, so) && $1 ~ /^0x/ { print $1, $2 }' <<<"$stack")
    crashed_in_validator=0
    if [ -n "$range" ]; then
      read -r low high <<<"$range"
      crashed_in_validator=1
      for pc in $(grep -oE '^#[0-9]+ +0x[0-9a-f]+' <<<"$stack" | awk '{ print $2 }'); do
        if (( pc >= low && pc < high )); then crashed_in_validator=0; fi
      done
    fi
    if ((crashed_in_validator)) && grep -q '^Starting tests in: pluginval / Fuzz parameters' "$out"; then
      echo "pluginval crashed in its own code after its last test, with no frame in the plug-in: once more"
      run_pluginval
    fi
  fi
  # One plug-in found and every group run.
  if [ "$status" -ne 0 ] || ! grep -q '^SUCCESS$' "$out" || ! grep -q '^Num plugins found: 1$' "$out"; then
    cat "$out"
    echo "pluginval: the plug-in fails (exit status $status)"
    exit 1
  fi
  echo "pluginval at strictness 10: $(grep -c '^Completed tests in' "$out") test groups passed ($(grep -m1 '^Testing plugin:' "$out"))"
  ;;
vst3-validator)
  "$tool" -e "$bundle" >"$out" 2>&1 || status=$?
  summary=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$out" || true)
  if [ "$status" -ne 0 ] || [ -z "$summary" ] || ! grep -q ', 0 tests failed$' <<<"$summary"; then
    cat "$out"
    echo "vst3-validator: the plug-in fails (exit status $status)"
    exit 1
  fi
  echo "vst3-validator -e: ${summary#Result: }"
  ;;
*)
  echo "validators_check.sh: unknown mode $mode" >&2
  exit 2
  ;;
esac
