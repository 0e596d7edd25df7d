#!/usr/bin/env bash
# Installs what the build needs, builds the engine with its tests and runs every test.
# QUILM_JOBS says how many compilers and suites run at a time (default: the processors). With
# QUILM_SANITIZE set (e.g. address,undefined) the engine and every suite are built with those
# sanitizers into build-asan, QUILM_JOBS (default 3) at a time, and run there; extra arguments go
# to ctest. The suites are switched on whatever an earlier tools/start.sh left in
# the build folder's cache, and a run in which no test ran fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${QUILM_BUILD_DIR:-build}
jobs=${QUILM_JOBS:-$(nproc)}
options=(-DQUILM_BUILD_TESTS=ON -DQUILM_BUILD_BENCH=ON)
if [ -n "${QUILM_SANITIZE:-}" ]; then
  build=${QUILM_BUILD_DIR:-build-asan}
  jobs=${QUILM_JOBS:-3}
  options=(-DQUILM_BUILD_TESTS=ON -DQUILM_SANITIZE="$QUILM_SANITIZE" -DQUILM_BUILD_BENCH=OFF)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
# Line tables only: full debug information would take several gigabytes of disk.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILM_DEBUG_INFO=lines "${options[@]}" >/dev/null
cmake --build "$build" -j"$jobs"

# Display tests need an X server: start a private Xvfb unless one is given.
source tools/xvfb.sh
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  start_private_xvfb
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

export QUILM_HEADLESS=1
cd "$build"
ctest --output-on-failure --no-tests=error -j"$jobs" "$@"
