# SPDX-License-Identifier: MIT
# Sourced by the benchmarks that time qnm-convert against FFmpeg's own command line:
#   . scripts/lib/converter-bench.sh
#   converter_bench_setup NAME [BUILD_DIR]
#       installs what they run (FFmpeg, GNU time), builds the release preset's qnm-convert into
#       build/ when no BUILD_DIR is given (a BUILD_DIR given is taken as already built), and sets
#       $build, $convert and $work: a folder NAME in QNM_BENCH_DIR (default: the build
#       directory), removed when the script exits
#   measure [--any-status] NAME COMMAND...
#       runs COMMAND once and appends "wall cpu" seconds to $work/NAME.times; --any-status keeps
#       the figure of a command whose exit status tells a result rather than a failure (cmp-like)
#   median NAME COLUMN
#       the median of column 1 (wall) or 2 (cpu) of NAME's runs

converter_bench_setup() {
  local name=$1
  build=${2:-}
  scripts/install-deps.sh time # FFmpeg's libraries, the ffmpeg program and GNU time
  if [ -z "$build" ]; then
    build=build
    . scripts/lib/preset.sh
    build_preset release qnm-convert >&2
  fi
  convert=$build/convert/qnm-convert
  work=${QNM_BENCH_DIR:-$build}/$name
  mkdir -p "$work"
  trap 'rm -rf "$work"' EXIT
}

measure() {
  local any_status=false
  if [ "$1" = --any-status ]; then
    any_status=true
    shift
  fi
  local name=$1
  shift
  if $any_status; then
    /usr/bin/time -q -f "%e %U %S" -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
  else
    /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" >/dev/null
  fi
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time.txt" >>"$work/$name.times"
}

median() { sort -n -k"$2" "$work/$1.times" | awk -v k="$2" '{ v[NR] = $k } END { print v[int((NR + 1) / 2)] }'; }
