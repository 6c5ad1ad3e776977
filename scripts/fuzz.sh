#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang and fuzzes them for a bounded time from the seed corpus:
#   scripts/fuzz.sh [SECONDS]   (default 60: half for the viewer, a sixth each for the
#                                thumbnailer and the converter's QNM reading, a twelfth each for
#                                the Y4M header and the raw file name guess)
# The corpora grow in build-fuzz/corpus-* across runs; a crashing input lands in
# build-fuzz/artifacts and makes the script fail. One process at a time, at low priority.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz

. scripts/lib/preset.sh
build_preset fuzz
rm -rf "$build/seeds"
scripts/fuzz-seeds.sh "$build/seeds" "$build/tools/qnm-make-demo"
mkdir -p "$build/artifacts"

run() { # target seconds
  local target=$1 time=$2 status=0
  mkdir -p "$build/corpus-$target"
  echo "== $target, $time s"
  # Seeds stay separate so they are never rewritten; new finds go to the corpus folder.
  nice -n 19 "$build/fuzz/$target" "$build/corpus-$target" "$build/seeds" \
    -max_total_time="$time" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 2>"$build/$target.log" ||
    status=$?
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
    "$build/$target.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$build/$target.log"
    echo "fuzzing $target found a fault (exit $status); the input is in $build/artifacts" >&2
  fi
  return "$status"
}

run qnm_fuzz_load $((seconds / 2))
run qnm_fuzz_thumbnail $((seconds / 6))
run qnm_fuzz_convert $((seconds / 6))
run qnm_fuzz_y4m $((seconds / 12))
run qnm_fuzz_raw_name $((seconds - seconds / 2 - 2 * (seconds / 6) - seconds / 12))
