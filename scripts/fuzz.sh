#!/usr/bin/env bash
# Builds the fuzz target with clang and fuzzes the load and frame paths for a bounded time:
#   scripts/fuzz.sh [SECONDS]   (default 60)
# The corpus grows in build-fuzz/corpus across runs; a crashing input lands in build-fuzz/artifacts
# and makes the script fail. Runs one process at low priority.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz

cmake --preset fuzz >/dev/null
cmake --build "$build" -j2 --target qnm_fuzz_load
mkdir -p "$build/corpus" "$build/artifacts"
rm -rf "$build/seeds"
scripts/fuzz-seeds.sh "$build/seeds"

# Seeds stay separate so they are never rewritten; new finds go to the corpus folder.
status=0
nice -n 19 "$build/fuzz/qnm_fuzz_load" "$build/corpus" "$build/seeds" \
  -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 2>"$build/fuzz.log" || status=$?
grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|stat::peak_rss_mb)' "$build/fuzz.log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$build/fuzz.log"
  echo "fuzzing found a fault (exit $status); the input is in $build/artifacts" >&2
fi
exit "$status"
