# Sourced by the tools: start_private_xvfb starts a virtual X server on a free display number,
# exports DISPLAY and sets xvfb_pid (empty when none could be started).
start_private_xvfb() {
  xvfb_pid=
  local numbers
  numbers=$(mktemp)
  # The server picks a free display number itself and writes it to descriptor 3 once it takes
  # connections: no other run can take the same number, and no test starts before the server.
  # -noreset: without it the server resets whenever its last client leaves, and a test
  # connecting at that moment is refused.
  # In a session of its own, so a Ctrl+C at the terminal reaches the engine, not its display.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$numbers" >/dev/null 2>&1 &
  xvfb_pid=$!
  # A loaded machine may take a while to start it; a server that died says so at once.
  for _ in $(seq 600); do
    { [ -s "$numbers" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; } && break
    sleep 0.05
  done
  local n
  n=$(head -n 1 "$numbers")
  rm -f "$numbers"
  if [ -n "$n" ]; then
    export DISPLAY=":$n"
  else
    echo "Xvfb did not start: display tests will be skipped" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
}
