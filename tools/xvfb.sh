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
  # A loaded machine may take a while to start it: up to 30 s.
  local n server
  for _ in $(seq 600); do
    [ -s "$numbers" ] && break
    sleep 0.05
  done
  n=$(head -n 1 "$numbers")
  # setsid forks when it leads its process group (an interactive shell's job): the server is
  # then the process that listens on the display's socket.
  if [ -n "$n" ] && [ "$(ps -o comm= -p "$xvfb_pid" 2>/dev/null)" != Xvfb ]; then
    server=$(ss -xlp 2>/dev/null | grep -F " /tmp/.X11-unix/X$n " | grep -o 'pid=[0-9]*' | head -n 1 | cut -d= -f2)
    [ -n "$server" ] && xvfb_pid=$server
  fi
  rm -f "$numbers"
  if [ -n "$n" ]; then
    export DISPLAY=":$n"
  else
    echo "Xvfb did not start: display tests will be skipped" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
}
