#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures the viewer's own CPU time while it plays a 1920 x 1080 animation in a 1920 x 1080
# picture area at 60 frames per second, under Xvfb, over 10 s:
#   scripts/measure_playback.sh [build-dir] [seconds]      (default: the release preset's build/, 10)
# Prints the viewer's CPU use as a percentage of one core (and the X server's, for context).
# With QNM_PROFILE=1, also records the viewer with perf over the same window and prints the top
# of the profile (QNM_PERF_FLAGS: more perf record options; QNM_PERF_OUT: keep perf.data there).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
seconds=${2:-10}
scripts/install-deps.sh
if [ -z "$build" ]; then
  build=build
  export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
  cmake --preset release >/dev/null
  cmake --build --preset release --target qnmview qnm-make-demo >&2
fi
. scripts/lib/xvfb.sh

work=$(mktemp -d)
at_exit 'rm -rf "$work"'
fail() { echo "FAIL: $*" >&2; exit 1; }

"$build/tools/qnm-make-demo" "$work/hd.qnm" 1920 1080 24

start_xvfb 2048x1280x24

"$build/app/qnmview" "$work/hd.qnm" >"$work/viewer.log" 2>&1 &
viewer_pid=$!
at_exit "kill $viewer_pid 2>/dev/null"
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --pid "$viewer_pid" --name '^0$' 2>/dev/null | head -n1) || true
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "the viewer showed no window titled 0"

# The picture area is the client area less 4 x 32 pixels of margins and controls.
xdotool windowsize "$win" 1924 1112
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 1924 ] && [ "$HEIGHT" = 1112 ] || fail "window is ${WIDTH}x$HEIGHT, not 1924x1112"

click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.3; }
controls_y=$((HEIGHT - 28 + 11))
click 73 "$controls_y" # the rate box
xdotool key --window "$win" ctrl+a
xdotool type --window "$win" "60"
sleep 0.3
click 103 "$controls_y" # ">"
sleep 1                 # let playback settle
seen=$(for _ in $(seq 10); do xdotool getwindowname "$win"; sleep 0.05; done | sort -u | wc -l)
[ "$seen" -ge 3 ] || fail "only $seen frame titles in half a second: not playing"

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; } # utime + stime, in clock ticks
hz=$(getconf CLK_TCK)
v0=$(ticks "$viewer_pid"); x0=$(ticks "$xvfb_pid"); t0=$(date +%s.%N)
if [ "${QNM_PROFILE:-0}" = 1 ]; then
  perf record -q ${QNM_PERF_FLAGS:-} -o "$work/perf.data" -p "$viewer_pid" -- sleep "$seconds" 2>/dev/null
else
  sleep "$seconds"
fi
v1=$(ticks "$viewer_pid"); x1=$(ticks "$xvfb_pid"); t1=$(date +%s.%N)

awk -v v="$((v1 - v0))" -v x="$((x1 - x0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN {
  wall = t1 - t0
  printf "playback 1920x1080 at 60 fps in a 1920x1080 picture, %.1f s wall\n", wall
  printf "qnmview CPU: %.2f s = %.1f %% of one core\n", v / hz, 100 * v / hz / wall
  printf "Xvfb CPU:    %.2f s = %.1f %% of one core\n", x / hz, 100 * x / hz / wall
}'
if [ "${QNM_PROFILE:-0}" = 1 ]; then
  [ -z "${QNM_PERF_OUT:-}" ] || cp "$work/perf.data" "$QNM_PERF_OUT"
  perf report -i "$work/perf.data" --no-children --stdio 2>/dev/null | grep -E '^ +[0-9]' | head -25 || true
fi
