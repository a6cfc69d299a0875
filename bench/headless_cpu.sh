#!/bin/sh
# CPU used by pixelune-headless refreshing a 4 x 20 Zarvik display at 10 Hz (scrolling=100)
# through the virtual LCD, over a minute, from /proc/<pid>/stat.
#   bench/headless_cpu.sh [BUILD_DIR] [SECONDS]     (default build/release, 60)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-60}
headless="$build/tools/pixelune-headless"
vlcd="$build/tools/pixelune-vlcd"
[ -x "$headless" ] && [ -x "$vlcd" ] || { echo "build $headless and $vlcd first" >&2; exit 1; }

dir=$(mktemp -d /tmp/pixelune-cpu-XXXXXX)
vpid=""
hpid=""
cleanup() {
  [ -n "$hpid" ] && kill "$hpid" 2>/dev/null || true
  [ -n "$vpid" ] && kill "$vpid" 2>/dev/null || true
  sleep 0.2
  rm -rf "$dir"
}
trap cleanup EXIT

cp "$headless" "$dir/"  # a folder of its own: the settings are read there
printf '[parametres]\r\nTypeLCD=1\r\nCOM=1\r\nC=20\r\nL=4\r\ncontrast=10\r\nbacklight=10\r\nrefresh=10\r\nscrolling=100\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n' >"$dir/param.ini"
printf 'M\xe9moire %%%%mem_u/%%%%mem_t Mo, libre %%%%mem_l Mo\r\n2\r\n%%%%date %%%%time\r\n1\r\nIP %%%%ipext - disque C: %%%%_fc Go libres\r\n3\r\n0 16384 %%%%mem_u Mem\r\n4\r\n' >"$dir/lines.txt"

"$vlcd" --type zarvik --cols 20 --lines 4 --link "$dir/com1" >/dev/null 2>&1 &
vpid=$!
for _ in $(seq 50); do [ -L "$dir/com1" ] && break; sleep 0.1; done
"$dir/pixelune-headless" 2>/dev/null &
hpid=$!
sleep 2  # past the start-up

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
h0=$(cpu "$hpid"); v0=$(cpu "$vpid")
sleep "$seconds"
h1=$(cpu "$hpid"); v1=$(cpu "$vpid")
awk -v h="$((h1 - h0))" -v v="$((v1 - v0))" -v t="$ticks" -v s="$seconds" 'BEGIN {
  printf "pixelune-headless, 4x20 at 10 Hz: %.2f %% of one CPU (%.1f ms per second)\n", 100 * h / t / s, 1000 * h / t / s
  printf "pixelune-vlcd (the reader):        %.2f %% of one CPU\n", 100 * v / t / s
}'
