# Sourced by the tools: start_private_xvfb starts a virtual X server on a free display number,
# exports DISPLAY and sets xvfb_pid (empty when none could be started).
start_private_xvfb() {
  xvfb_pid=
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      # -noreset: without it the server resets whenever its last client leaves, and a test
      # connecting at that moment is refused.
      # In a session of its own, so a Ctrl+C at the terminal reaches the engine, not its display.
      setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      break
    fi
  done
}
