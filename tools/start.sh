#!/usr/bin/env bash
# Installs what the build needs, builds the engine and starts it. Without a display the engine
# runs on a private virtual X server (Xvfb), which ends with it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILM_BUILD_TESTS=OFF -DQUILM_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quilm quilm_demogame
# The demo game beside the program, unless it is there already.
./build/bin/quilm_demogame build/bin

if [ -n "${DISPLAY:-}" ]; then
  echo "QUILM runs on the display $DISPLAY; its close box, File → Exit or Ctrl+C end it in order, Ctrl+C pressed again at once (its log: build/bin/QUILM.log)."
  exec ./build/bin/QUILM "$@"
fi

source tools/xvfb.sh
start_private_xvfb
if [ -z "$xvfb_pid" ]; then
  echo "start.sh: no free display number for Xvfb" >&2
  exit 1
fi
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
# Message boxes go to the log: nobody can answer them on a virtual display.
export QUILM_HEADLESS=1
echo "QUILM runs on the virtual display $DISPLAY; Ctrl+C ends it in order, pressed again at once (its log: build/bin/QUILM.log)."
# SIGINT or SIGTERM ends the engine in order (a second one at once); its display goes only after
# the engine has. In a session of its own, the engine hears a Ctrl+C only once: from the trap,
# not also from the terminal.
setsid ./build/bin/QUILM "$@" &
engine=$!
trap 'kill -TERM "$engine" 2>/dev/null || true' INT TERM
# A signal interrupts the wait: wait again until the engine has really ended.
status=0
while kill -0 "$engine" 2>/dev/null; do
  status=0
  wait "$engine" || status=$?
done
exit "$status"
