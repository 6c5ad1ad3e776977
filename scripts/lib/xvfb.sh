# SPDX-License-Identifier: MIT
# Sourced by every script and end-to-end test that needs an X display:
#   . scripts/lib/xvfb.sh
#   start_xvfb 1280x1024x24     # exports DISPLAY; the server is stopped when the script exits
#   at_exit 'rm -rf "$work"'    # the script's own clean-up, run on exit (last added, first run)
# The server picks a free display number itself (-displayfd), so parallel tests never clash.

_qnm_exit_actions=()
at_exit() { _qnm_exit_actions+=("$1"); }
_qnm_on_exit() {
  local i
  for ((i = ${#_qnm_exit_actions[@]} - 1; i >= 0; i--)); do
    eval "${_qnm_exit_actions[i]}" || true
  done
}
trap _qnm_on_exit EXIT

# start_xvfb [SCREEN]: starts Xvfb with one screen (default 1280x1024x24), waits until it accepts
# clients, exports DISPLAY and unsets QT_QPA_PLATFORM. Returns 1, with the server's own message,
# when it does not come up within 10 s.
start_xvfb() {
  local screen=${1:-1280x1024x24} log fd display="" i
  log=$(mktemp)
  exec {fd}<> <(:)
  # -noreset: a resetting server refuses new clients for a moment after the last one quits,
  # which fails a test that starts the viewer again right after closing it.
  Xvfb -displayfd "$fd" -screen 0 "$screen" -nolisten tcp -noreset >"$log" 2>&1 &
  xvfb_pid=$!
  at_exit "kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -f '$log'"
  # The server writes the display number once it accepts clients; stop waiting if it dies first.
  for ((i = 0; i < 100; i++)); do
    read -r -t 0.1 -u "$fd" display && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
  done
  exec {fd}<&-
  if [ -z "$display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "Xvfb did not start: $(grep -v '^(EE) *$' "$log" | tail -n 3)" >&2
    return 1
  fi
  export DISPLAY=":$display"
  unset QT_QPA_PLATFORM
}
