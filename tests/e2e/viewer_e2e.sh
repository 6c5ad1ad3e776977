#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: the built viewer in a real X server (Xvfb; openbox for the fullscreen case), driven
# with xdotool and checked with screenshots, as a user would see it.
#   Usage: viewer_e2e.sh QNMVIEW QNM_MAKE_DEMO
set -euo pipefail
viewer=$1
make_demo=$2
. "$(dirname "$0")/../../scripts/lib/xvfb.sh"
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
pids=()
at_exit 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done'
fail() { echo "FAIL: $*" >&2; exit 1; }

# An 8 x 8 animation of three flat frames: red, green, blue.
"$make_demo" --fill ff0000,00ff00,0000ff "$work/rgb.qnm" 8 8 3
printf 'RIFF\0\0\0\0WAVE' > "$work/not an animation.qnm"

start_xvfb 1280x1024x24

start_viewer() { "$viewer" "$@" >"$work/viewer.log" 2>&1 & pids+=($!); viewer_pid=$!; }
wait_for_title() { # title-regex -> window id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --pid "$viewer_pid" --name "$1" 2>/dev/null | head -n1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
title() { xdotool getwindowname "$win"; }
# Colour of one pixel of the window, as RRGGBB. The window's place on the screen comes from
# xwininfo: under a window manager, xdotool gives it relative to the frame around the window.
pixel() {
  local x y
  x=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left Y: *//p')
  import -window root -crop "1x1+$((x + $1))+$((y + $2))" -depth 8 txt:- |
    sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p'
}
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.3; }
expect_pixel() { local got; got=$(pixel "$1" "$2"); [ "$got" = "$3" ] || fail "$4: pixel $1,$2 is $got, want $3"; }

echo "# the command-line file shows frame 0"
start_viewer "$work/rgb.qnm"
win=$(wait_for_title '^0$') || fail "no window titled 0"
sleep 0.5
expect_pixel 160 115 FF0000 "frame 0 is red"

echo "# Play cycles the title, Stop holds it"
click 103 241                                  # ">"
seen=""
for _ in $(seq 20); do seen+=" $(title)"; sleep 0.05; done
# Sampling is slower than the frames change, so ask only that the title moves among the frames.
distinct=$(tr ' ' '\n' <<<"$seen" | grep -E '^[0-2]$' | sort -u | wc -l)
[ "$distinct" -ge 2 ] || fail "the title did not cycle while playing:$seen"
click 131 241                                  # "[]"
held=$(title); sleep 0.5
[ "$(title)" = "$held" ] || fail "title moved after Stop"

echo "# a slow rate typed into the box"
click 73 241
xdotool key --window "$win" ctrl+a; xdotool type --window "$win" "2"; sleep 0.2
click 103 241
changes=0; last=$(title); started=$(date +%s%N)
for _ in $(seq 15); do sleep 0.1; t=$(title); [ "$t" != "$last" ] && changes=$((changes + 1)); last=$t; done
# On a loaded machine the 15 samples take longer than 1.5 s: allow 2 changes a second of what
# they really took, and one for where the sampling started.
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
click 131 241
[ "$changes" -ge 1 ] && [ "$changes" -le $((elapsed_ms * 2 / 1000 + 1)) ] ||
  fail "at 2 fps the title changed $changes times in $elapsed_ms ms"

echo "# the scroll bar's arrows step through frames"
for _ in 1 2 3; do click 156 242; done          # left arrow, back to frame 0
[ "$(title)" = "0" ] || fail "left arrow did not reach frame 0 (title $(title))"
click 309 242                                  # right arrow
[ "$(title)" = "1" ] || fail "right arrow did not show frame 1 (title $(title))"
expect_pixel 160 115 00FF00 "frame 1 is green"

echo "# resizing moves the controls to the bottom edge"
xdotool windowsize "$win" 640 480; sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "window is ${WIDTH}x$HEIGHT"
expect_pixel 30 241 000000 "the old control row is picture area now"
load=$(pixel 30 $((480 - 28 + 11)))
[ "$load" != 000000 ] || fail "no Load button at the new bottom edge"

echo "# F: fullscreen, and the frame drawn again to fill the new picture area"
expect_pixel 320 449 000000 "before, the picture keeps its old, smaller drawing"
# Fullscreen is the window manager's to grant: run one for this case.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
pids+=("$wm_pid")
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
sleep 0.5
click 320 200                                  # the picture: takes the focus from any control
xdotool key f
for _ in $(seq 50); do
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 1024 ] && break
  sleep 0.1
done
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 1024 ] || fail "F: window is ${WIDTH}x$HEIGHT, not the screen"
sleep 0.5
# Picture area 1276 x 992: the square frame is scaled to its full height, centred.
expect_pixel 640 3 00FF00 "fullscreen: top of the frame"
expect_pixel 640 992 00FF00 "fullscreen: bottom of the frame"
expect_pixel 10 500 000000 "fullscreen: left of the square frame"
[ "$(title)" = 1 ] || fail "fullscreen changed the frame (title $(title))"
xdotool key Escape
for _ in $(seq 50); do
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" = 640 ] && break
  sleep 0.1
done
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "Esc: window is ${WIDTH}x$HEIGHT"
sleep 0.5
expect_pixel 320 449 00FF00 "after Esc the frame fills the 636 x 448 picture"
kill "$wm_pid"; wait "$wm_pid" 2>/dev/null || true
kill "$viewer_pid"; wait "$viewer_pid" 2>/dev/null || true

echo "# a file that is not an animation: message first, then the window"
start_viewer "$work/not an animation.qnm"
win=$(wait_for_title '^QNM Viewer$') || fail "no message box"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" != 321 ] || fail "the main window appeared before the message"
xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT / 4))
xdotool key Return                             # OK (keyboard focus follows the pointer here)
for _ in $(seq 50); do
  main=$(xdotool search --onlyvisible --pid "$viewer_pid" --name '^QNM Viewer$' 2>/dev/null | head -n1) || true
  if [ -n "$main" ]; then
    eval "$(xdotool getwindowgeometry --shell "$main")"
    [ "$WIDTH" = 321 ] && break
  fi
  sleep 0.1
done
[ "${WIDTH:-}" = 321 ] || fail "main window did not open after the message"
win=$main
expect_pixel 160 115 000000 "the picture area is black"
echo "PASS"
