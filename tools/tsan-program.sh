#!/usr/bin/env bash
# Builds the whole program with ThreadSanitizer in a build folder of its own (build-tsan), then
# lets the program suite start it, run the demo game and end it, and fails on any report.
# Needs the normal build's program suite (build/tests/bin/test_Main_Program).
# Usage: tools/tsan-program.sh [jobs (6)]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-6}
flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILM_DEBUG_INFO=lines -DQUILM_BUILD_TESTS=OFF \
  -DQUILM_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_C_FLAGS=$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j"$jobs" --target quilm quilm_demogame
reports="$PWD/build-tsan/reports"
rm -rf "$reports"
mkdir -p "$reports"
export QUILM_PROGRAM="$PWD/build-tsan/bin/QUILM" QUILM_HEADLESS=1
export TSAN_OPTIONS="log_path=$reports/tsan halt_on_error=0"
status=0
build/tests/bin/test_Main_Program --gtest_filter='Program.RunsUntilSigtermAndShutsDownInOrder:DemoProgram.*' || status=$?
if compgen -G "$reports/tsan*" >/dev/null; then
  cat "$reports"/tsan*
  echo "tsan-program: ThreadSanitizer reported (see $reports)" >&2
  exit 1
fi
exit "$status"
