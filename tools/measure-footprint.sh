#!/usr/bin/env bash
# Measures the memory the program holds at rest: it starts the built program from a copy of its
# folder (with the demo game) on a private Xvfb of the given size, as tools/start.sh starts it,
# and prints its resident size (VmRSS) and where it lies (/proc/PID/smaps) after SECONDS; then it
# starts the demo from the games list with a double click, lets it run, stops it with the window's
# close box (a SIGINT would end the program), and measures again SECONDS after the list is back.
# With limits given (MiB), ends with status 1 when a figure is above its limit.
# Usage: measure-footprint.sh BUILD_DIR [WIDTHxHEIGHT] [SECONDS] [IDLE_LIMIT_MIB AFTER_LIMIT_MIB]
#   e.g. measure-footprint.sh build 1920x1080 10 64 80
# BUILD_DIR holds bin/QUILM, bin/quilm_demogame and tools/quilm_xprobe (cmake --build BUILD_DIR
# --target quilm quilm_demogame quilm_xprobe).
set -eu
build=${1:?usage: measure-footprint.sh BUILD_DIR [WIDTHxHEIGHT] [SECONDS] [IDLE_LIMIT_MIB AFTER_LIMIT_MIB]}
size=${2:-1920x1080}
secs=${3:-10}
idleLimit=${4:-}
afterLimit=${5:-}
source "$(dirname "$0")/program-on-xvfb.sh"
start_program_on_xvfb measure-footprint "$build" "$size"

# Resident kB by kind of mapping, and the largest mappings.
report() {
  local label=$1
  alive
  awk -v label="$label" '
    function flush() { if (name != "") { kind[k] += rss; if (rss > 0) { n++; big[n] = rss; what[n] = name } } }
    /^[0-9a-f]+-[0-9a-f]+ / { flush(); name = (NF >= 6) ? $6 : "[anonymous]"; if (NF >= 7) name = name " " $7;
        k = name; if (name ~ /^\/SYSV/) k = "shared display images (SysV)"; else if (name ~ /QUILM$/) k = "program file";
        else if (name ~ /^\//) k = "libraries and files"; rss = 0; next }
    /^Rss:/ { rss = $2 }
    END { flush(); total = 0; for (x in kind) total += kind[x];
          printf "%s: %d kB resident (%.1f MiB)\n", label, total, total / 1024;
          for (x in kind) if (kind[x] >= 512) printf "  %-32s %8d kB\n", x, kind[x];
          for (i = 1; i <= 8; i++) { m = 0; for (j = 1; j <= n; j++) if (big[j] > big[m]) m = j;
            if (m == 0 || big[m] < 1024) break; printf "  largest: %-22s %8d kB\n", what[m], big[m]; big[m] = 0 } }
  ' "/proc/$pid/smaps"
  grep -E '^(VmRSS|RssAnon|RssFile|RssShmem):' "/proc/$pid/status" | tr -s ' \t' ' ' | sed 's/^/  /'
}
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }

"$probe" find "$icon" 30 >/dev/null || { alive; echo "the games list did not show the demo" >&2; exit 1; }
sleep "$secs"
report "idle at $size after ${secs} s"
idle=$(rss)

read -r x y < <("$probe" find "$icon" 10)
"$probe" double-click "$x" "$y"
"$probe" gone "$icon" 30 || { alive; echo "the demo did not start" >&2; exit 1; }
sleep "$secs"
alive
echo "demo running: $(rss) kB resident"
"$probe" close "$pid" 10 || { alive; echo "the program's window did not show" >&2; exit 1; }
"$probe" find "$icon" 30 >/dev/null || { alive; echo "the games list did not come back" >&2; exit 1; }
sleep "$secs"
report "after the demo ran and stopped, ${secs} s later"
after=$(rss)

kill -TERM "$pid"; wait "$pid" || true; pid=""
status=0
if [ -n "$idleLimit" ] && [ "$idle" -gt $((idleLimit * 1024)) ]; then
  echo "idle: $idle kB is above the limit of $idleLimit MiB" >&2; status=1
fi
if [ -n "$afterLimit" ] && [ "$after" -gt $((afterLimit * 1024)) ]; then
  echo "after the demo: $after kB is above the limit of $afterLimit MiB" >&2; status=1
fi
exit $status
