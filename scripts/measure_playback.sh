#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures the viewer while it plays under Xvfb, over 10 s, in these cases:
#   hd: a 1920 x 1080 animation in a 1920 x 1080 picture area, at 60 fps;
#   4k: a 3840 x 2160 animation in a 1920 x 1200 picture area, at 60 fps;
#   compare: two 1920 x 1080 animations compared (Ctrl+Shift+O) in a 1920 x 1080 picture area, at
#     30 fps, showing their difference (D, a wipe plane and a difference per tick) with the info
#     box (PSNR of every frame) on;
#   hd-info, 4k-info: hd and 4k with the info box on (I);
#   hd-window, 4k-window: hd and 4k in a 1920 x 1080 and a 1920 x 1200 window (a maximised one),
#     so the picture area is the window less the controls and the frame is scaled a little;
#   raw-hd, raw-4k, raw-hd-window, raw-4k-window: the same with raw yuv420p files (FFmpeg's test
#     pattern, named *_WxH_60fps_yuv420p.yuv) instead of QNM ones;
#   hd-histogram, hd-waveform: hd with the histogram (H) or the waveform (H H H) over the picture.
#   compare-metrics: compare on 240-frame animations, so that the metric strip's measure of the
#     whole pair (started when B opens, at the lowest priority) runs while the ticks are counted;
#     the CPU its thread took in that time is printed, and whether it was still running at the end.
#   scripts/measure_playback.sh [build-dir] [seconds] [case...]   (default build-bench, 10, hd 4k)
# Prints, per case, the viewer's CPU use as a percentage of one core (and the X server's, for
# context), the ticks shown out of the ticks due (the title is the frame number, read every
# 50 ms and unwrapped over the animation's loop, so every tick the viewer shows counts once), the
# viewer's CPU time per tick shown, and the load average when the case ended: on a shared machine
# the CPU per tick is the figure to compare, the ticks shown depend on what the others leave.
# With QNM_PROFILE=1, also records the viewer with perf over the same window and prints the top
# of the profile (QNM_PERF_FLAGS: more perf record options; QNM_PERF_OUT: keep perf.data there).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-} # a build folder given is taken as already built; none: the release preset's build/
seconds=${2:-10}
shift $(($# > 2 ? 2 : $#))
cases=("$@")
[ $# -gt 0 ] || cases=(hd 4k)
scripts/install-deps.sh
. scripts/lib/viewer-measure.sh

start_xvfb 2048x1280x24

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; } # utime + stime, in clock ticks
# The same for the process's threads at nice 19 (the metric strip's measure), and how many there are.
# Thread names may hold spaces: the fields are counted from after the name's ")".
task_stats() { cat /proc/"$1"/task/*/stat 2>/dev/null | sed 's/.*) //'; }
background_ticks() { task_stats "$1" | awk '$17 == 19 { t += $12 + $13 } END { print t + 0 }'; }
background_threads() { task_stats "$1" | awk '$17 == 19 { n++ } END { print n + 0 }'; }
hz=$(getconf CLK_TCK)
frames=24

# make_animation NAME WIDTH HEIGHT KIND: a file of $frames frames, QNM (KIND qnm) or raw yuv420p
# (KIND yuv420p, named so that the viewer opens it without asking); prints its path.
make_animation() {
  local name=$1 fw=$2 fh=$3 kind=$4
  if [ "$kind" = qnm ]; then
    "$build/tools/qnm-make-demo" "$work/$name.qnm" "$fw" "$fh" "$frames" >&2
    echo "$work/$name.qnm"
  else
    local path="$work/${name}_${fw}x${fh}_60fps_$kind.yuv"
    ffmpeg -v error -f lavfi -i "testsrc2=size=${fw}x$fh:rate=60" -frames:v "$frames" \
      -pix_fmt "$kind" -f rawvideo -y "$path" >&2
    echo "$path"
  fi
}

# measure NAME WIDTH HEIGHT PICTURE_WIDTH PICTURE_HEIGHT [RATE [COMPARE [INFO [KIND [KEYS]]]]]
# COMPARE: open a second animation of the same size (another length, so its frames differ) as B.
# INFO: show the info box. KIND: qnm (the default) or yuv420p, as make_animation takes it.
# KEYS: keys pressed on the picture before playing (xdotool names).
measure() {
  local name=$1 fw=$2 fh=$3 pw=$4 ph=$5 rate=${6:-60} compare=${7:-} info=${8:-} kind=${9:-qnm}
  local keys=${10:-}
  local file
  file=$(make_animation "$name" "$fw" "$fh" "$kind")
  "$build/app/qnmview" "$file" >"$work/viewer.log" 2>&1 &
  local viewer_pid=$!
  pids+=("$viewer_pid")
  local win=""
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --pid "$viewer_pid" --name '^0$' 2>/dev/null | head -n1) || true
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || fail "the viewer showed no window titled 0"

  # The picture area is the client area less 4 x 32 pixels of margins and controls.
  local ww=$((pw + 4)) wh=$((ph + 32))
  xdotool windowsize "$win" "$ww" "$wh"
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" = "$ww" ] && [ "$HEIGHT" = "$wh" ] || fail "window is ${WIDTH}x$HEIGHT, not ${ww}x$wh"

  click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.3; }
  local controls_y=$((HEIGHT - 28 + 11))
  if [ -n "$compare" ]; then
    "$build/tools/qnm-make-demo" "$work/$name-b.qnm" "$fw" "$fh" $((frames + 7))
    click $((WIDTH / 2)) $((HEIGHT / 2)) # the picture takes the keys
    xdotool key --window "$win" ctrl+shift+o
    sleep 1.5 # the file dialog
    xdotool type --delay 20 "$work/$name-b.qnm"
    xdotool key Return
    sleep 1.5
    xdotool key --window "$win" d
    sleep 0.3
  fi
  if [ -n "$info" ]; then
    click $((WIDTH / 2)) $((HEIGHT / 2)) # the picture takes the keys
    xdotool key --window "$win" i
    sleep 0.3
  fi
  if [ -n "$keys" ]; then
    click $((WIDTH / 2)) $((HEIGHT / 2)) # the picture takes the keys
    # shellcheck disable=SC2086 # one xdotool name per word
    xdotool key --window "$win" $keys
    sleep 0.3
  fi
  click 73 "$controls_y" # the rate box
  xdotool key --window "$win" ctrl+a
  xdotool type --window "$win" "$rate"
  sleep 0.3
  click 103 "$controls_y" # ">"
  sleep 1                 # let playback settle
  local seen
  seen=$(for _ in $(seq 10); do xdotool getwindowname "$win"; sleep 0.05; done | sort -u | wc -l)
  [ "$seen" -ge 3 ] || fail "only $seen frame titles in half a second: not playing"

  local v0 x0 t0 v1 x1 t1 shown
  v0=$(ticks "$viewer_pid"); x0=$(ticks "$xvfb_pid"); t0=$(date +%s.%N)
  local g0 g1 still
  g0=$(background_ticks "$viewer_pid")
  local perf_pid=""
  if [ "${QNM_PROFILE:-0}" = 1 ]; then
    perf record -q ${QNM_PERF_FLAGS:-} -o "$work/perf.data" -p "$viewer_pid" -- sleep "$seconds" \
      2>/dev/null &
    perf_pid=$!
  fi
  # Titles every 50 ms; a loop of $frames frames at 60 fps takes 400 ms, so no step is missed (at
  # 60 fps a step is 17 ms: a title read every 50 ms sees at most 3 steps between reads).
  shown=$(end=$(($(date +%s%N) + seconds * 1000000000))
    while [ "$(date +%s%N)" -lt "$end" ]; do xdotool getwindowname "$win"; sleep 0.05; done |
      awk -v n="$frames" 'NR > 1 { total += ($1 - prev + n) % n } { prev = $1 } END { print total }')
  [ -z "$perf_pid" ] || wait "$perf_pid" 2>/dev/null || true
  v1=$(ticks "$viewer_pid"); x1=$(ticks "$xvfb_pid"); t1=$(date +%s.%N)
  g1=$(background_ticks "$viewer_pid"); still=$(background_threads "$viewer_pid")
  kill "$viewer_pid" 2>/dev/null || true
  wait "$viewer_pid" 2>/dev/null || true

  awk -v v="$((v1 - v0))" -v x="$((x1 - x0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v shown="$shown" \
    -v rate="$rate" -v what="$name: ${fw}x$fh $kind at $rate fps in a ${pw}x$ph picture" \
    -v g="$((g1 - g0))" -v still="$still" -v compare="$compare" 'BEGIN {
    wall = t1 - t0
    printf "%s, %.1f s wall\n", what, wall
    printf "  qnmview CPU: %.2f s = %.1f %% of one core\n", v / hz, 100 * v / hz / wall
    printf "  Xvfb CPU:    %.2f s = %.1f %% of one core\n", x / hz, 100 * x / hz / wall
    printf "  ticks shown: %d of about %d due (%.1f %%)\n", shown, rate * wall, 100 * shown / (rate * wall)
    if (shown > 0) printf "  qnmview CPU per tick shown: %.2f ms\n", 1000 * v / hz / shown
    if (compare != "") printf "  of which the background measure (nice 19): %.2f s, %s at the end\n", g / hz, (still > 0 ? "still running" : "finished")
    getline load < "/proc/loadavg"
    split(load, avg, " ")
    printf "  load average: %s %s %s\n", avg[1], avg[2], avg[3]
  }'
  if [ "${QNM_PROFILE:-0}" = 1 ]; then
    [ -z "${QNM_PERF_OUT:-}" ] || cp "$work/perf.data" "$QNM_PERF_OUT.$name"
    perf report -i "$work/perf.data" --no-children --stdio 2>/dev/null | grep -E '^ +[0-9]' |
      head -25 || true
  fi
  rm -f "$file" "$work/$name-b.qnm"
}

for c in "${cases[@]}"; do
  case "$c" in
  hd) measure hd 1920 1080 1920 1080 ;;
  4k) measure 4k 3840 2160 1920 1200 ;;
  compare) measure compare 1920 1080 1920 1080 30 b ;;
  hd-info) measure hd-info 1920 1080 1920 1080 60 "" i ;;
  4k-info) measure 4k-info 3840 2160 1920 1200 60 "" i ;;
  # A window of the frame's size (1920 x 1080), or of a 1920 x 1200 screen for 4K frames: the
  # picture area is the window less 4 x 32 pixels of margins and controls.
  hd-window) measure hd-window 1920 1080 1916 1048 ;;
  4k-window) measure 4k-window 3840 2160 1916 1168 ;;
  raw-hd) measure raw-hd 1920 1080 1920 1080 60 "" "" yuv420p ;;
  raw-4k) measure raw-4k 3840 2160 1920 1200 60 "" "" yuv420p ;;
  raw-hd-window) measure raw-hd-window 1920 1080 1916 1048 60 "" "" yuv420p ;;
  raw-4k-window) measure raw-4k-window 3840 2160 1916 1168 60 "" "" yuv420p ;;
  hd-histogram) measure hd-histogram 1920 1080 1920 1080 60 "" "" qnm h ;;
  hd-waveform) measure hd-waveform 1920 1080 1920 1080 60 "" "" qnm "h h h" ;;
  compare-metrics) frames=240 measure compare-metrics 1920 1080 1920 1080 30 b ;;
  *) fail "unknown case $c (hd, 4k, compare, compare-metrics, hd-info, 4k-info, hd-window," \
    "4k-window, raw-hd, raw-4k, raw-hd-window, raw-4k-window, hd-histogram or hd-waveform)" ;;
  esac
done
