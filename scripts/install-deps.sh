#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages this project needs:
#   scripts/install-deps.sh               building, the tests, the end-to-end and CI checks
#   scripts/install-deps.sh --build-only  building the programs only (what a packager needs)
#   scripts/install-deps.sh --aarch64     also the aarch64 cross build run under qemu
#                                         (scripts/test-aarch64.sh; adds arm64 to dpkg)
# and any further packages a script names after the options. Does nothing when they are all
# present; uses sudo when not run as root.
set -euo pipefail

build=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  libhwy-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
)
tests=(
  ccache
  libgtest-dev libgmock-dev
  xvfb xauth xdotool x11-utils imagemagick openbox
  weston qt6-wayland wl-clipboard
  desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl
  clang libclang-rt-14-dev clang-format clang-tidy
  mandoc groff-base lintian file dpkg-dev debhelper
  ffmpeg
  locales
)
aarch64=(g++-aarch64-linux-gnu qemu-user libhwy-dev:arm64 libgtest-dev:arm64)

build_only=false
cross=false
extra=()
for arg in "$@"; do
  case $arg in
    --build-only) build_only=true ;;
    --aarch64) cross=true ;;
    -*) echo "usage: $0 [--build-only] [--aarch64] [PACKAGE...]" >&2; exit 2 ;;
    *) extra+=("$arg") ;;
  esac
done

packages=("${build[@]}")
$build_only || packages+=("${tests[@]}")
$cross && packages+=("${aarch64[@]}")
packages+=("${extra[@]}")

# The rate box's test reads "12.5" under a locale whose decimal separator is a comma.
comma_locale=de_DE.UTF-8
needs_locale() { ! $build_only && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ] && ! needs_locale; then
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  if $cross && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if needs_locale; then
  echo "Generating the locale $comma_locale" >&2
  $sudo localedef -i "${comma_locale%.*}" -f UTF-8 "$comma_locale"
fi
