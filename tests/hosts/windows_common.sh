# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the Windows checks (sourced): what skips them, and a work folder of their own.

# windows_needs FILE WHAT HOW: skips the check (status 77) unless FILE (a file or folder)
# exists and Wine is there. WHAT names the file in the message, HOW the build that makes it.
windows_needs() {
  if [ ! -e "$1" ]; then
    echo "SKIP: no $2 at $1 ($3 builds it)"
    exit 77
  fi
  command -v wine >/dev/null || { echo "SKIP: no wine"; exit 77; }
}

# windows_fresh_work DIR: empties DIR (made if missing) and prints its absolute path.
windows_fresh_work() {
  rm -rf "$1"
  mkdir -p "$1"
  (cd "$1" && pwd)
}
