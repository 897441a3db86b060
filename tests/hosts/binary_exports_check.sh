#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: binary_exports_check.sh <VST3 library> <LV2 library>
# Each plug-in binary exports its format's entry points and nothing else: no symbol of
# ours or of the framework that another build of the plug-in in the same host could bind
# to, and no process-wide unique object (nm's "u"), which the dynamic loader shares across
# every library that defines it and which keeps a library mapped for ever. Then the LV2,
# opened and closed as a host does (RTLD_LOCAL), must leave no mapping of it behind.
set -euo pipefail
vst3=$1
lv2=$2
status=0

check_exports() { # library, allowed names (extended regular expression)
  local library=$1 allowed=$2 symbols unexpected
  symbols=$(nm -D --defined-only "$library" | awk '{ print $2, $3 }')
  unique=$(awk '$1 == "u"' <<<"$symbols")
  unexpected=$(awk '{ print $2 }' <<<"$symbols" | grep -v -x -E "$allowed|_init|_fini|_edata|_end|__bss_start" || true)
  if [ -n "$unique" ] || [ -n "$unexpected" ]; then
    echo "$(basename "$library"): exports more than its entry points:"
    { [ -z "$unique" ] || echo "$unique"; [ -z "$unexpected" ] || echo "$unexpected"; } | head -n 20 | c++filt | sed 's/^/    /'
    status=1
  else
    echo "$(basename "$library"): exports $(awk '{ print $2 }' <<<"$symbols" | grep -x -E "$allowed" | tr '\n' ' ')"
  fi
}

check_exports "$vst3" 'GetPluginFactory|ModuleEntry|ModuleExit'
check_exports "$lv2" 'lv2_descriptor|lv2ui_descriptor'

python3 - "$lv2" <<'PY' || status=1
import ctypes, os, sys
path = os.path.realpath(sys.argv[1])
lib = ctypes.CDLL(path, mode=os.RTLD_NOW | os.RTLD_LOCAL)
libc = ctypes.CDLL(None)
libc.dlclose.argtypes = [ctypes.c_void_p]
if libc.dlclose(lib._handle) != 0:
    sys.exit("dlclose failed")
with open("/proc/self/maps") as maps:
    left = [line for line in maps if path in line]
if left:
    sys.exit("the LV2 library is still mapped after dlclose:\n" + "".join(left[:3]))
print("the LV2 library unloads: no mapping left after dlclose")
PY
exit "$status"
