#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's screenshot from the real program under Xvfb and writes docs/screenshot.png.
#   scripts/screenshot.sh [BUILD_DIR]   (builds the release preset into build/ when no folder is given)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ $# -eq 0 ]; then
  . scripts/lib/preset.sh
  build_preset release qnmview qnm-make-demo >/dev/null
fi
. scripts/lib/xvfb.sh
work=$(mktemp -d)
at_exit 'rm -rf "$work"'

"$build/tools/qnm-make-demo" "$work/demo.qnm" 320 240 48

start_xvfb 640x480x24

"$build/app/qnmview" "$work/demo.qnm" >"$work/viewer.log" 2>&1 &
viewer_pid=$!
at_exit "kill $viewer_pid 2>/dev/null"
win=$(timeout 10 xdotool search --sync --onlyvisible --pid "$viewer_pid" --name '^0$' | head -n1)
# A few frames in, where the ball has left the edge; the keys go through the scroll bar.
xdotool windowfocus --sync "$win"
for _ in $(seq 12); do xdotool key Right; done
for _ in $(seq 50); do [ "$(xdotool getwindowname "$win")" = 12 ] && break; sleep 0.1; done
[ "$(xdotool getwindowname "$win")" = 12 ] || { echo "the viewer did not step to frame 12" >&2; exit 1; }
sleep 0.3
import -window "$win" -strip "$work/shot.png"
mv "$work/shot.png" docs/screenshot.png
echo "wrote docs/screenshot.png ($(identify -format '%wx%h' docs/screenshot.png))"
