# Shared by scripts/soak.sh and bench/peers.sh: builds the optimised programs, gives a private
# X server, and prepares a folder where pixelune-driven runs beside its own param.ini.
# Everything started is recorded in RIG_PIDS and ended by its pid.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RIG_PIDS=()

rig_build() {
  (cd "$ROOT" && cmake --preset release >/dev/null &&
    cmake --build --preset release -j "${JOBS:-2}" --target pixelune-driven pixelune-vlcd pixelune-headless pixelune-floor >/dev/null)
  DRIVEN=$ROOT/build/release/bench/pixelune-driven
  VLCD=$ROOT/build/release/tools/pixelune-vlcd
}

rig_cleanup() {
  local pid
  for pid in "${RIG_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${RIG_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  RIG_PIDS=()
  if [[ -n ${RIG_DIR:-} && -d $RIG_DIR ]]; then rm -rf "$RIG_DIR"; fi
}

rig_start() {  # command...: starts it in the background, records its pid in LAST_PID
  "$@" &
  LAST_PID=$!
  RIG_PIDS+=("$LAST_PID")
}

rig_stop() {  # pid: ends one started process
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  local kept=() p
  for p in "${RIG_PIDS[@]}"; do [[ $p == "$1" ]] || kept+=("$p"); done
  RIG_PIDS=("${kept[@]}")
}

rig_xvfb() {  # a private X server; sets DISPLAY
  local n
  for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    rig_start Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp
    for _ in $(seq 100); do
      [[ -e /tmp/.X11-unix/X$n ]] && break
      sleep 0.05
    done
    export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
    return 0
  done
  echo "no free X display" >&2
  return 1
}

# A folder holding a copy of pixelune-driven, param.ini (Zarvik, COM 1, 20 x 4, the given
# scrolling interval, which is the refresh timer in ms) and SETI Commander and Winamp folders.
rig_folder() {  # scrolling
  RIG_DIR=$(mktemp -d /tmp/pixelune-rig-XXXXXX)
  cp "$DRIVEN" "$RIG_DIR/"
  mkdir -p "$RIG_DIR/seti/Work0" "$RIG_DIR/seti/Todo" "$RIG_DIR/seti/Done" "$RIG_DIR/winamp"
  printf 'a\nb\nc\nd\nprog=0.4237\r\n' >"$RIG_DIR/seti/Work0/state.sah"
  : >"$RIG_DIR/seti/Todo/scmd_work_unit.1"
  : >"$RIG_DIR/seti/Done/scmd_work_unit.2"
  printf '%s\r\n' "[parametres]" "TypeLCD=1" "COM=1" "C=20" "L=4" "contrast=8" "backlight=15" \
    "refresh=1" "scrolling=$1" "rep_winamp=$RIG_DIR/winamp/" "rep_seti=$RIG_DIR/seti/" " " "#" "-" \
    >"$RIG_DIR/param.ini"
}

# /proc figures of a process: RSS in kB, open fds, CPU ticks (user + system).
proc_rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
proc_fds() { ls "/proc/$1/fd" | wc -l; }
proc_ticks() { awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$1/stat"; }
# CPU time of a process in nanoseconds, summed over its threads from the scheduler's own
# count, which is exact where the user + system ticks above come in 10 ms steps.
proc_cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{t += $1} END {printf "%d\n", t}'
}
