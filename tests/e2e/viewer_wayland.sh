#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end under a real Wayland compositor (weston), with no X display in the viewer's
# environment: the viewer must find the compositor through WAYLAND_DISPLAY alone. Checked with
# weston's own screenshots. Usage: viewer_wayland.sh headless|input QNMVIEW
#   headless  weston's headless back end: the viewer starts and shows frame 0.
#   input     weston nested in Xvfb, so that xdotool's keys and pointer reach weston's seat and
#             weston hands them to the viewer as Wayland input: keys, play, fullscreen, the file
#             dialog, the clipboard and quitting.
# Exits 77 (a skipped test), saying why, where weston or Xvfb cannot start.
set -euo pipefail
mode=$1
viewer=$2
. "$(dirname "$0")/../../scripts/lib/xvfb.sh"
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
pids=()
at_exit 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done'
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

# Three flat 8 x 8 frames, red, green and blue; and one blue 4 x 4 frame to open by the dialog.
perl -e 'print "QNM1", pack("l<4", 0, 7, 7, 3),
         "\xff" x 64, "\0" x 64, "\0" x 64, "\0" x 64, "\xff" x 64, "\0" x 64,
         "\0" x 64, "\0" x 64, "\xff" x 64' >"$work/rgb.qnm"
perl -e 'print "QNM1", pack("l<4", 0, 3, 3, 1), "\0" x 32, "\xff" x 16' >"$work/blue.qnm"

command -v weston >/dev/null || skip "weston is not installed (scripts/install-deps.sh installs it)"
case $mode in
  headless) backend=headless-backend.so ;;
  input)
    command -v Xvfb >/dev/null || skip "Xvfb is not installed"
    start_xvfb 1280x1024x24 || skip "Xvfb did not start, so weston has no X server to take input from"
    backend=x11-backend.so
    ;;
  *) fail "mode is headless or input, not $mode" ;;
esac

# weston in a runtime folder of its own; --debug lets weston-screenshooter take screenshots.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff404040\n' >"$work/weston.ini"
weston --backend="$backend" --use-pixman --width=1024 --height=768 --socket=qnm-wayland \
  --config="$work/weston.ini" --debug >"$work/weston.log" 2>&1 </dev/null &
pids+=($!)
weston_pid=$!
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/qnm-wayland" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/qnm-wayland" ] || skip "weston did not start: $(tail -n 3 "$work/weston.log")"
export WAYLAND_DISPLAY=qnm-wayland
sleep 0.5 # the shell's background is drawn

# The viewer sees Wayland only: no DISPLAY, no platform named.
start_viewer() {
  env -u DISPLAY -u QT_QPA_PLATFORM "$viewer" "$@" >"$work/viewer.log" 2>&1 </dev/null &
  pids+=($!)
  viewer_pid=$!
}
# shot COLOUR: a screenshot of the whole output; sets w h x y to the box around the pixels of
# exactly that colour (RRGGBB), all 0 when there are none.
shot() {
  local dir box
  dir=$(mktemp -d -p "$work" shot.XXX)
  (cd "$dir" && timeout 10 weston-screenshooter) || fail "weston-screenshooter failed"
  box=$(convert "$dir"/*.png -fill black +opaque "#$1" -format '%@' info: 2>/dev/null) || true
  read -r w h x y <<<"${box//[x+]/ }"
  [ "$w" -gt 0 ] && [ "$h" -gt 0 ] || w=0 h=0 x=0 y=0
  rm -rf "$dir"
}
# expect_frame COLOUR MIN MAX WHAT: the frame's colour fills a square of MIN to MAX pixels a side.
expect_frame() {
  shot "$1"
  [ "$w" -ge "$2" ] && [ "$w" -le "$3" ] && [ "$h" -ge "$2" ] && [ "$h" -le "$3" ] ||
    fail "$4: #$1 covers ${w}x$h at $x,$y, want a square of $2 to $3 pixels a side"
  frame_x=$x frame_y=$y
}
alive() { kill -0 "$viewer_pid" 2>/dev/null || fail "the viewer exited: $(cat "$work/viewer.log")"; }

echo "# started with WAYLAND_DISPLAY alone, the viewer shows frame 0"
start_viewer "$work/rgb.qnm"
for _ in $(seq 30); do
  shot ff0000
  [ "$w" -gt 0 ] && break
  alive
  sleep 0.2
done
# The picture area is 317 x 225 at the design size: the square frame is 225 pixels high.
expect_frame ff0000 220 230 "frame 0"
alive
[ "$mode" = headless ] && { echo "PASS"; exit 0; }

echo "# keys reach the viewer: Right steps to frame 1"
# Pointer and keyboard focus: a click on the picture, which also keeps Space from any button.
xdotool mousemove $((frame_x + 100)) $((frame_y + 100)) click 1
sleep 0.3
xdotool key Right
sleep 0.5
expect_frame 00ff00 220 230 "Right"
xdotool key Home
sleep 0.5
expect_frame ff0000 220 230 "Home"

echo "# Space plays: the frames change on screen; Space again stops"
xdotool key space
seen=""
for _ in $(seq 8); do
  for colour in ff0000 00ff00 0000ff; do
    shot $colour
    [ "$w" -ge 200 ] && seen+=" $colour"
  done
done
xdotool key space
[ "$(tr ' ' '\n' <<<"$seen" | sort -u | grep -c .)" -ge 2 ] || fail "playing showed only:$seen"

echo "# F: fullscreen fills the output, Esc leaves it"
xdotool key Home f
sleep 1
# 768 pixels high less the control row: the frame scaled to the picture's full height.
expect_frame ff0000 700 768 "fullscreen"
xdotool key Escape
sleep 1
expect_frame ff0000 220 230 "after Esc"

echo "# Ctrl+C: the frame on the Wayland clipboard, at the animation's size"
xdotool key ctrl+c
sleep 0.5
timeout 10 wl-paste --type image/png >"$work/clip.png" || fail "wl-paste found no PNG on the clipboard"
[ "$(identify -format '%wx%h %[pixel:p{3,3}]' "$work/clip.png")" = "8x8 srgb(255,0,0)" ] ||
  fail "the clipboard holds $(identify -format '%wx%h %[pixel:p{3,3}]' "$work/clip.png")"

echo "# Ctrl+O: the file dialog opens the file typed into it"
xdotool mousemove $((frame_x + 100)) $((frame_y + 100)) click 1
xdotool key ctrl+o
sleep 1.5
alive
xdotool type --delay 20 "$work/blue.qnm"
xdotool key Return
sleep 1
expect_frame 0000ff 220 230 "the file opened by the dialog"

echo "# Q quits with status 0"
xdotool mousemove $((frame_x + 100)) $((frame_y + 100)) click 1
xdotool key q
status=0
for _ in $(seq 50); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
wait "$viewer_pid" || status=$?
[ "$status" = 0 ] || fail "the viewer exited with $status: $(cat "$work/viewer.log")"
echo "PASS"
