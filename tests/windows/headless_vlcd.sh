#!/usr/bin/env bash
# pixelune-headless.exe under wine driving the Linux virtual LCD: COM1 is mapped to the
# pseudo-terminal pixelune-vlcd opens (HKLM\Software\Wine\Ports), the profile's lines must
# show, a second run must find the port taken and say so, `--recharger` must bring the new
# lines, a display that went away and came back must get them again, and Ctrl-C must clear the
# display and end the run with status 0. Every wait is bounded; the programs are ended by
# their pids.
#
#   headless_vlcd.sh WINE_RUN PREFIX HEADLESS_EXE VLCD
set -euo pipefail
wine_run=$1 prefix=$2 headless=$3 vlcd=$4
if [ ! -x "$vlcd" ]; then
  # Built by the Linux build (the ci preset), which the test run makes first.
  echo "pixelune-vlcd absent ($vlcd): build the ci preset first" >&2
  exit 77
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  "$@"
}
shows() { grep -qF -- "$1" "$tmp/vlcd.out"; }
# The last screen drawn: the two display lines before the last status line.
last_screen() { awk 'BEGIN{RS=""} {s=$0} END{print s}' "$tmp/vlcd.out" | head -n 2; }
blank_screen() { [ "$(last_screen)" = "$(printf '%16s\n%16s' '' '')" ]; }

# A virtual LCD on a pseudo-terminal of its own, COM1 mapped to it; sets vlcd_pid.
start_vlcd() {
  rm -f "$tmp/com1"
  "$vlcd" --type zarvik --cols 16 --lines 2 --link "$tmp/com1" >>"$tmp/vlcd.out" 2>&1 &
  vlcd_pid=$!
  pids+=($vlcd_pid)
  wait_for 100 test -L "$tmp/com1" || { echo "the virtual LCD made no link" >&2; exit 1; }
  local pty
  pty=$(readlink "$tmp/com1")
  "$wine_run" "$prefix" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$pty" /f >/dev/null
  # Wine makes its COM links from that key when its server starts; the test run's server is
  # already up (and shared), so the link the key stands for is made now as well.
  ln -sfn "$pty" "$prefix/dosdevices/com1"
}
start_vlcd

# The program in a folder of its own with its settings: the portable rule keeps them there,
# and no com1 link stands beside them, so COM1 is Windows' own.
mkdir "$tmp/app"
cp "$headless" "$tmp/app/"
printf '[parametres]\r\nTypeLCD=1\r\nCOM=1\r\nC=16\r\nL=2\r\ncontrast=10\r\nbacklight=10\r\nrefresh=10\r\nscrolling=40\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n' \
  >"$tmp/app/param.ini"
printf 'Bonjour Windows\r\n0\r\nsous wine\r\n0\r\n\r\n1\r\n\r\n1\r\n' >"$tmp/app/lines.txt"
exe="$tmp/app/$(basename "$headless")"
"$wine_run" "$prefix" "$exe" >"$tmp/headless.out" 2>"$tmp/headless.err" &
run=$!
pids+=($run)
if ! wait_for 300 shows "Bonjour Windows"; then
  echo "the lines never showed" >&2
  cat "$tmp/vlcd.out" "$tmp/headless.err" >&2
  exit 1
fi

# A second run finds the port taken, says so in the words used on Linux, and goes on.
mkdir "$tmp/second"
cp "$tmp/app/param.ini" "$tmp/app/lines.txt" "$headless" "$tmp/second/"
"$wine_run" "$prefix" "$tmp/second/$(basename "$headless")" >/dev/null 2>"$tmp/second.err" &
second=$!
pids+=($second)
taken="Impossible d'ouvrir le port COM1 (\\\\.\\COM1) : déjà utilisé par un autre programme."
if ! wait_for 300 grep -qsF -- "$taken" "$tmp/second.err"; then
  echo "the second run did not find the port taken" >&2
  cat "$tmp/second.err" >&2
  exit 1
fi
kill -INT "$second"
wait "$second" || true

printf 'Relu\r\n0\r\npar --recharger\r\n0\r\n\r\n1\r\n\r\n1\r\n' >"$tmp/app/lines.txt"
"$wine_run" "$prefix" "$exe" --recharger
if ! wait_for 300 shows "par --recharger"; then
  echo "--recharger did not reload" >&2
  cat "$tmp/vlcd.out" "$tmp/headless.err" >&2
  exit 1
fi
grep -q "Configuration relue" "$tmp/headless.err"

# The display goes away (a USB adapter pulled) and comes back on another pseudo-terminal:
# the run finds it again by itself and sends the lines.
kill -KILL "$vlcd_pid"
wait "$vlcd_pid" 2>/dev/null || true
sleep 1.5
: >"$tmp/vlcd.out"
start_vlcd
if ! wait_for 300 shows "par --recharger"; then
  echo "the display that came back got nothing" >&2
  cat "$tmp/vlcd.out" "$tmp/headless.err" >&2
  exit 1
fi

# Ctrl-C: wine hands SIGINT to the console's handler.
kill -INT "$run"
status=0
for ((i = 0; i < 100; i++)); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
wait "$run" || status=$?
if [ "$status" -ne 0 ] || ! blank_screen; then
  echo "Ctrl-C: status $status, last screen:" >&2
  last_screen >&2
  cat "$tmp/headless.err" >&2
  exit 1
fi
echo "pixelune-headless.exe: lines shown, port taken told, reloaded, found again, cleared on Ctrl-C"
