#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real viewer's command line: --help and --version answer without any display (and fail on
# a failed write), no display at all is one line and status 1, and every
# other argument text, "--" handled, reaches the loader as the path. Usage: command_line.sh QNMVIEW VERSION
set -euo pipefail
viewer=$1
version=$2
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "# options answer with no display at all"
for args in --help -h --version -v; do
  out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$viewer" "$args" 2>"$work/err") ||
    fail "$args exited $? ($(cat "$work/err"))"
  [ -s "$work/err" ] && fail "$args wrote to stderr: $(cat "$work/err")"
  case $args in
    --help | -h) grep -q '^Usage: qnmview \[FILE\]' <<<"$out" || fail "$args printed: $out" ;;
    *) [ "$out" = "qnmview $version" ] || fail "$args printed: $out" ;;
  esac
done

echo "# a failed write to stdout is an error, with a message"
for args in --help --version; do
  if "$viewer" "$args" >/dev/full 2>"$work/err"; then fail "$args > /dev/full exited 0"; fi
  [ "$(cat "$work/err")" = "qnmview: write error: No space left on device" ] ||
    fail "$args > /dev/full said: $(cat "$work/err")"
done
# --help lists the keys, one line each: two spaces, the keys, two or more spaces, the description.
"$viewer" --help | sed -n '/^Keys/,/^$/p' | sed '1d;$d' >"$work/keys"
[ "$(wc -l <"$work/keys")" -ge 10 ] || fail "--help lists too few keys: $(cat "$work/keys")"
grep -vqE '^  [^ ](.*[^ ])?  +[^ ]' "$work/keys" && fail "--help key lines not as keys, 2+ spaces, text"

echo "# no display: one line and status 1, not Qt's abort"
no_display() { # expected-line env-settings...
  local want=$1 status=0
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$viewer" "$work/missing.qnm" \
    >"$work/out" 2>"$work/err" </dev/null || status=$?
  [ "$status" = 1 ] || fail "$* exited $status; stderr: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$* printed more than one line: $(cat "$work/err")"
  grep -qE "^$want\$" "$work/err" || fail "$* printed: $(cat "$work/err")"
}
no_display 'qnmview: cannot open a display \(neither DISPLAY nor WAYLAND_DISPLAY is set\)'
no_display 'qnmview: cannot open a display \(could not connect to display :65531\)' DISPLAY=:65531
# A session always has a runtime folder; without one libwayland adds a line of its own.
x11='or set QT_QPA_PLATFORM=xcb and DISPLAY to use X11'
no_display "qnmview: cannot open a display \\(no Wayland compositor answers at WAYLAND_DISPLAY=wayland-0: start one, $x11\\)" QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$work"
no_display "qnmview: cannot open a display \\(no Wayland compositor answers at WAYLAND_DISPLAY=nothere: start one, $x11\\)" WAYLAND_DISPLAY=nothere XDG_RUNTIME_DIR="$work"

echo "# a raw file's description that cannot be used: one line, a hint, status 2, no display"
misuse() { # expected-first-line arguments...
  local want=$1 status=0
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$viewer" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  [ "$status" = 2 ] || fail "$* exited $status; stderr: $(cat "$work/err")"
  [ "$(head -n 1 "$work/err")" = "$want" ] || fail "$* said: $(cat "$work/err")"
  [ "$(sed -n 2p "$work/err")" = "Try 'qnmview --help'." ] || fail "$* gave no hint: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$* printed on stdout: $(cat "$work/out")"
  return 0
}
misuse 'qnmview: --format: unknown pixel format "yuv999"' --format yuv999 take.yuv
misuse 'qnmview: --size: "1920" is not WIDTHxHEIGHT' --size 1920 take.yuv
misuse 'qnmview: --rate needs a value' --rate

# Every other text is a path. The files do not exist, so the viewer names the path it tried on
# stderr and runs on with nothing loaded; that line shows exactly what reached the loader.
echo "# everything else is the path"
expect_path() { # expected-path arguments...
  local want=$1 log
  shift
  log="$work/$(date +%s%N).log"
  (cd "$work" && QT_QPA_PLATFORM=offscreen exec "$viewer" "$@") >"$log.out" 2>"$log" &
  pids+=($!)
  for _ in $(seq 100); do
    if grep -qF "qnmview: $want: No such file or directory" "$log"; then
      [ -s "$log.out" ] && fail "$* printed on stdout: $(cat "$log.out")"
      return 0
    fi
    sleep 0.1
  done
  fail "$* did not try to open '$want'; stderr: $(cat "$log")"
}
expect_path "--help" -- --help
expect_path "-v" -- -v
expect_path "--help x" --help x
expect_path "-x" -x
expect_path "my missing film.qnm" my missing film.qnm
expect_path "my missing film.qnm" -- my missing film.qnm
expect_path "missing take.yuv" --size 8x4 --format nv12 --rate 25 -- missing take.yuv
expect_path "two  spaces.qnm" "two  spaces.qnm"
expect_path "a -- b" a -- b
echo "PASS"
