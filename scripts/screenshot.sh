#!/usr/bin/env bash
# Takes the README's screenshot from the real program under Xvfb and writes docs/screenshot.png.
#   scripts/screenshot.sh [BUILD_DIR]   (builds into build/ when no folder is given)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ $# -eq 0 ]; then
  cmake -S . -B build -DQNM_BUILD_TESTS=OFF >/dev/null
  cmake --build build -j2 --target qnmview qnm-make-demo >/dev/null
fi
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/qnm-make-demo" "$work/demo.qnm" 320 240 48

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 640x480x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 -u "$fd" display
export DISPLAY=":$display"
unset QT_QPA_PLATFORM

"$build/app/qnmview" "$work/demo.qnm" >"$work/viewer.log" 2>&1 &
pids+=($!)
win=$(timeout 10 xdotool search --sync --onlyvisible --pid "${pids[1]}" --name '^0$' | head -n1)
# A few frames in, where the ball has left the edge; the keys go through the scroll bar.
xdotool windowfocus --sync "$win"
for _ in $(seq 12); do xdotool key Right; done
for _ in $(seq 50); do [ "$(xdotool getwindowname "$win")" = 12 ] && break; sleep 0.1; done
[ "$(xdotool getwindowname "$win")" = 12 ] || { echo "the viewer did not step to frame 12" >&2; exit 1; }
sleep 0.3
import -window "$win" -strip "$work/shot.png"
mv "$work/shot.png" docs/screenshot.png
echo "wrote docs/screenshot.png ($(identify -format '%wx%h' docs/screenshot.png))"
