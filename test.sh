#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything with warnings as errors and runs every test: ./test.sh
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
. scripts/lib/preset.sh
build_preset test
ctest --preset test --parallel "$(nproc)"
