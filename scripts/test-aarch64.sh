#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds render/ and its scaler tests for aarch64 and runs them under qemu-aarch64, twice:
# as a Cortex-A72 (NEON only, the most common ARM) and as qemu's "max" CPU, which adds SVE and
# SVE2: every kernel against the plain scaler, bit for bit, without ARM hardware.
#   scripts/test-aarch64.sh      (builds in build-aarch64/)
# Installs what it needs: the cross compiler, qemu-user, and Debian's arm64 builds of Highway and
# GoogleTest (adding arm64 as a foreign dpkg architecture).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-aarch64

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in g++-aarch64-linux-gnu qemu-user cmake libhwy-dev:arm64 libgtest-dev:arm64; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  dpkg --print-foreign-architectures | grep -qx arm64 || $sudo dpkg --add-architecture arm64
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The cross build is a small project of its own (tests/render/cross) with its own preset.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
(cd tests/render/cross && cmake --preset aarch64 >/dev/null && cmake --build --preset aarch64)

# The loader and C/C++ libraries of the cross toolchain (a loader from one glibc build with the
# C library of another hangs in thread start-up), Highway from the arm64 package.
export QEMU_LD_PREFIX=/usr/aarch64-linux-gnu
export LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib:/usr/lib/aarch64-linux-gnu
for cpu in cortex-a72 max; do
  echo "== qemu-aarch64 as $cpu" >&2
  (cd tests/render/cross && QEMU_CPU=$cpu ctest --preset aarch64)
  QEMU_CPU=$cpu qemu-aarch64 "$build/test_scaler_fast" --gtest_filter='*EveryPath*' |
    grep "instruction sets"
done
