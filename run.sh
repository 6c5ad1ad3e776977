#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the programs (viewer, converter, thumbnailer) and opens the viewer: ./run.sh [file.qnm]
# (a demo animation when no file is given). The others are then in build/convert/ and
# build/thumbnailer/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
. scripts/lib/preset.sh
build_preset release qnmview qnm-convert qnm-thumbnailer qnm-make-demo
if [ $# -eq 0 ]; then
  demo=build/demo.qnm
  [ -f "$demo" ] || build/tools/qnm-make-demo "$demo"
  set -- "$demo"
fi
exec build/app/qnmview "$@"
