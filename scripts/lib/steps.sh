# SPDX-License-Identifier: MIT
# Sourced by CI: runs named steps and prints, when the script exits, a table of the wall time each
# step took and how it ended, so a slow or failed run shows where its time went.
#   . scripts/lib/steps.sh
#   step NAME COMMAND...    # runs COMMAND; a failure ends the script after the table
# COMMAND may be a shell function of several commands: the first that fails ends the step.

_step_rows=()
_steps_start=$SECONDS

step() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name" >&2
  # In a subshell outside any || list, so set -e still applies inside a shell function.
  set +e
  (
    set -e
    "$@"
  )
  status=$?
  set -e
  _step_rows+=("$name|$((SECONDS - start))|$status")
  return "$status"
}

_steps_time() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

_steps_table() {
  local row name seconds status
  echo "== wall time of each step (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
  for row in "${_step_rows[@]}"; do
    IFS='|' read -r name seconds status <<<"$row"
    printf '  %-44s %7s  %s\n' "$name" "$(_steps_time "$seconds")" \
      "$([ "$status" -eq 0 ] && echo ok || echo "FAILED (exit $status)")"
  done
  printf '  %-44s %7s\n' total "$(_steps_time $((SECONDS - _steps_start)))"
}
trap '_steps_table >&2' EXIT
