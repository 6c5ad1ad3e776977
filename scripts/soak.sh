#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Long-run check: plays a 640 x 480 animation in the real window (offscreen) for TICKS timer ticks
# with the window resized every 250 ticks, printing resident memory after loading, after warm-up
# (one round of window sizes) and after every later round; then plays VG_TICKS ticks under
# valgrind and reports the leaks whose stacks pass through our own code.
#   scripts/soak.sh [TICKS] [VG_TICKS]     (defaults 20000 and 300)
set -euo pipefail
cd "$(dirname "$0")/.."
ticks=${1:-20000}
vg_ticks=${2:-300}
build=build-test

. scripts/lib/preset.sh
build_preset test qnm-soak >/dev/null
soak="$build/tests/qnm-soak"

echo "== $ticks ticks, resident memory"
QT_QPA_PLATFORM=offscreen nice -n 10 "$soak" "$ticks" 2>/dev/null | tee "$build/soak.log"
awk '{ for (i = 1; i < NF; i++) if ($i == "RSS") rss = $(i + 1) }
     /^loaded/ { first = rss }
     /^warmed up/ { warm = rss }
     /^playing/ { round = rss; at = $3 }
     /^end/ { last = rss }
     END { printf "RSS: %d KiB loaded, %d KiB after warm-up, %d KiB at tick %d (same window size, %+d KiB)",
                  first, warm, round, at, round - warm
           if (last) printf ", %d KiB at the end", last
           printf "\n" }' "$build/soak.log"

if ! command -v valgrind >/dev/null; then
  echo "valgrind not installed: leak check skipped (apt-get install valgrind)"
  exit 0
fi
echo "== $vg_ticks ticks under valgrind memcheck"
log="$build/valgrind.log"
QT_QPA_PLATFORM=offscreen valgrind --leak-check=full --show-leak-kinds=definite,indirect,possible \
  --num-callers=40 --fullpath-after= --log-file="$log" "$soak" "$vg_ticks" >/dev/null 2>&1
grep -E 'definitely lost:|indirectly lost:|possibly lost:|still reachable:|ERROR SUMMARY:' "$log" |
  sed 's/^==[0-9]*== *//'
# A loss record is ours when a frame of its stack lies in our sources.
ours=$(awk -v RS= '/are (definitely|indirectly|possibly) lost/ &&
                   /\/(core|render|window|app|tools|tests)\/[A-Za-z0-9_]+\.(cpp|h|inc)/' "$log" |
       grep -c 'are .* lost' || true)
echo "leak records with a stack through our code: $ours (full report: $log)"
[ "$ours" -eq 0 ]
