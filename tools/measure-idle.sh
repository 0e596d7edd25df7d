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
probe="$build/tools/quilm_xprobe"
icon=FAC828   # the demo's icon colour in the games list
for f in "$build/bin/QUILM" "$build/bin/quilm_demogame" "$probe"; do
  [ -x "$f" ] || { echo "measure-idle: $f is missing" >&2; exit 2; }
done

n=""
for k in $(seq 171 199); do [ -e "/tmp/.X11-unix/X$k" ] || [ -e "/tmp/.X$k-lock" ] || { n=$k; break; }; done
[ -n "$n" ] || { echo "measure-idle: no free display number" >&2; exit 2; }
Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 & xp=$!
d=$(mktemp -d)
pid=""
# The clean-up runs every step even when one fails (a program that ended by itself leaves nothing to kill).
trap 'set +e; [ -n "$pid" ] && kill "$pid" 2>/dev/null; kill "$xp" 2>/dev/null; rm -rf "$d"; true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n"
cp -a "$build/bin/." "$d/"
[ -d "$d/Games/Demo" ] || "$d/quilm_demogame" "$d" >/dev/null
# A private network namespace keeps the single-instance socket apart from other running copies.
ns=""; unshare -n true 2>/dev/null && ns="unshare -n"
( cd "$d" && QUILM_HEADLESS=1 exec $ns ./QUILM ) & pid=$!

alive() { kill -0 "$pid" 2>/dev/null || { echo "measure-idle: the program ended by itself; see its log:" >&2; cat "$d/QUILM.log" >&2; exit 1; }; }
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
