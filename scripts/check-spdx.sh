#!/usr/bin/env bash
# Lists every source file whose first lines do not name its licence with an SPDX line
# ("SPDX-License-Identifier: GPL-3.0-or-later") and fails when there is one.
# Source files: C++, CMake, shell, Python and Lua files tracked by git.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
while IFS= read -r -d '' file; do
  if ! head -n 5 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    echo "no SPDX line: $file"
    missing=$((missing + 1))
  fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.h.in' '*.cmake' 'CMakeLists.txt' '*/CMakeLists.txt' '*.sh' '*.py' '*.lua' '.ci/run')
[ "$missing" -eq 0 ] || { echo "$missing source files without an SPDX line"; exit 1; }
echo "every source file names its licence"
