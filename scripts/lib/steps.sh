# SPDX-License-Identifier: MIT
# Sourced by CI: runs named steps and prints, when the script exits, a table of the wall time each
# step took and how it ended, so a slow or failed run shows where its time went.
#   . scripts/lib/steps.sh
#   step NAME COMMAND...    # runs COMMAND; a failure ends the script after the table
# COMMAND may be a shell function of several commands: the first that fails ends the step.

_step_rows=()
_step_running=
_steps_start=$SECONDS

step() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name" >&2
  _step_running="$name|$start"
  # In a subshell outside any || list, so set -e still applies inside a shell function.
  set +e
  (
    set -e
    "$@"
  )
  status=$?
  set -e
  _step_running=
  _step_rows+=("$name|$((SECONDS - start))|$status")
  return "$status"
}

_steps_time() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

_steps_row() { printf '  %-44s %7s  %s\n' "$1" "$(_steps_time "$2")" "$3"; }

_steps_table() {
  local row name seconds status start
  echo "== wall time of each step (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
  for row in "${_step_rows[@]}"; do
    IFS='|' read -r name seconds status <<<"$row"
    _steps_row "$name" "$seconds" "$([ "$status" -eq 0 ] && echo ok || echo "FAILED (exit $status)")"
  done
  if [ -n "$_step_running" ]; then # the script was stopped during this step
    IFS='|' read -r name start <<<"$_step_running"
    _steps_row "$name" $((SECONDS - start)) interrupted
  fi
  printf '  %-44s %7s\n' total "$(_steps_time $((SECONDS - _steps_start)))"
}
trap '_steps_table >&2' EXIT
