#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak memory and time to the first frame (or to the message) of the real viewer under Xvfb, for
# the files and the window that stress memory most:
#   scripts/measure_memory.sh [build-dir]   (default: builds the release preset into build/; a
#                                            build-dir given is taken as already built)
# - a 10^7 x 1 and a 1 x 10^7 frame (30 MB sparse files), and a 70000 x 70000 header (a 14.7 GB
#   sparse file): seconds from start until the first window shows (the frame, titled "0", or the
#   message box), and the peak RSS of the whole run (/usr/bin/time -v);
# - the window made 32767 x 32767 while a 640 x 480 animation plays: the largest RSS seen over
#   the next seconds, the peak RSS, and how long until the title moves again.
# Every run is capped with prlimit --as (QNM_MEASURE_CAP_GIB, default 8), so a regression ends in a
# refused allocation instead of taking the machine. Nothing large is written: the files are sparse.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
cap_gib=${QNM_MEASURE_CAP_GIB:-8}
cap=$((cap_gib << 30)) # prlimit takes bytes: it reads "8G" as something else
if [ -z "${QNM_MEASURE_NO_BUILD:-}" ]; then
  # Measuring only: /usr/bin/time for the peak RSS, pgrep to find the viewer under it.
  scripts/install-deps.sh time procps
fi
. scripts/lib/viewer-measure.sh
viewer="$build/app/qnmview"

# sparse NAME WIDTH HEIGHT: a one-frame animation whose pixel data is a hole of the right length.
sparse() { "$build/tools/qnm-make-demo" --sparse "$work/$1" "$2" "$3" 1 >/dev/null; }
sparse wide.qnm 10000000 1
sparse tall.qnm 1 10000000
sparse huge.qnm 70000 70000
"$build/tools/qnm-make-demo" "$work/vga.qnm" 640 480 24 >/dev/null

start_xvfb 1280x1024x24

# start FILE: runs the capped viewer under /usr/bin/time; sets time_pid, viewer_pid, started.
start() {
  started=$(date +%s%N)
  prlimit --as="$cap" /usr/bin/time -v -o "$work/time.log" "$viewer" "$1" >"$work/viewer.log" 2>&1 &
  time_pid=$!
  pids+=("$time_pid")
  viewer_pid=""
  for _ in $(seq 500); do
    viewer_pid=$(pgrep -P "$time_pid" || true)
    [ -n "$viewer_pid" ] && return 0
    sleep 0.01
  done
  fail "the viewer did not start"
}
# first_window: waits up to 180 s for a visible window; sets win, shown (seconds), title.
first_window() {
  win=""
  while [ -z "$win" ]; do
    kill -0 "$viewer_pid" 2>/dev/null || { shown=died; title="(exited)"; return 0; }
    win=$(xdotool search --onlyvisible --pid "$viewer_pid" --name '.' 2>/dev/null | head -n1) || true
    [ -z "$win" ] && sleep 0.02
    (($(date +%s%N) - started > 180000000000)) && fail "no window after 180 s"
  done
  local cs=$((($(date +%s%N) - started) / 10000000))
  shown=$(printf '%d.%02d' $((cs / 100)) $((cs % 100)))
  title=$(xdotool getwindowname "$win")
}
# stop: ends the viewer; sets peak, its peak RSS in MiB.
stop() {
  kill "$viewer_pid" 2>/dev/null || true
  wait "$time_pid" 2>/dev/null || true
  peak=$(($(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.log") / 1024))
}
rss_mib() { awk '/^VmRSS:/ { kb = $2 } END { print int(kb / 1024) }' "/proc/$1/status" 2>/dev/null || echo 0; }

echo "address-space cap per run: $cap_gib GiB"
echo "| case | first window after (s) | it shows | peak RSS (MiB) |"
echo "|---|---|---|---|"
for file in vga wide tall huge; do
  start "$work/$file.qnm"
  first_window
  sleep 1
  stop
  what="window \"$title\""
  [ "$title" = 0 ] && what="frame 0"
  echo "| $file | $shown | $what | $peak |"
done

echo
echo "# window made 32767 x 32767 while a 640 x 480 animation plays"
start "$work/vga.qnm"
first_window
[ "$title" = 0 ] || fail "the 640 x 480 animation did not show frame 0"
xdotool mousemove --window "$win" 103 241 click 1 # ">"
sleep 0.5
before=$(rss_mib "$viewer_pid")
resized=$(date +%s%N)
xdotool windowsize "$win" 32767 32767
# Until the title has moved twice after the resize (frames are drawn again), at most 90 s.
maxrss=0 moves=0 last=$(xdotool getwindowname "$win") again=never
for _ in $(seq 360); do
  kill -0 "$viewer_pid" 2>/dev/null || break
  r=$(rss_mib "$viewer_pid")
  ((r > maxrss)) && maxrss=$r
  t=$(xdotool getwindowname "$win" 2>/dev/null || echo gone)
  [ "$t" != "$last" ] && moves=$((moves + 1)) && last=$t
  if ((moves >= 2)); then
    cs=$((($(date +%s%N) - resized) / 10000000))
    again=$(printf '%d.%02d' $((cs / 100)) $((cs % 100)))
    break
  fi
  sleep 0.25
done
# Then three seconds of playing at that size.
titles=""
for _ in $(seq 12); do
  kill -0 "$viewer_pid" 2>/dev/null || break
  r=$(rss_mib "$viewer_pid")
  ((r > maxrss)) && maxrss=$r
  titles+=" $(xdotool getwindowname "$win" 2>/dev/null || echo gone)"
  sleep 0.25
done
alive=yes
kill -0 "$viewer_pid" 2>/dev/null || alive=no
moving=$(tr ' ' '\n' <<<"$titles" | sort -u | grep -c '^[0-9][0-9]*$' || true)
eval "$(xdotool getwindowgeometry --shell "$win" 2>/dev/null || echo WIDTH=? HEIGHT=?)"
stop
echo "| RSS before resize (MiB) | frames move again after (s) | largest RSS seen (MiB) | peak RSS (MiB) | window | alive | distinct titles in the next 3 s |"
echo "|---|---|---|---|---|---|---|"
echo "| $before | $again | $maxrss | $peak | ${WIDTH}x$HEIGHT | $alive | $moving |"
grep -E 'signal|Exit status' "$work/time.log" || true
tail -n 3 "$work/viewer.log"
