#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI's step runner (scripts/lib/steps.sh): a step that fails ends the run with its status, a step
# made of several commands stops at the first that fails (set -e is easily lost inside a function),
# and the table lists every step that ran with its wall and CPU time, the failed one marked, also
# on failure or when a signal stops the run.
# Usage: step_table.sh SOURCE_DIR
set -euo pipefail
source=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME BODY: runs BODY as a CI script would; leaves its status, stdout and stderr in $work.
run() {
  cat >"$work/$1.sh" <<EOF
set -euo pipefail
. "$source/scripts/lib/steps.sh"
$2
EOF
  status=0
  bash "$work/$1.sh" >"$work/$1.out" 2>"$work/$1.err" || status=$?
}
row() { # name status run: the table of that run has the step's row
  grep -Eq "^  $1 +[0-9]+:[0-9]{2} +[0-9]*  $2\$" "$work/$3.err" ||
    fail "$3: no row '$1 ... $2' in: $(cat "$work/$3.err")"
}

# "counting" spends a second of CPU, however busy the machine is; "second" sleeps a second.
run passing '
step "first" true
step "counting" perl -e "do { \$i++ for 1 .. 1e6 } while (times)[0] < 1"
step "second" sleep 1'
[ "$status" -eq 0 ] || fail "passing steps: exit $status"
row first ok passing
row second ok passing
grep -Eq '^  counting +[0-9]+:[0-9]{2} +[1-9][0-9]*  ok$' "$work/passing.err" ||
  fail "the CPU time a step spent is not counted: $(cat "$work/passing.err")"
grep -Eq '^  total +[0-9]:[0-9]{2} +[1-9][0-9]* *$' "$work/passing.err" ||
  fail "no total: $(cat "$work/passing.err")"

run failing '
two() { echo one; (exit 3); echo "after the failure"; }
step "fine" true
step "two commands" two
step "never" echo "the step after the failure"'
[ "$status" -eq 3 ] || fail "a failed step gave exit $status, not its own 3"
! grep -q "after the failure" "$work/failing.out" || fail "a step or command ran after the failure"
grep -q one "$work/failing.out" || fail "the failing step's first command did not run"
row fine ok failing
row "two commands" "FAILED \(exit 3\)" failing
! grep -q "never" "$work/failing.err" || fail "the table lists a step that never ran"
# Stopped by a signal in the middle of a step: the table still comes, naming that step.
run stopped '
step "fine" true
step "stopped" kill -TERM $$
step "never" true'
[ "$status" -eq 143 ] || fail "a run stopped by SIGTERM gave exit $status"
row fine ok stopped
row stopped interrupted stopped
! grep -q "never" "$work/stopped.err" || fail "the table lists a step that never ran"
echo "PASS"
