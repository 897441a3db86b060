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
  HOME="$home" xvfb-run -a "$tool" --strictness-level 10 --random-seed 1 --validate "$target" >"$out" 2>&1 ||
    status=$?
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
