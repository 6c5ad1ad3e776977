# SPDX-License-Identifier: MIT
# Sourced by every script that builds: one CMake preset configured (quietly) and built, on every
# core unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
#   . scripts/lib/preset.sh
#   build_preset PRESET [TARGET...]   # the preset's own targets when none is named
# Run from the project's root, as the presets' folders are relative to it.

build_preset() {
  local preset=$1
  shift
  export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" ${1:+--target "$@"}
}
