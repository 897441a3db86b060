#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lists every C++ source that differs from the project's .clang-format and fails when
# there is one. The layout is Debian 12's clang-format (14): other versions lay some
# constructs out differently, so any other version is refused rather than trusted.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    rewrite the files that differ
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${CLANG_FORMAT:-clang-format}
version=$("$tool" --version 2>/dev/null || true)
if ! [[ $version =~ version\ 14\. ]]; then
  echo "check-format: needs clang-format 14 (Debian 12's clang-format package), found: ${version:-none}" >&2
  exit 1
fi
fix=0
[ "${1:-}" = --fix ] && fix=1
differ=0
while IFS= read -r -d '' file; do
  if ! "$tool" --dry-run -Werror "$file" >/dev/null 2>&1; then
    if ((fix)); then
      "$tool" -i "$file"
      echo "formatted: $file"
    else
      echo "not formatted: $file"
      differ=$((differ + 1))
    fi
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')
[ "$differ" -eq 0 ] || { echo "$differ C++ sources differ from .clang-format (scripts/check-format.sh --fix)"; exit 1; }
echo "every C++ source follows .clang-format"
