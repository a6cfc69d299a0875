# Shared by scripts/soak.sh and bench/peers.sh: builds the optimised programs, gives a private
# X server, and prepares a folder where pixelune-driven runs beside its own param.ini.
# Everything started is recorded in RIG_PIDS and ended by its pid.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RIG_PIDS=()

# RIG_BUILD_DIR names a build that already holds the programs (for a quick look with the ci
# build); by default the optimised release build is made.
rig_build() {
  RIG_OUT=${RIG_BUILD_DIR:-$ROOT/build/release}
  [[ -n ${RIG_BUILD_DIR:-} ]] || (cd "$ROOT" && cmake --preset release >/dev/null &&
    cmake --build --preset release -j "${JOBS:-2}" --target pixelune-driven pixelune-vlcd pixelune-headless pixelune-floor >/dev/null)
  DRIVEN=$RIG_OUT/bench/pixelune-driven
  VLCD=$RIG_OUT/tools/pixelune-vlcd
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

# A private session bus with the accessibility bus on and a screen reader's listener
# (bench/a11y_listener.py), as for a screen-reader user; exports DBUS_SESSION_BUS_ADDRESS and
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON. The services the bus starts on demand (at-spi-bus-launcher
# and the bus and registry it runs) descend from it and are ended by pid with it.
rig_a11y_bus() {
  A11Y_DIR=$(mktemp -d /tmp/pixelune-a11y-XXXXXX)
  rig_start dbus-daemon --session --nofork --nopidfile --print-address=1 >"$A11Y_DIR/address"
  A11Y_BUS=$LAST_PID
  for _ in $(seq 100); do [[ -s $A11Y_DIR/address ]] && break; sleep 0.05; done
  export DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$A11Y_DIR/address")
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null
  rig_start /usr/bin/python3 "$ROOT/bench/a11y_listener.py" "$A11Y_DIR/heard"
  A11Y_LISTENER=$LAST_PID
  for _ in $(seq 200); do [[ -s $A11Y_DIR/heard ]] && break; sleep 0.05; done
}

rig_a11y_stop() {  # sets A11Y_HEARD, the events the listener heard (total, then by kind)
  rig_stop "$A11Y_LISTENER"
  A11Y_HEARD=$(cat "$A11Y_DIR/heard")
  local pids=() queue=("$A11Y_BUS") p
  while ((${#queue[@]})); do  # the bus's descendants, by parent pid
    p=${queue[0]} queue=("${queue[@]:1}")
    for c in $(pgrep -P "$p" || true); do pids+=("$c") queue+=("$c"); done
  done
  rig_stop "$A11Y_BUS"
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$A11Y_DIR"
  unset DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON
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
  # %.0f: mawk's %d stops at 2^31 - 1, 2.1 s of CPU.
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{t += $1} END {printf "%.0f\n", t}'
}
