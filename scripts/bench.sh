#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the frame-path benchmarks, then prints one table (Markdown) of ms per frame,
# ratios and PSNR:   scripts/bench.sh [build-dir]
# (builds the bench preset into build-bench/; a build-dir given is taken as already built)
# Figures are process CPU time (all threads), medians of QNM_BENCH_REPS repetitions (default 5),
# with everything pinned to one CPU (QNM_BENCH_CPU, default 1): single-threaded, and steady on a
# machine that other work shares.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
cpu=${QNM_BENCH_CPU:-1}
reps=${QNM_BENCH_REPS:-5}

# Benchmark-only packages: installed here, so the normal build never needs them.
bench_packages=(libbenchmark-dev libswscale-dev libavutil-dev pkg-config)
missing=()
for p in "${bench_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
scripts/install-deps.sh

if [ -z "$build" ]; then
  build=build-bench
  export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
  cmake --preset bench >/dev/null
  cmake --build --preset bench >&2
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "Running the benchmarks on CPU $cpu ($reps repetitions each)..." >&2
taskset -c "$cpu" "$build/bench/qnm-bench" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true --benchmark_out_format=json \
  --benchmark_out="$out/times.json" >&2
taskset -c "$cpu" "$build/bench/qnm-bench" --quality >"$out/quality.tsv"
python3 bench/report.py "$out/times.json" "$out/quality.tsv"

# ---- qnm-convert: import speed against FFmpeg's command line, and peak memory ----------------
scripts/bench-convert.sh "$build"
