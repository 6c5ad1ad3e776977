#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds render/ and its scaler tests for aarch64 and runs them under qemu-aarch64, twice:
# as a Cortex-A72 (NEON only, the most common ARM) and as qemu's "max" CPU, which adds SVE and
# SVE2: every kernel against the plain scaler, bit for bit, without ARM hardware.
#   scripts/test-aarch64.sh [build-dir]      (default build-aarch64)
# Installs what it needs: the cross compiler, qemu-user, and Debian's arm64 builds of Highway and
# GoogleTest (adding arm64 as a foreign dpkg architecture).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-aarch64}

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

mkdir -p "$build"
toolchain="$(cd "$build" && pwd)/aarch64.toolchain.cmake"
cat >"$toolchain" <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Headers from /usr/include (the same for every architecture), libraries from the arm64 ones.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
TOOLCHAIN
cmake -S tests/render/cross -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
cmake --build "$build" -j2

# The loader and C/C++ libraries of the cross toolchain (a loader from one glibc build with the
# C library of another hangs in thread start-up), Highway from the arm64 package.
export QEMU_LD_PREFIX=/usr/aarch64-linux-gnu
export LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib:/usr/lib/aarch64-linux-gnu
for cpu in cortex-a72 max; do
  echo "== qemu-aarch64 as $cpu" >&2
  QEMU_CPU=$cpu ctest --test-dir "$build" --output-on-failure --timeout 600
  QEMU_CPU=$cpu qemu-aarch64 "$build/test_scaler_fast" --gtest_filter='*EveryPath*' |
    grep "instruction sets"
done
