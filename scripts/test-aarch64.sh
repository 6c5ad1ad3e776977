#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds core/ and render/ with their tests for aarch64 (the "aarch64" preset: no Qt, no
# FFmpeg) and runs them under qemu-aarch64, twice: as a Cortex-A72 (NEON only, the most common
# ARM) and as qemu's "max" CPU, which adds SVE and SVE2: every kernel against the plain scaler,
# bit for bit, without ARM hardware. The address-space tests (label "memory") are left out: under
# an emulator the caps measure the emulator.
#   scripts/test-aarch64.sh      (builds in build-aarch64/)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --aarch64
. scripts/lib/preset.sh
build_preset aarch64

for cpu in cortex-a72 max; do
  echo "== qemu-aarch64 as $cpu" >&2
  QEMU_CPU=$cpu ctest --preset aarch64 --parallel "$(nproc)"
  QEMU_CPU=$cpu qemu-aarch64 -L /usr/aarch64-linux-gnu \
    -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib:/usr/lib/aarch64-linux-gnu \
    build-aarch64/tests/test_scaler_fast --gtest_filter='*EveryPath*' | grep "instruction sets"
done
