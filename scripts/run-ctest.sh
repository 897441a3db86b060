#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs ctest in a build directory and then looks at what it skipped.
# Usage: scripts/run-ctest.sh BUILD_DIR [ctest arguments...]
#
# ctest counts a skipped test as passed. Here, in CI (CI=true) or with ONDREL_NO_SKIPS=1,
# every skip fails the run unless the build allows it: allowed-skips.txt in the build
# directory (written by tests/CMakeLists.txt from the build's options) lists the tests a
# build leaves out on purpose, one regular expression and its reason per line. Elsewhere
# the skips are only listed.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
results="$build/ctest-results.xml"
rm -f "$results"
status=0
(cd "$build" && ctest --output-junit "$results" "$@") || status=1

strict=0
if [ "${CI:-}" = true ] || [ "${ONDREL_NO_SKIPS:-0}" = 1 ]; then strict=1; fi
python3 - "$results" "$build/allowed-skips.txt" "$strict" <<'EOF' || status=1
import os, re, sys
import xml.etree.ElementTree as ET

results, allowed_file, strict = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
if not os.path.exists(results):
    sys.exit(0)  # ctest ran nothing (or failed before writing); its own status says so
allowed = []
if os.path.exists(allowed_file):
    for line in open(allowed_file, encoding="utf-8"):
        if line.strip():
            pattern, _, reason = line.rstrip("\n").partition("\t")
            allowed.append((re.compile(pattern), reason))

refused = []
for case in ET.parse(results).getroot().iter("testcase"):
    skipped = case.find("skipped")
    if skipped is None:
        continue
    name = case.get("name", "")
    out = case.findtext("system-out") or ""
    # A GoogleTest skip prints its message on the line after "Skipped".
    lines = out.splitlines()
    why = next((lines[i + 1].strip() for i, l in enumerate(lines[:-1]) if l.rstrip().endswith("Skipped")), "")
    why = why or skipped.get("message", "")
    reason = next((r for p, r in allowed if p.search(name)), None)
    if reason is not None:
        print(f"skipped, as this build allows ({reason}): {name}")
    else:
        print(f"skipped: {name}: {why}")
        refused.append(name)

if refused and strict:
    print(f"{len(refused)} test(s) skipped that this build does not leave out; in CI a skip is a failure")
    sys.exit(1)
EOF
exit "$status"
