# SPDX-License-Identifier: MIT
# The common start of the scripts that measure the real viewer under Xvfb. Sourced from the
# project's root with `build` set (empty: the release preset is built into build/ first):
#   build=${1:-}; . scripts/lib/viewer-measure.sh
# Leaves: build (the build folder), work (a scratch folder removed at exit), pids (processes to be
# killed at exit; append to it), fail MESSAGE, and everything scripts/lib/xvfb.sh gives.
if [ -z "$build" ]; then
  build=build
  . scripts/lib/preset.sh
  build_preset release qnmview qnm-make-demo >&2
fi
. scripts/lib/xvfb.sh

work=$(mktemp -d)
at_exit 'rm -rf "$work"'
pids=()
at_exit 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done'
fail() { echo "FAIL: $*" >&2; exit 1; }
