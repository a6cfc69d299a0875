#!/bin/sh
# How often the window's UI thread wakes, and its CPU, while it drives a virtual LCD with
# no active line: the refresh timer alone should account for the wakeups.
#   bench/wakeups.sh [BUILD_DIR] [SECONDS]
set -eu
build=${1:-build/dev}
secs=${2:-10}
tick_ms=125 # 8 Hz
dir=$(mktemp -d /tmp/pixelune-wakeups-XXXXXX)
trap 'kill "$app" "$vlcd" 2>/dev/null || true; rm -rf "$dir"' EXIT INT TERM
cp "$build/app/pixelune" "$dir/"
printf '[parametres]\r\nTypeLCD=1\r\nCOM=1\r\nC=20\r\nL=4\r\ncontrast=10\r\nbacklight=10\r\nrefresh=10\r\nscrolling=%s\r\nrep_winamp=/tmp/\r\nrep_seti=/tmp/\r\n \r\n#\r\n \r\n' \
  "$tick_ms" >"$dir/param.ini"
"$build/tools/pixelune-vlcd" --type zarvik --cols 20 --lines 4 --link "$dir/com1" >/dev/null 2>&1 &
vlcd=$!
sleep 1
QT_QPA_PLATFORM=offscreen "$dir/pixelune" >/dev/null 2>&1 &
app=$!
sleep 2
switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$app/status"; }
cpu() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
s0=$(switches) c0=$(cpu)
sleep "$secs"
s1=$(switches) c1=$(cpu)
hz=$(getconf CLK_TCK)
awk -v s="$((s1 - s0))" -v c="$((c1 - c0))" -v t="$secs" -v hz="$hz" -v tick="$tick_ms" 'BEGIN {
  printf "wakeups/s %.1f (refresh timer %.1f/s, ratio %.2f)\n", s / t, 1000 / tick, (s / t) / (1000 / tick)
  printf "CPU ms/min %.0f\n", c * 1000 / hz * 60 / t
}'
