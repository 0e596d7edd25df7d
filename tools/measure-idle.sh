#!/usr/bin/env bash
# Measures the share of one core the idle program takes: it starts the built program from a copy
# of its folder (with the demo game) on a private Xvfb of the given size, as tools/start.sh starts
# it, waits until the games list shows the demo, and prints the processor time the program used
# over SECONDS (user and system, from /proc/PID/stat) as a share of one core; then it ends the
# program with SIGTERM. With a limit given (percent of a core), ends with status 1 above it.
# Usage: measure-idle.sh BUILD_DIR [WIDTHxHEIGHT] [SECONDS] [LIMIT_PERCENT]
#   e.g. measure-idle.sh build 1920x1080 30 1
# BUILD_DIR holds bin/QUILM, bin/quilm_demogame and tools/quilm_xprobe (cmake --build BUILD_DIR
# --target quilm quilm_demogame quilm_xprobe).
set -eu
build=${1:?usage: measure-idle.sh BUILD_DIR [WIDTHxHEIGHT] [SECONDS] [LIMIT_PERCENT]}
size=${2:-1920x1080}
secs=${3:-30}
limit=${4:-}
source "$(dirname "$0")/program-on-xvfb.sh"
start_program_on_xvfb measure-idle "$build" "$size"
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

"$probe" find "$icon" 30 >/dev/null || { alive; echo "measure-idle: the games list did not show the demo" >&2; exit 1; }
alive
a=$(ticks); sleep "$secs"; alive; b=$(ticks)
share=$(awk -v t=$((b - a)) -v hz="$(getconf CLK_TCK)" -v s="$secs" 'BEGIN { printf "%.1f", 100 * t / hz / s }')
echo "idle at $size: $share % of one core over $secs s"
kill -TERM "$pid"; wait "$pid" || true; pid=""
if [ -n "$limit" ] && awk -v x="$share" -v l="$limit" 'BEGIN { exit !(x > l) }'; then
  echo "measure-idle: $share % is above the limit of $limit %" >&2
  exit 1
fi
