# Sourced by the measuring scripts: starts the built program as tools/start.sh starts it, from a
# copy of its folder (with the demo game) on a private Xvfb of the given size.
#   start_program_on_xvfb TOOL BUILD_DIR WIDTHxHEIGHT
# Sets pid (the program), folder (its copy) and DISPLAY; an exit trap ends both and removes the
# copy. alive ends the script with the program's log when the program has gone.
start_program_on_xvfb() {
  tool=$1 build=$2 size=$3
  probe="$build/tools/quilm_xprobe"
  icon=60A0E8   # the sky of the demo's icon in the games list
  for f in "$build/bin/QUILM" "$build/bin/quilm_demogame" "$probe"; do
    [ -x "$f" ] || { echo "$tool: $f is missing" >&2; exit 2; }
  done
  local n="" k
  for k in $(seq 171 199); do [ -e "/tmp/.X11-unix/X$k" ] || [ -e "/tmp/.X$k-lock" ] || { n=$k; break; }; done
  [ -n "$n" ] || { echo "$tool: no free display number" >&2; exit 2; }
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 & xvfb=$!
  folder=$(mktemp -d)
  pid=""
  # The clean-up runs every step even when one fails (a program that ended by itself leaves nothing to kill).
  trap 'set +e; [ -n "$pid" ] && kill "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$folder"; true' EXIT
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  export DISPLAY=":$n"
  cp -a "$build/bin/." "$folder/"
  [ -d "$folder/Games/Demo" ] || "$folder/quilm_demogame" "$folder" >/dev/null
  # A private network namespace keeps the single-instance socket apart from other running copies.
  local ns=""; unshare -n true 2>/dev/null && ns="unshare -n"
  ( cd "$folder" && QUILM_HEADLESS=1 exec $ns ./QUILM ) & pid=$!
}

alive() {
  kill -0 "$pid" 2>/dev/null || { echo "$tool: the program ended by itself; see its log:" >&2; cat "$folder/QUILM.log" >&2; exit 1; }
}
