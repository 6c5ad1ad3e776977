#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The static checks CI runs: every C++ source formatted as .clang-format says, and clang-tidy's
# checks of .clang-tidy, as errors, over every source the test build compiles.
#   scripts/lint.sh              both checks (configures and builds the test preset if needed,
#                                since the tests include files the build generates)
#   scripts/lint.sh --fix        formats the sources in place first, then checks
#   scripts/lint.sh --format     the format check alone (seconds)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

mode=${1:-check}
case $mode in
  check | --fix | --format) ;;
  *) echo "usage: $0 [--fix | --format]" >&2; exit 2 ;;
esac

mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
if [ "$mode" = --fix ]; then
  clang-format -i "${sources[@]}"
fi
echo "== clang-format: ${#sources[@]} files" >&2
clang-format --dry-run -Werror "${sources[@]}"
[ "$mode" = --format ] && exit 0

build=build-test
. scripts/lib/preset.sh
build_preset test
folders='app|bench|convert|core|fuzz|render|tests|thumbnailer|tools|window'
echo "== clang-tidy" >&2
# -Wno-error: the build is gcc's, and clang warns of things gcc does not (macros of FFmpeg).
run-clang-tidy -quiet -p $build -j "$(nproc)" -extra-arg=-Wno-error "^$PWD/($folders)/.*\.cpp$" >$build/clang-tidy.log 2>&1 || {
  grep -E "(error|warning):" $build/clang-tidy.log | sort -u >&2
  echo "clang-tidy found the faults above (full output in $build/clang-tidy.log)" >&2
  exit 1
}
