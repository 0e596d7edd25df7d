#!/usr/bin/env bash
# Starts the engine, plays the demo game through its level change, stops it with the close box,
# starts it again and ends the engine with SIGTERM (the demo program suite), again and again on
# two cores beside stress-ng's load, and looks for a run that freezes. A failed run whose engine
# still runs gets the stacks of all its threads taken with gdb before the suite ends it; a run
# still going after the deadline gets them here. Each run's line gives how long the close took
# to end the main loop and the engine.
# Usage: tools/stress-start-stop.sh [runs (200)] [build folder (build)] [cores (0,1)]
# Two loops on different cores can run side by side (an old build beside a new one); each keeps
# its copies and logs in its own build folder.
# The engine, the demo tool and the suite are copies taken at the start: a rebuild meanwhile
# changes nothing.
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}
build=${2:-build}
cores=${3:-0,1}
out="$(cd "$build" && pwd)/stress-start-stop"
deadline=120  # seconds; a run takes about 10 under this load
rm -rf "$out"
mkdir -p "$out"
cp "$build/bin/QUILM" "$build/bin/quilm_demogame" "$build/tests/bin/test_Main_Program" "$out/"
suite="$out/test_Main_Program"
export QUILM_PROGRAM="$out/QUILM" QUILM_DEMOGAME="$out/quilm_demogame" QUILM_HEADLESS=1
export QUILM_STACKS_DIR="$out"

taskset -c "$cores" stress-ng --cpu 4 --quiet &
load=$!
trap 'kill "$load" 2>/dev/null || true' EXIT

frozen=0
failed=0
for n in $(seq 1 "$runs"); do
  rm -f "$out/run.xml"
  taskset -c "$cores" "$suite" --gtest_filter='DemoProgram.*' --gtest_output="xml:$out/run.xml" > "$out/run.log" 2>&1 &
  test=$!
  start=$SECONDS
  while kill -0 "$test" 2>/dev/null && [ $((SECONDS - start)) -lt "$deadline" ]; do
    sleep 0.2
  done
  if kill -0 "$test" 2>/dev/null; then
    frozen=$((frozen + 1))
    for engine in $(pgrep -P "$test" -x QUILM); do
      gdb -p "$engine" -batch -ex "thread apply all bt" > "$out/freeze-$n-$engine.txt" 2>&1
      kill -KILL "$engine" 2>/dev/null || true
    done
    cp "$out/run.log" "$out/freeze-$n.log"
  fi
  wait "$test"
  status=$?
  if [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
    cp "$out/run.log" "$out/failed-$n.log"
  fi
  times=$(grep -o '"CloseActedSeconds" value="[^"]*"\|"EndedSeconds" value="[^"]*"' "$out/run.xml" 2>/dev/null |
          sed 's/"\([A-Za-z]*\)" value="\([^"]*\)"/\1 \2/' | tr '\n' ' ')
  echo "run $n: status $status, $((SECONDS - start)) s; $times"
done
echo "runs $runs, frozen $frozen, failed $failed (stacks and logs in $out)"
[ "$frozen" -eq 0 ] && [ "$failed" -eq 0 ]
