#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages the build, the tests and the end-to-end checks need, and the
# extra packages a script names:   scripts/install-deps.sh [PACKAGE...]
# Does nothing when they are all present; uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev
  xvfb xauth xdotool x11-utils imagemagick openbox
  desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl
  clang libclang-rt-14-dev
  mandoc groff-base lintian file dpkg-dev
  libhwy-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
