#!/usr/bin/env bash
# Installs what the build needs, builds the engine with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${QUILM_BUILD_DIR:-build}
# Line tables only: full debug information would take several gigabytes of disk.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILM_DEBUG_INFO=lines >/dev/null
cmake --build "$build" -j"$(nproc)"

# Display tests need an X server: start a private Xvfb unless one is given.
source tools/xvfb.sh
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  start_private_xvfb
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

export QUILM_HEADLESS=1
cd "$build"
ctest --output-on-failure -j"$(nproc)"
