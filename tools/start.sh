#!/usr/bin/env bash
# Installs what the build needs, builds the engine and starts it. Without a display the engine
# runs on a private virtual X server (Xvfb), which ends with it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILM_BUILD_TESTS=OFF -DQUILM_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quilm

if [ -n "${DISPLAY:-}" ]; then
  exec ./build/bin/QUILM "$@"
fi

xvfb_pid=
for n in $(seq 90 120); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  fi
done
if [ -z "$xvfb_pid" ]; then
  echo "start.sh: no free display number for Xvfb" >&2
  exit 1
fi
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
# Message boxes go to the log: nobody can answer them on a virtual display.
export QUILM_HEADLESS=1
echo "QUILM runs on the virtual display $DISPLAY; stop it with Ctrl+C (its log: build/bin/QUILM.log)."
status=0
./build/bin/QUILM "$@" || status=$?
exit "$status"
