#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# qnm-convert --compare against FFmpeg's psnr filter on the same pair of files:
#   scripts/bench-compare.sh [build-dir]   (default: builds the release preset into build/; a
#                                          build-dir given is taken as already built)
# 1. Speed: `qnm-convert --compare A B` against `ffmpeg -i A -i B -lavfi psnr -f null -`,
#    alternately, QNM_BENCH_REPS times each (default 5), on two 1080p pairs of
#    QNM_BENCH_FRAMES frames (default 120): a lossless render (FFV1, RGB) against its H.264
#    encode, and two lossless renders (FFV1, RGB, one with noise). Prints the median wall and CPU
#    time of each and their ratio (goal: at most 1.5).
# 2. Memory: peak resident set size of comparing a short and a long pair
#    (QNM_BENCH_RSS_FRAMES, default "30 300"): the same figure for both when frames stream.
# Work files go to a folder bench-compare in QNM_BENCH_DIR (default: the build directory),
# removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
frames=${QNM_BENCH_FRAMES:-120}
reps=${QNM_BENCH_REPS:-5}
rss_frames=${QNM_BENCH_RSS_FRAMES:-30 300}

. scripts/lib/converter-bench.sh
converter_bench_setup bench-compare "$build"

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
# pair FRAMES -> makes render, encode and noisy files of that many 1080p frames
pair() {
  local n=$1
  [ -f "$work/render$n.mkv" ] && return
  ff -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v "$n" -c:v ffv1 -pix_fmt gbrp \
    "$work/render$n.mkv"
  ff -i "$work/render$n.mkv" -c:v libx264 -preset veryfast -pix_fmt yuv420p "$work/encode$n.mp4"
  ff -i "$work/render$n.mkv" -vf noise=alls=8:allf=t -c:v ffv1 -pix_fmt gbrp "$work/noisy$n.mkv"
}

echo "Compare speed: 1080p, $frames frames, $reps runs each..." >&2
pair "$frames"
echo
echo "| 1080p pair, $frames frames | ffmpeg psnr wall s | CPU s | qnm-convert --compare wall s | CPU s | ratio wall | ratio CPU |"
echo "|---|---|---|---|---|---|---|"
for b in encode"$frames".mp4 noisy"$frames".mkv; do
  a=$work/render$frames.mkv
  rm -f "$work"/*.times
  for ((i = 0; i < reps; i++)); do
    measure ffmpeg ffmpeg -hide_banner -loglevel error -i "$a" -i "$work/$b" -lavfi psnr -f null -
    measure --any-status convert "$convert" --compare "$a" "$work/$b"
  done
  awk -v name="render.mkv vs $b" -v fw="$(median ffmpeg 1)" -v fc="$(median ffmpeg 2)" \
    -v cw="$(median convert 1)" -v cc="$(median convert 2)" \
    'BEGIN { printf "| %s | %s | %s | %s | %s | %.2f | %.2f |\n", name, fw, fc, cw, cc, cw / fw, cc / fc }'
done

echo
echo "| 1080p render.mkv vs encode.mp4 | peak RSS MB | wall s |"
echo "|---|---|---|"
for n in $rss_frames; do
  pair "$n"
  /usr/bin/time -q -f "%M %e" -o "$work/rss.txt" "$convert" --compare "$work/render$n.mkv" \
    "$work/encode$n.mp4" >/dev/null || true
  awk -v n="$n" '{ printf "| %d frames | %.1f | %s |\n", n, $1 / 1024, $2 }' "$work/rss.txt"
done
