#!/usr/bin/env bash
# The real viewer's command line: --help and --version answer without any display, and every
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
expect_path "two  spaces.qnm" "two  spaces.qnm"
expect_path "a -- b" a -- b
echo "PASS"
