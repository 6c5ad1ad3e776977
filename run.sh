#!/usr/bin/env bash
# Builds the viewer and opens it: ./run.sh [file.qnm]  (a demo animation when no file is given)
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQNM_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target qnmview qnm-make-demo
if [ $# -eq 0 ]; then
  demo=build/demo.qnm
  [ -f "$demo" ] || build/tools/qnm-make-demo "$demo"
  set -- "$demo"
fi
exec build/app/qnmview "$@"
