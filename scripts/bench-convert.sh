#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# qnm-convert against FFmpeg's own command line doing the same work:
#   scripts/bench-convert.sh [build-dir]   (default: builds the release preset into build/; a
#                                          build-dir given is taken as already built)
# 1. Import speed: a 1080p H.264 clip (testsrc2, QNM_BENCH_FRAMES frames, default 240) to a QNM
#    file, against `ffmpeg -i clip.mp4 -pix_fmt gbrp -f rawvideo out.raw` (the same decoding and
#    conversion, written raw), alternately, QNM_BENCH_REPS times each (default 5). Prints the
#    median wall time and CPU time of each and their ratio (goal: at most 1.3).
# 2. Peak memory (maximum resident set size) of importing a short and a long 1080p clip
#    (QNM_BENCH_RSS_FRAMES, default "60 600"; "60 3000" needs about 19 GB of free disk).
# 3. Peak memory of exporting a 4K QNM file (QNM_BENCH_EXPORT_FRAMES, default 48, 1.2 GB of disk)
#    to MP4 and MKV, on this machine's limits and under `prlimit --as` of QNM_BENCH_EXPORT_AS
#    bytes (default 2 GiB, a budget of 1 GiB): the peak must stay within the budget, or the
#    export be refused with the sizes.
# QNM files are written with --allow-large: more than 345 frames of 1080p (86 of 4K) pass the
# format's 32-bit offset limit.
# Work files go to a folder bench-convert in QNM_BENCH_DIR (default: the build directory), removed
# at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
frames=${QNM_BENCH_FRAMES:-240}
reps=${QNM_BENCH_REPS:-5}
rss_frames=${QNM_BENCH_RSS_FRAMES:-60 600}

. scripts/lib/converter-bench.sh
converter_bench_setup bench-convert "$build"

clip() { # FRAMES -> path of a 1080p H.264 clip of that many frames
  local path=$work/clip$1.mp4
  [ -f "$path" ] || ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i testsrc2=size=1920x1080:rate=30 -frames:v "$1" -c:v libx264 -preset veryfast \
    -pix_fmt yuv420p "$path"
  echo "$path"
}

echo "Import speed: 1080p H.264, $frames frames, $reps runs each..." >&2
input=$(clip "$frames")
rm -f "$work"/*.times
for ((i = 0; i < reps; i++)); do
  measure ffmpeg ffmpeg -hide_banner -loglevel error -y -i "$input" -pix_fmt gbrp -f rawvideo "$work/out.raw"
  rm -f "$work/out.raw"
  measure convert "$convert" -y --allow-large "$input" "$work/out.qnm"
  rm -f "$work/out.qnm"
done
echo
echo "| 1080p H.264 import, $frames frames | wall s | CPU s |"
echo "|---|---|---|"
echo "| ffmpeg -pix_fmt gbrp -f rawvideo | $(median ffmpeg 1) | $(median ffmpeg 2) |"
echo "| qnm-convert | $(median convert 1) | $(median convert 2) |"
awk -v a="$(median convert 1)" -v b="$(median ffmpeg 1)" -v c="$(median convert 2)" \
  -v d="$(median ffmpeg 2)" 'BEGIN { printf "| ratio qnm-convert / ffmpeg | %.2f | %.2f |\n", a / b, c / d }'

echo
echo "| 1080p H.264 import | peak RSS MB | wall s |"
echo "|---|---|---|"
for n in $rss_frames; do
  input=$(clip "$n")
  /usr/bin/time -f "%M %e" -o "$work/rss.txt" "$convert" -y --allow-large "$input" "$work/out.qnm" >/dev/null
  rm -f "$work/out.qnm" "$input"
  awk -v n="$n" '{ printf "| %d frames | %.1f | %s |\n", n, $1 / 1024, $2 }' "$work/rss.txt"
done

export_frames=${QNM_BENCH_EXPORT_FRAMES:-48}
export_as=${QNM_BENCH_EXPORT_AS:-2147483648}
echo
echo "| 3840x2160 export, $export_frames frames | limit | budget MB | peak RSS MB | wall s | result |"
echo "|---|---|---|---|---|---|"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=3840x2160:rate=30 \
  -frames:v "$export_frames" -c:v libx264 -preset ultrafast "$work/4k.mp4"
"$convert" -y --allow-large "$work/4k.mp4" "$work/4k.qnm" >/dev/null
rm -f "$work/4k.mp4"
physical=$(($(getconf _PHYS_PAGES) * $(getconf PAGESIZE)))
for format in mp4 mkv; do
  for limit in none "$export_as"; do
    prefix=()
    budget=$((physical / 2))
    if [ "$limit" != none ]; then
      prefix=(prlimit --as="$limit")
      budget=$((limit / 2 < budget ? limit / 2 : budget))
    fi
    result=ok
    /usr/bin/time -f "%M %e" -o "$work/rss.txt" "${prefix[@]}" "$convert" -y "$work/4k.qnm" \
      "$work/out.$format" >/dev/null 2>"$work/errors.txt" ||
      result="refused, $(sed -n 's/.*(\(.*\))$/\1/p' "$work/errors.txt" | tail -n 1)"
    rm -f "$work/out.$format"
    awk -v f="$format" -v l="$limit" -v b="$budget" -v r="$result" \
      'NF == 2 { printf "| %s | %s | %d | %.1f | %s | %s |\n", f, l, b / 1048576, $1 / 1024, $2, r }' \
      "$work/rss.txt"
  done
done
