#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building needs on Debian 12 (run as root, or with sudo available); with
# --tests, also the hosts, checkers and tools the test suite runs. Idempotent: when
# everything is present it only checks and returns.
#   scripts/setup.sh           the plug-ins, the render tool and the demo (README command 1)
#   scripts/setup.sh --tests   all of that and the test suite (README command 2)
set -euo pipefail

tests=0
case "${1:-}" in
  --tests) tests=1 ;;
  "") ;;
  *) echo "usage: scripts/setup.sh [--tests]" >&2; exit 2 ;;
esac

# Building the VST3, the LV2, the Standalone and the render tool, and the demo it renders.
packages=(
  build-essential cmake pkg-config ccache
  juce-modules-source juce-tools
  libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev
  libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libflac-dev libvorbis-dev libogg-dev libexpat1-dev
  lv2-dev lilv-utils
  python3 python3-fonttools python3-brotli
)
# The test suite: its libraries, the real hosts it loads the plug-ins in, and the checkers.
test_packages=(
  git libgtest-dev libgmock-dev libbenchmark-dev clang-format
  sordi xvfb xauth x11-apps x11-utils imagemagick
  clang libclang-rt-14-dev valgrind
  ardour jalv jackd2 gdb
  ffmpeg lv2file gstreamer1.0-plugins-bad gstreamer1.0-tools xdotool
  locales
  dpkg-dev lintian desktop-file-utils help2man librsvg2-bin man-db bsdextrautils
  sox # a standard reader of the render tool's WAV files
  libxss1 # the package test finds which package holds each library the framework opens
  python3-matplotlib python3-numpy
)
((tests)) && packages+=("${test_packages[@]}")

missing=()
# Node's own packaging may already ship npm inside nodejs; only ask Debian for what is absent.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A comma-decimal system locale, for the tests that value texts and saved states ignore
# the locale a host installs.
if ((tests)) && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "setup: generating the de_DE.UTF-8 locale"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  # Listed in /etc/locale.gen as well: any later locale-gen (an install or upgrade of the
  # locales package, as a multiarch install of libc does) rebuilds the archive from that
  # list and would drop a locale made by localedef alone.
  if [ -f /etc/locale.gen ] && ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi

# The editor's fonts: the npm package pinned in resources/fonts (never committed). Only
# reinstalled when the installed version differs from the pin.
fonts="$(cd "$(dirname "$0")/.." && pwd)/resources/fonts"
pin() { node -p 'require(process.argv[1]).dependencies["@fontsource/readex-pro"]' "$fonts/package.json"; }
have() { node -p 'require(process.argv[1]).version' "$fonts/node_modules/@fontsource/readex-pro/package.json" 2>/dev/null || true; }
if [ "$(pin)" != "$(have)" ]; then
  echo "setup: installing @fontsource/readex-pro $(pin) in resources/fonts"
  (cd "$fonts" && npm ci --no-audit --no-fund --loglevel=error)
fi
echo "setup: dependencies present"
