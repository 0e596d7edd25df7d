#!/usr/bin/env bash
# Builds the engine and every test suite with the address, leak and undefined-behaviour
# sanitizers into build-asan and runs the whole suite there. Slow: not part of tools/test.sh.
# QUILM_JOBS limits the build and the test runs (default 3); extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILM_ASAN_BUILD_DIR:-build-asan}
jobs=${QUILM_JOBS:-3}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILM_DEBUG_INFO=lines "${launcher[@]}" \
  -DQUILM_SANITIZE=address,undefined -DQUILM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"

source tools/xvfb.sh
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  start_private_xvfb
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

export QUILM_HEADLESS=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j"$jobs" "$@"
