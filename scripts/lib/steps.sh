# SPDX-License-Identifier: MIT
# Sourced by CI: runs named steps and prints, when the script exits, a table of the wall time and
# the CPU time (user + system, of every process the step ran) each step took and how it ended, so
# a slow or failed run shows where its time went. On a machine that other work shares, wall time
# grows with the load while CPU time hardly does.
#   . scripts/lib/steps.sh
#   step NAME COMMAND...    # runs COMMAND; a failure ends the script after the table
# COMMAND may be a shell function of several commands: the first that fails ends the step.

_step_rows=()
_step_running=
_steps_start=$SECONDS
_steps_times=$(mktemp)

# Sets _steps_cpu_now to the CPU seconds of the finished child processes so far: `times` reports
# its own shell's children, so it must not run in a $(...) subshell.
_steps_cpu() {
  times >"$_steps_times"
  # The second line: the children's user and system time, as 1m2.345s.
  _steps_cpu_now=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "%.0f\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$_steps_times")
}

step() {
  local name=$1 start=$SECONDS status=0 cpu
  shift
  _steps_cpu
  cpu=$_steps_cpu_now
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
  _steps_cpu
  _step_rows+=("$name|$((SECONDS - start))|$((_steps_cpu_now - cpu))|$status")
  return "$status"
}

_steps_time() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

_steps_row() { printf '  %-40s %7s %7s  %s\n' "$1" "$2" "$3" "${4:-}"; }

_steps_table() {
  local row name seconds cpu status start
  echo "== time of each step (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
  _steps_row step wall "CPU s"
  for row in "${_step_rows[@]}"; do
    IFS='|' read -r name seconds cpu status <<<"$row"
    [ "$status" -eq 0 ] && status=ok || status="FAILED (exit $status)"
    _steps_row "$name" "$(_steps_time "$seconds")" "$cpu" "$status"
  done
  if [ -n "$_step_running" ]; then # the script was stopped during this step
    IFS='|' read -r name start <<<"$_step_running"
    _steps_row "$name" "$(_steps_time $((SECONDS - start)))" "" interrupted
  fi
  _steps_cpu
  _steps_row total "$(_steps_time $((SECONDS - _steps_start)))" "$_steps_cpu_now"
  rm -f "$_steps_times"
}
trap '_steps_table >&2' EXIT
