#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the frame-path benchmarks, then prints tables (Markdown) of ms per frame, a
# column per instruction set the CPU runs, the sliced (2-thread) figures, ratios and PSNR:
#   scripts/bench.sh [build-dir]      (default build-bench)
# Figures are medians of QNM_BENCH_REPS repetitions (default 5). Everything but the slices runs
# pinned to one CPU (QNM_BENCH_CPU, default 1) and reports process CPU time: single-threaded, and
# steady on a machine that other work shares. The slices run on two CPUs (QNM_BENCH_CPUS, default
# 0,1) and report wall and process CPU time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-} # a build folder given is taken as already built; none: the bench preset's build-bench/
cpu=${QNM_BENCH_CPU:-1}
cpus=${QNM_BENCH_CPUS:-0,1}
reps=${QNM_BENCH_REPS:-5}

# Benchmark-only packages: installed here, so the normal build never needs them.
bench_packages=(libbenchmark-dev libswscale-dev libavutil-dev pkg-config)
scripts/install-deps.sh "${bench_packages[@]}"

if [ -z "$build" ]; then
  build=build-bench
  . scripts/lib/preset.sh
  build_preset bench >&2
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "Running the benchmarks on CPU $cpu ($reps repetitions each)..." >&2
taskset -c "$cpu" "$build/bench/qnm-bench" --benchmark_repetitions="$reps" \
  --benchmark_filter='^(ours|sws|qt|floor|showframe|open|zoom)' \
  --benchmark_report_aggregates_only=true --benchmark_out_format=json \
  --benchmark_out="$out/times.json" >&2
echo "Running the 1- and 2-thread figures on CPUs $cpus..." >&2
taskset -c "$cpus" "$build/bench/qnm-bench" --benchmark_repetitions="$reps" \
  --benchmark_filter='^threads' \
  --benchmark_report_aggregates_only=true --benchmark_out_format=json \
  --benchmark_out="$out/threads.json" >&2
taskset -c "$cpu" "$build/bench/qnm-bench" --quality >"$out/quality.tsv"
python3 bench/report.py "$out/times.json" "$out/threads.json" "$out/quality.tsv"

# ---- raw frames to RGB: ours against libswscale's same conversion ------------------------------
echo
taskset -c "$cpu" "$build/bench/qnm-bench-yuv"

# ---- opening raw video: a 20 GB file against a 10 MB one (sparse files) ----------------------
echo
taskset -c "$cpu" "$build/bench/qnm-bench-raw-open"

# ---- qnm-convert: import speed against FFmpeg's command line, and peak memory ----------------
scripts/bench-convert.sh "$build"

# ---- qnm-convert --compare: speed against FFmpeg's psnr filter, and peak memory --------------
scripts/bench-compare.sh "$build"

# ---- PSNR and SSIM in memory against FFmpeg's psnr and ssim filters on a 1080p pair ----------
taskset -c "$cpus" "$build/bench/qnm-metrics-bench" "${QNM_BENCH_FRAMES:-60}" "$reps"
