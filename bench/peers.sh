#!/usr/bin/env bash
# bench/peers.sh [--duration SECONDS] [--runs N] [--only KEY,...]
# Pixelune side by side with its peers on the same 4 x 20 content at the same rate, each
# writing to a pseudo-terminal that counts the bytes on the wire:
#   - pixelune-headless serving the lcdproc client's screens (key served), against LCDd;
#   - the Pixelune window under Xvfb, shown, then minimised, and at 10 Hz with the
#     accessibility bus on, a marquee and a screen reader's listener (bench/a11y_listener.py);
#   - pixelune-headless (param.ini and a profile file beside its own copy);
#   - LCDd (CFontz driver) with the lcdproc client;
#   - lcd4linux (Crystalfontz 634 driver).
# All of them at 8 Hz (the lcdproc client has a fixed 125 ms cycle, so 8 Hz is the one rate
# every peer can share); then pixelune-headless and lcd4linux once more at 10 Hz, the rate the
# headless service is judged at.
# A second content set makes the first line a marquee, so that a line changes on every tick:
# pixelune-headless and lcd4linux at 10 Hz (keys headless10m, lcd4linux10m). Last, the
# HD44780 type: pixelune-headless at 10 Hz on the virtual module, counting the register
# writes the module takes (key hd44780; hd44780g with a smooth bar and a big clock drawn from
# its user-defined characters, slots included); both it and the serial wire (key headless10s) run on
# static lines and a clock, the set pixelune-headless and lcd4linux (Text widgets at the
# refresh's update) also run side by side at 8 and 10 Hz (keys headlesss, lcd4linuxs,
# headless10s, lcd4linux10s). Then LCDd itself as the display: pixelune-headless (type 5) and
# lcdproc's client each on an LCDd with the text driver, the client alone measured (keys
# headlesslcdd, lcdproclcdd). Last, the machine's vitals (CPU load and temperature, load
# average, uptime, the two rates), each program reading them itself: pixelune-headless and
# lcd4linux at 8 Hz (keys headlessv, lcd4linuxv); and pixelune-headless on them with a GPU
# sensor that takes 500 ms to read (a stand-in for NVIDIA's library, tests/standin/fake_nvml.cpp,
# built here as libnvidia-ml.so.1), the longest tick after the warm-up measured from the main
# thread's waits (key headlessvslow). And the Windows build, pixelune-headless.exe
# under wine, against the Linux one at 8 Hz (key headlesswine; build the windows preset first),
# wine's server and services counted with it, and their cost at rest, before the program starts,
# shown apart.
# Then the user's variables: two commands
# (every second and every 10 s) and, for Pixelune alone, an MQTT topic fed ten messages a
# second by a broker of the bench's own: pixelune-headless against lcd4linux running the same
# commands through its exec plugin, at 8 Hz (keys headlessu, lcd4linuxu). The longest tick
# of pixelune-headless, from its own count, with quick commands, with a 3 s command and with
# the broker stopped (tickbase, tickslow, tickbroker); and two pages taking turns with the
# LCDproc server busy (pages): each turn's dwell and the bytes per page change.
# --only runs just the peers named by their keys (shown, hidden, shown10, a11y10, headless, lcdproc,
# lcd4linux, headless10, lcdproc10, lcd4linux10, floor, floor10, headless10m, lcd4linux10m,
# headless10s, headlesss, lcd4linuxs, lcd4linux10s, hd44780, hd44780g, served, headlesslcdd, lcdproclcdd,
# headlessv, lcd4linuxv, headlessvslow, headlesswine, headlessu, lcd4linuxu,
# tickbase, tickslow, tickbroker, pages). The floor is pixelune-floor: one wake-up, one
# meminfo read and one 252-byte frame per refresh, the least the content and protocol take. CPU time is the scheduler's count summed over each peer's threads.
# Prints CPU ms per minute (median of the runs), wake-ups per second (context switches of all
# the peer's threads) and bytes per second, then the ratios against
# the goals: window <= 0.5x LCDd+lcdproc shown and <= 0.3x minimised; headless <= 0.5x
# lcd4linux, also on the vitals, <= 1.0x with the marquee and with the user's variables; on the wire at 10 Hz at most one frame a second plus
# the two-second refresh; on the HD44780 at most a tenth of the writes of a whole frame per
# tick; on LCDd, pixelune-headless <= 1.0x lcdproc's client; no tick longer than 2 ms while the
# slow sensor is read. Not part of the test suite: figures depend on the machine and its load, which is
# printed before and after.
set -euo pipefail
duration=20 runs=3 warmup=3 only=
while (($#)); do
  case $1 in
    --duration) duration=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --only) only=",$2,"; shift 2 ;;
    *) echo "usage: bench/peers.sh [--duration SECONDS] [--runs N] [--only KEY,...]" >&2; exit 2 ;;
  esac
done
source "$(dirname "$0")/../scripts/lib/run_rig.sh"
"$ROOT/scripts/install-deps.sh" bench  # LCDd, lcdproc and lcd4linux, their services off
trap rig_cleanup EXIT
WIRE=$ROOT/bench/wire.py
PYTHON=$(command -v /usr/bin/python3 || command -v python3)
rig_build
rig_xvfb
HEADLESS=$RIG_OUT/tools/pixelune-headless

# The four lines, each with scroll mode 0 (fixed); the marquee set scrolls the first one left
# (mode 2) behind a text longer than the display.
templates=('Mem %%mem_u/%%mem_t Mo' '%%date %%time' 'Swap %%memp_u/%%memp_t Mo' 'IP %%ipext')
marquee_first='Mem %%mem_u/%%mem_t Mo - Pixelune'
# Static lines and a clock: what the wire and HD44780 goals are judged on.
static_lines=('Pixelune' '%%date %%time' 'Ligne fixe' 'Afficheur 4 x 20')
# The module's user-defined characters at work: a smooth bar (mode 4) and a big clock over the
# last two lines (mode 5).
glyph_lines=('Pixelune' '0 100 37 Bar' '%%time' '')
glyph_modes=(0 4 5 0)
# The machine's vitals, read by each program itself: CPU load and temperature, load average,
# uptime and the two rates of the default route's interface.
vitals_lines=('CPU %%cpu_charge % %%cpu_temp C' 'Charge %%moy1' 'Up %%uptime'
  '%%debit_up %%debit_down')
# The user's variables: two commands (every second and every 10 s) and an MQTT topic fed ten
# messages a second; lcd4linux runs the same two commands through its exec plugin and has no
# MQTT, so its third line is fixed.
# Without quotes: lcd4linux's expressions quote with ' and have no escape for it.
uservars_cmd1='cut -c1-4 /proc/loadavg' uservars_cmd10='date +%H:%M'
uservars_lines=('Charge %%u_charge' 'Heure %%u_heure' 'MQTT %%u_flux' 'Pixelune')
lines=()
for i in 0 1 2 3; do lines+=(--line "$i" "${templates[$i]}" --mode "$i" 0); done
iface=$(ip -o -4 route show default 2>/dev/null | awk '{print $5; exit}')
iface=${iface:-lo}

start_wire() {  # link
  rig_start "$PYTHON" "$WIRE" "$1" "$RIG_DIR/count"
  WIRE_PID=$LAST_PID
  for _ in $(seq 600); do [[ -L $1 && -f $RIG_DIR/count ]] && break; sleep 0.05; done
}

switches() {  # pid: context switches of all its threads
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {n += $2} END {print n + 0}'
}

# Measures the given pids for $duration seconds after the warm-up; sets CPU_MS (per minute),
# WAKE (wake-ups per second) and BPS (bytes per second on the wire), and FIRST_CPU_MS and
# FIRST_WAKE for the first pid alone.
measure() {
  sleep "$warmup"
  local t0=0 t1=0 s0=0 s1=0 f0 f1 w0 w1 p b0 b1
  for p in "$@"; do kill -0 "$p" || { echo "a peer ended early" >&2; return 1; }; done
  f0=$(proc_cpu_ns "$1") w0=$(switches "$1")
  for p in "$@"; do t0=$((t0 + $(proc_cpu_ns "$p"))) s0=$((s0 + $(switches "$p"))); done
  b0=$(cat "$RIG_DIR/count")
  sleep "$duration"
  f1=$(proc_cpu_ns "$1") w1=$(switches "$1")
  for p in "$@"; do t1=$((t1 + $(proc_cpu_ns "$p"))) s1=$((s1 + $(switches "$p"))); done
  sleep 0.6  # the counter is written twice a second
  b1=$(cat "$RIG_DIR/count")
  CPU_MS=$(((t1 - t0) * 60 / 1000000 / duration))
  WAKE=$(((s1 - s0) / duration))
  BPS=$(((b1 - b0) / duration))
  FIRST_CPU_MS=$(((f1 - f0) * 60 / 1000000 / duration))
  FIRST_WAKE=$(((w1 - w0) / duration))
}

run_window() {  # hz [extra driver options]
  rig_folder $((1000 / $1))  # the scrolling interval is the refresh timer, in ms
  shift
  start_wire "$RIG_DIR/com1"
  rig_start "$RIG_DIR/pixelune-driven" "${lines[@]}" "$@" 2>"$RIG_DIR/err"
  local app=$LAST_PID
  measure "$app"
  rig_stop "$app"
  rig_stop "$WIRE_PID"
  rm -rf "$RIG_DIR"
}

# The window with the accessibility bus on and a listener that, like a screen reader, hears
# the events and asks their source for its name; with "marquee", the first line scrolls, so the
# preview's accessible text changes on every tick.
run_window_a11y() {  # hz [marquee]
  rig_a11y_bus
  local ok=0 extra=()
  [[ ${2:-} == marquee ]] && extra=(--line 0 "$marquee_first" --mode 0 2)
  run_window "$1" "${extra[@]}" || ok=1
  rig_a11y_stop
  echo "  accessibility events heard: $A11Y_HEARD" >&2
  return $ok
}

# pixelune-headless reads param.ini beside its executable (the folder holds one) and the four
# templates and modes from a profile: eight lines, template then mode, CR LF.
profile() {  # [marquee|static]: the profile file of the content set
  local t
  if [[ ${1:-} == static ]]; then
    for t in "${static_lines[@]}"; do printf '%s\r\n0\r\n' "$t"; done
    return
  fi
  if [[ ${1:-} == glyphs ]]; then
    for t in 0 1 2 3; do printf '%s\r\n%s\r\n' "${glyph_lines[$t]}" "${glyph_modes[$t]}"; done
    return
  fi
  if [[ ${1:-} == vitals ]]; then
    for t in "${vitals_lines[@]}"; do printf '%s\r\n0\r\n' "$t"; done
    return
  fi
  if [[ ${1:-} == uservars ]]; then
    for t in "${uservars_lines[@]}"; do printf '%s\r\n0\r\n' "$t"; done
    return
  fi
  if [[ ${1:-} == marquee ]]; then
    printf '%s\r\n2\r\n' "$marquee_first"
  else
    printf '%s\r\n0\r\n' "${templates[0]}"
  fi
  for t in "${templates[@]:1}"; do printf '%s\r\n0\r\n' "$t"; done
}

# The vitals and the GPU's temperature, read through a library that takes 500 ms a read. The
# main thread's waits are traced: a tick is the time from one wait's return to the next wait.
run_headless_slow() {  # hz
  rig_folder $((1000 / $1))
  cp "$HEADLESS" "$RIG_DIR/"
  local t
  for t in "${vitals_lines[@]:0:3}" 'GPU %%gpu_temp C %%debit_down'; do
    printf '%s\r\n0\r\n' "$t"
  done >"$RIG_DIR/lines.txt"
  mkdir "$RIG_DIR/nvml"
  c++ -std=c++20 -O2 -shared -fPIC -DFAKE_NVML_MODE=3 -I"$ROOT/platform/linux" \
    "$ROOT/tests/standin/fake_nvml.cpp" -o "$RIG_DIR/nvml/libnvidia-ml.so.1"
  start_wire "$RIG_DIR/com1"
  # Started under the tracer, which then stops the program at its waits alone (seccomp).
  LD_LIBRARY_PATH=$RIG_DIR/nvml rig_start strace -f --seccomp-bpf -q -e trace=ppoll -ttt -T \
    -o "$RIG_DIR/waits" "$RIG_DIR/pixelune-headless" --profile "$RIG_DIR/lines.txt" 2>"$RIG_DIR/err"
  local tracer=$LAST_PID app=
  for _ in $(seq 100); do app=$(pgrep -P "$tracer") && break; sleep 0.05; done
  sleep "$((warmup + duration))"
  [[ -n $app ]] && kill "$app"
  rig_stop "$tracer"
  # The main thread's lines: each wait's start, then its length in <> (on a "resumed" line
  # when another thread's line came between); a tick runs from one's end to the next start.
  # Between the warm-up and the last second: the end holds the goodbye page, then the exit.
  TICK_MS=$(awk -v main="$app" -v from="$warmup" -v to="$((warmup + duration - 1))" '
    $1 == main && /ppoll\(/ {start = $2}
    $1 == main && /<[0-9.]+>$/ {
      len = $NF; gsub(/[<>]/, "", len)
      if (first == "") first = start
      at = start - first
      if (end != "" && at > from && at < to && start - end > worst) worst = start - end
      end = start + len }
    END {printf "%.2f", worst * 1000}' "$RIG_DIR/waits")
  CPU_MS=0 WAKE=0 BPS=0  # under the tracer they would not be the program's own
  rig_stop "$WIRE_PID"
  rm -rf "$RIG_DIR"
}

run_headless() {  # hz [marquee|static|vitals|uservars]
  rig_folder $((1000 / $1))
  cp "$HEADLESS" "$RIG_DIR/"
  profile "${2:-}" >"$RIG_DIR/lines.txt"
  [[ ${2:-} == uservars ]] && start_uservars
  start_wire "$RIG_DIR/com1"
  rig_start "$RIG_DIR/pixelune-headless" --profile "$RIG_DIR/lines.txt" 2>"$RIG_DIR/err"
  local app=$LAST_PID
  measure "$app"
  rig_stop "$app"
  rig_stop "$WIRE_PID"
  [[ ${2:-} == uservars ]] && stop_uservars
  rm -rf "$RIG_DIR"
}

# pixelune-headless.exe (the Windows build) under wine on the same content, COM1 mapped to the
# counting wire's pseudo-terminal; wine's own server works for the program and is counted with
# it, and so are the services wine starts with a prefix's first program and keeps while its
# server runs (services.exe, winedevice.exe, plugplay.exe...): a program under wine does not run
# without them. One prefix for the whole bench, made on first use and its server ended at the end.
# The server also wakes every 16 ms by itself, to refresh the clock page every wine process
# reads, whether a program runs or not: that part is measured before the program starts
# (REST_CPU_MS, REST_WAKE), the services' too (REST_SVC_CPU_MS, REST_SVC_WAKE), and shown
# apart, since no program can change them, and so is the program's own process.
WINDOWS_HEADLESS=${WINDOWS_HEADLESS:-$ROOT/build/windows/tools/pixelune-headless.exe}
WINE_RUN=$ROOT/scripts/wine-run.sh
BENCH_WINE=
wine_server_pid() {  # prefix: the wineserver serving it, whose working folder is named after it
  local dir p
  dir=server-$(printf '%x' "$(stat -c %d "$1")")-$(printf '%x' "$(stat -c %i "$1")")
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/cwd" 2>/dev/null) == */"$dir" ]] && { echo "${p#/proc/}"; return 0; }
  done
  return 1
}
wine_services() {  # prefix: wine's services for it, each working in its Windows folder
  local dir p
  dir=$(realpath -m "$1")/drive_c/windows
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/cwd" 2>/dev/null) == "$dir" ]] && echo "${p#/proc/}"
  done
  return 0
}
thread_counts() {  # pid...: each of their threads' id, CPU ns and context switches
  local p t
  for p in "$@"; do
    for t in /proc/"$p"/task/*; do
      echo "${t##*/} $(cut -d' ' -f1 "$t/schedstat" 2>/dev/null || echo 0)" \
        "$(awk '/ctxt_switches/ {n += $2} END {print n + 0}' "$t/status" 2>/dev/null)"
    done
  done
}
# Two thread_counts files: CPU ms a minute and wake-ups a second between them over $duration.
# Only the threads still there at the second count: the services' pools end idle threads, and
# one that ended takes its whole count with it, which would come out negative.
thread_rates() {
  awk -v d="$duration" 'NR == FNR {c[$1] = $2; w[$1] = $3; next}
    {tc += $2 - c[$1]; tw += $3 - w[$1]} END {printf "%d %d\n", tc * 60 / 1e6 / d, tw / d}' "$1" "$2"
}
run_headless_wine() {  # hz [marquee|static|vitals]
  if [[ ! -f $WINDOWS_HEADLESS ]]; then
    echo "$WINDOWS_HEADLESS absent: cmake --preset windows && cmake --build --preset windows" >&2
    return 1
  fi
  if [[ -z $BENCH_WINE ]]; then
    BENCH_WINE=$(mktemp -d /tmp/pixelune-wine-XXXXXX)
    "$WINE_RUN" --start "$BENCH_WINE"
  fi
  rig_folder $((1000 / $1))
  cp "$WINDOWS_HEADLESS" "$RIG_DIR/"
  profile "${2:-}" >"$RIG_DIR/lines.txt"
  # Not com1 beside the settings: on Windows COM1 is the system's own port.
  start_wire "$RIG_DIR/wire"
  local pty
  pty=$(readlink "$RIG_DIR/wire")
  "$WINE_RUN" "$BENCH_WINE" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$pty" /f >/dev/null
  # Wine makes its COM links from that key when its server starts, which it already has.
  ln -sfn "$pty" "$BENCH_WINE/dosdevices/com1"
  local server services t0 s0 svc_cpu svc_wake
  server=$(wine_server_pid "$BENCH_WINE") || { echo "no wineserver for $BENCH_WINE" >&2; return 1; }
  sleep 1  # the registry's writer gone
  mapfile -t services < <(wine_services "$BENCH_WINE")
  t0=$(proc_cpu_ns "$server") s0=$(switches "$server")
  thread_counts "${services[@]}" >"$RIG_DIR/rest0"
  sleep "$duration"
  REST_CPU_MS=$((($(proc_cpu_ns "$server") - t0) * 60 / 1000000 / duration))
  REST_WAKE=$((($(switches "$server") - s0) / duration))
  thread_counts "${services[@]}" >"$RIG_DIR/rest1"
  read -r REST_SVC_CPU_MS REST_SVC_WAKE < <(thread_rates "$RIG_DIR/rest0" "$RIG_DIR/rest1")
  rig_start "$WINE_RUN" "$BENCH_WINE" "$RIG_DIR/pixelune-headless.exe" --profile "$RIG_DIR/lines.txt" 2>"$RIG_DIR/err"
  local app=$LAST_PID
  # The services over the same window as measure's, beside it.
  (
    sleep "$warmup"
    thread_counts "${services[@]}" >"$RIG_DIR/svc0"
    sleep "$duration"
    thread_counts "${services[@]}" >"$RIG_DIR/svc1"
  ) &
  local sampler=$!
  measure "$app" "$server"
  wait "$sampler"
  read -r svc_cpu svc_wake < <(thread_rates "$RIG_DIR/svc0" "$RIG_DIR/svc1")
  CPU_MS=$((CPU_MS + svc_cpu)) WAKE=$((WAKE + svc_wake))
  rig_stop "$app"
  rig_stop "$WIRE_PID"
  rm -rf "$RIG_DIR"
}
# A mosquitto broker on a free loopback port, fed a message every 100 ms by one
# mosquitto_pub, and the variables file that reads it and runs the two commands.
start_uservars() {
  local port=$((20000 + RANDOM % 20000))
  {
    printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port"
    [[ $(id -u) != 0 ]] || echo 'user root'  # else it would become "mosquitto"
  } >"$RIG_DIR/mosquitto.conf"
  rig_start /usr/sbin/mosquitto -c "$RIG_DIR/mosquitto.conf" 2>"$RIG_DIR/broker.err"
  BROKER_PID=$LAST_PID
  wait_port "$port"
  mkfifo "$RIG_DIR/feed"
  # Each end opens the FIFO in its own process: opened here, the first would wait for the other.
  rig_start bash -c 'exec mosquitto_pub -h 127.0.0.1 -p "$1" -t bench/flux -l <"$2"' _ "$port" \
    "$RIG_DIR/feed"
  PUB_PID=$LAST_PID
  rig_start bash -c 'exec >"$1"; i=0; while sleep 0.1; do echo $((i += 1)); done' _ "$RIG_DIR/feed"
  FEED_PID=$LAST_PID
  printf '%s\r\n' "[charge]" "type=commande" "commande=$uservars_cmd1" "intervalle=1" "" \
    "[heure]" "type=commande" "commande=$uservars_cmd10" "intervalle=10" "" \
    "[flux]" "type=mqtt" "hote=127.0.0.1" "port=$port" "sujet=bench/flux" >"$RIG_DIR/variables.ini"
  chmod 600 "$RIG_DIR/variables.ini"
}
stop_uservars() {
  rig_stop "$FEED_PID"
  rig_stop "$PUB_PID"
  rig_stop "$BROKER_PID"
}

# lcdproc's client configuration: its memory and clock screens, on LCDd at port.
lcdproc_conf() {  # port
  cat <<CONF
[lcdproc]
Server=127.0.0.1
Port=$1
ReportLevel=1
ReportToSyslog=false
Foreground=true

[Memory]
Active=True
OnTime=1
OffTime=1

[TimeDate]
Active=True
OnTime=1
OffTime=1
TimeFormat="%H:%M:%S"
DateFormat="%d/%m/%Y"
CONF
}

wait_port() {  # port: until something listens on it on the loopback, 5 s at most
  for _ in $(seq 100); do (echo >"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return; sleep 0.05; done
}

run_lcdproc() {  # hz (the server's frame rate; the client's cycle is fixed at 8 Hz)
  RIG_DIR=$(mktemp -d /tmp/pixelune-peer-XXXXXX)
  local port=$((20000 + RANDOM % 20000))
  start_wire "$RIG_DIR/lcd"
  cat >"$RIG_DIR/LCDd.conf" <<CONF
[server]
DriverPath=/usr/lib/x86_64-linux-gnu/lcdproc/
Driver=CFontz
Bind=127.0.0.1
Port=$port
User=$(id -un)
ReportLevel=1
ReportToSyslog=no
Foreground=yes
ServerScreen=no
Backlight=open
Heartbeat=off
WaitTime=5
FrameInterval=$((1000000 / $1))

[CFontz]
Device=$RIG_DIR/lcd
Size=20x4
Contrast=560
Brightness=1000
OffBrightness=0
Speed=9600
NewFirmware=no
Reboot=no
CONF
  lcdproc_conf "$port" >"$RIG_DIR/lcdproc.conf"
  rig_start LCDd -f -c "$RIG_DIR/LCDd.conf" 2>"$RIG_DIR/LCDd.err"
  local server=$LAST_PID
  wait_port "$port"
  rig_start lcdproc -f -s 127.0.0.1 -p "$port" -c "$RIG_DIR/lcdproc.conf" M T 2>"$RIG_DIR/lcdproc.err"
  local client=$LAST_PID
  measure "$server" "$client"
  rig_stop "$client"
  rig_stop "$server"
  rig_stop "$WIRE_PID"
  rm -rf "$RIG_DIR"
}

# pixelune-headless as the LCDproc server of the same lcdproc client (M T), its own lines one
# screen among the client's: against LCDd serving that client (key lcdproc), both sides
# counted with the client.
run_served() {  # hz
  rig_folder $((1000 / $1))
  local port=$((20000 + RANDOM % 20000))
  printf '%s\r\n' "lcdproc_serveur=1" "lcdproc_port=$port" >>"$RIG_DIR/param.ini"
  cp "$HEADLESS" "$RIG_DIR/"
  profile >"$RIG_DIR/lines.txt"
  start_wire "$RIG_DIR/com1"
  rig_start "$RIG_DIR/pixelune-headless" --profile "$RIG_DIR/lines.txt" 2>"$RIG_DIR/err"
  local app=$LAST_PID
  wait_port "$port"
  printf '[lcdproc]\nServer=127.0.0.1\nPort=%s\nReportToSyslog=false\nForeground=true\n' \
    "$port" >"$RIG_DIR/lcdproc.conf"
  printf '[Memory]\nActive=True\n[TimeDate]\nActive=True\nTimeFormat="%%H:%%M:%%S"\n' \
    >>"$RIG_DIR/lcdproc.conf"
  rig_start lcdproc -f -s 127.0.0.1 -p "$port" -c "$RIG_DIR/lcdproc.conf" M T 2>"$RIG_DIR/lcdproc.err"
  local client=$LAST_PID
  measure "$app" "$client"
  rig_stop "$client"
  rig_stop "$app"
  rig_stop "$WIRE_PID"
  rm -rf "$RIG_DIR"
}

# LCDd with its text driver (frames to /dev/null) as the display of one client: Pixelune's
# LCDd type or lcdproc's own client, on the same four lines, the client alone measured. No
# wire: BPS stays 0.
lcdd_server() {  # hz: sets LCDD_PID and LCDD_PORT
  LCDD_PORT=$((20000 + RANDOM % 20000))
  local drivers
  drivers=$(dirname "$(dpkg -L lcdproc | grep '/text\.so$' | head -1)")
  cat >"$RIG_DIR/LCDd.conf" <<CONF
[server]
DriverPath=$drivers/
Driver=text
Bind=127.0.0.1
Port=$LCDD_PORT
ReportLevel=1
ReportToSyslog=no
Foreground=yes
ServerScreen=no
Heartbeat=off
FrameInterval=$((1000000 / $1))
Hello=""
GoodBye=""

[text]
Size=20x4
CONF
  rig_start LCDd -f -c "$RIG_DIR/LCDd.conf" >/dev/null 2>"$RIG_DIR/LCDd.err"
  LCDD_PID=$LAST_PID
  wait_port "$LCDD_PORT"
  echo 0 >"$RIG_DIR/count"
}

run_headless_lcdd() {  # hz
  rig_folder $((1000 / $1))
  lcdd_server "$1"
  sed -i 's/^TypeLCD=1/TypeLCD=5/' "$RIG_DIR/param.ini"
  printf 'lcdd_hote=127.0.0.1\r\nlcdd_port=%s\r\n' "$LCDD_PORT" >>"$RIG_DIR/param.ini"
  cp "$HEADLESS" "$RIG_DIR/"
  profile >"$RIG_DIR/lines.txt"
  rig_start "$RIG_DIR/pixelune-headless" --profile "$RIG_DIR/lines.txt" 2>"$RIG_DIR/err"
  local app=$LAST_PID
  measure "$app"
  rig_stop "$app"
  rig_stop "$LCDD_PID"
  rm -rf "$RIG_DIR"
}

run_lcdproc_lcdd() {  # hz (the server's frame rate; the client's cycle is fixed at 8 Hz)
  RIG_DIR=$(mktemp -d /tmp/pixelune-peer-XXXXXX)
  lcdd_server "$1"
  lcdproc_conf "$LCDD_PORT" >"$RIG_DIR/lcdproc.conf"
  rig_start lcdproc -f -s 127.0.0.1 -p "$LCDD_PORT" -c "$RIG_DIR/lcdproc.conf" M T \
    2>"$RIG_DIR/lcdproc.err"
  local client=$LAST_PID
  measure "$client"
  rig_stop "$client"
  rig_stop "$LCDD_PID"
  rm -rf "$RIG_DIR"
}

# The HD44780 on the virtual module, reached through parport-378 beside the program. BPS is
# set to the register writes (instructions and characters) the module took per second.
run_hd44780() {  # hz [glyphs]
  rig_folder $((1000 / $1))
  sed -i 's/^TypeLCD=1/TypeLCD=3/; s/^COM=1/COM=888/' "$RIG_DIR/param.ini"
  cp "$HEADLESS" "$RIG_DIR/"
  if [[ ${2:-} == glyphs ]]; then
    printf 'jeu_caracteres=1\r\nbarres_lisses=1\r\n' >>"$RIG_DIR/param.ini"
    profile glyphs >"$RIG_DIR/lines.txt"
  else
    profile static >"$RIG_DIR/lines.txt"
  fi
  echo 0 >"$RIG_DIR/count"
  rig_start "$VLCD" --type hd44780 --cols 20 --lines 4 --link "$RIG_DIR/parport-378" \
    >/dev/null 2>"$RIG_DIR/vlcd.err"
  local vlcd=$LAST_PID
  for _ in $(seq 600); do [[ -L $RIG_DIR/parport-378 ]] && break; sleep 0.05; done
  local t0
  t0=$(date +%s%N)
  rig_start "$RIG_DIR/pixelune-headless" --profile "$RIG_DIR/lines.txt" 2>"$RIG_DIR/err"
  local app=$LAST_PID
  measure "$app"
  rig_stop "$vlcd"
  local elapsed=$(($(date +%s%N) - t0)) writes
  rig_stop "$app"
  writes=$(awk '/instructions/ {print $3 + $5}' "$RIG_DIR/vlcd.err")
  BPS=$((${writes:-0} * 1000000000 / elapsed))
  rm -rf "$RIG_DIR"
}

# The static lines and the clock as lcd4linux's Text widgets, each at the refresh's update.
lcd4linux_static_widgets() {  # update
  local i
  for i in 0 1 2 3; do
    local expression="'${static_lines[$i]}'"
    [[ $i == 1 ]] && expression="strftime('%d/%m/%Y %H:%M:%S', time())"
    cat <<CONF
Widget Row$((i + 1)) {
    class 'Text'
    expression $expression
    width 20
    align 'L'
    update $1
}
CONF
  done
}

run_lcd4linux() {  # hz [marquee|static|vitals|uservars]
  local update=$((1000 / $1))
  local align=L speed=""
  if [[ ${2:-} == marquee ]]; then
    align=M speed="speed $update"
  fi
  RIG_DIR=$(mktemp -d /tmp/pixelune-peer-XXXXXX)
  start_wire "$RIG_DIR/lcd"
  if [[ ${2:-} == static ]]; then
    lcd4linux_static_conf "$update" >"$RIG_DIR/lcd4linux.conf"
  elif [[ ${2:-} == vitals ]]; then
    lcd4linux_vitals_conf "$update" >"$RIG_DIR/lcd4linux.conf"
  elif [[ ${2:-} == uservars ]]; then
    lcd4linux_uservars_conf "$update" >"$RIG_DIR/lcd4linux.conf"
  else
  cat >"$RIG_DIR/lcd4linux.conf" <<CONF
Display CF {
    Driver 'Crystalfontz'
    Model '634'
    Port '$RIG_DIR/lcd'
    Speed 19200
    Contrast 95
    Backlight 100
}
Widget Mem {
    class 'Text'
    prefix 'Mem '
    expression (meminfo('MemTotal') - meminfo('MemAvailable')) / 1024
    postfix ' Mo$([[ $align == M ]] && echo ' - Pixelune')'
    precision 0
    width 20
    align '$align'
    $speed
    update $update
}
Widget Time {
    class 'Text'
    expression strftime('%d/%m/%Y %H:%M:%S', time())
    width 20
    align 'L'
    update $update
}
Widget Swap {
    class 'Text'
    prefix 'Swap '
    expression (meminfo('SwapTotal') - meminfo('SwapFree')) / 1024
    postfix ' Mo'
    precision 0
    width 20
    align 'L'
    update $update
}
Widget IP {
    class 'Text'
    prefix 'IP '
    expression netinfo::ipaddr('$iface')
    width 20
    align 'L'
    update $update
}
Layout L {
    Row1 {
        Col1 'Mem'
    }
    Row2 {
        Col1 'Time'
    }
    Row3 {
        Col1 'Swap'
    }
    Row4 {
        Col1 'IP'
    }
}
Display 'CF'
Layout 'L'
CONF
  fi
  chmod 600 "$RIG_DIR/lcd4linux.conf"  # lcd4linux refuses a config others can read
  rig_start lcd4linux -F -q -f "$RIG_DIR/lcd4linux.conf" >"$RIG_DIR/lcd4linux.out" 2>&1
  local app=$LAST_PID
  measure "$app"
  rig_stop "$app"
  rig_stop "$WIRE_PID"
  rm -rf "$RIG_DIR"
}

lcd4linux_static_conf() {  # update
  cat <<CONF
Display CF {
    Driver 'Crystalfontz'
    Model '634'
    Port '$RIG_DIR/lcd'
    Speed 19200
    Contrast 95
    Backlight 100
}
CONF
  lcd4linux_static_widgets "$1"
  cat <<CONF
Layout L {
    Row1 {
        Col1 'Row1'
    }
    Row2 {
        Col1 'Row2'
    }
    Row3 {
        Col1 'Row3'
    }
    Row4 {
        Col1 'Row4'
    }
}
Display 'CF'
Layout 'L'
CONF
}

# The vitals through lcd4linux's own plugins: proc_stat, loadavg, uptime and netdev, the CPU
# temperature from the first thermal zone (0 on a machine without one, as Pixelune shows).
lcd4linux_vitals_conf() {  # update
  local zone=/sys/class/thermal/thermal_zone0/temp
  cat <<CONF
Display CF {
    Driver 'Crystalfontz'
    Model '634'
    Port '$RIG_DIR/lcd'
    Speed 19200
    Contrast 95
    Backlight 100
}
Widget Cpu {
    class 'Text'
    expression 'CPU ' . proc_stat::cpu('busy', 1000) . ' % ' . file::readline('$zone', 1) / 1000 . ' C'
    width 20
    align 'L'
    update $1
}
Widget Load {
    class 'Text'
    prefix 'Charge '
    expression loadavg(1)
    precision 2
    width 20
    align 'L'
    update $1
}
Widget Up {
    class 'Text'
    prefix 'Up '
    expression uptime('%d j %H:%M')
    width 20
    align 'L'
    update $1
}
Widget Rates {
    class 'Text'
    expression netdev::fast('$iface', 'Tx_bytes', 1000) / 1024 . ' ' . netdev::fast('$iface', 'Rx_bytes', 1000) / 1024
    width 20
    align 'L'
    update $1
}
Layout L {
    Row1 {
        Col1 'Cpu'
    }
    Row2 {
        Col1 'Load'
    }
    Row3 {
        Col1 'Up'
    }
    Row4 {
        Col1 'Rates'
    }
}
Display 'CF'
Layout 'L'
CONF
}

# The two commands through lcd4linux's exec plugin, each at its own interval in ms.
lcd4linux_uservars_conf() {  # update
  cat <<CONF
Display CF {
    Driver 'Crystalfontz'
    Model '634'
    Port '$RIG_DIR/lcd'
    Speed 19200
    Contrast 95
    Backlight 100
}
Widget Charge {
    class 'Text'
    prefix 'Charge '
    expression exec('$uservars_cmd1', 1000)
    width 20
    align 'L'
    update $1
}
Widget Heure {
    class 'Text'
    prefix 'Heure '
    expression exec('$uservars_cmd10', 10000)
    width 20
    align 'L'
    update $1
}
Widget Flux {
    class 'Text'
    expression 'MQTT'
    width 20
    align 'L'
    update $1
}
Widget Name {
    class 'Text'
    expression 'Pixelune'
    width 20
    align 'L'
    update $1
}
Layout L {
    Row1 {
        Col1 'Charge'
    }
    Row2 {
        Col1 'Heure'
    }
    Row3 {
        Col1 'Flux'
    }
    Row4 {
        Col1 'Name'
    }
}
Display 'CF'
Layout 'L'
CONF
}

# The floor: one wake-up, one meminfo read and one 252-byte frame per refresh, nothing else.
run_floor() {  # hz
  RIG_DIR=$(mktemp -d /tmp/pixelune-peer-XXXXXX)
  start_wire "$RIG_DIR/lcd"
  rig_start "$RIG_OUT/bench/pixelune-floor" "$RIG_DIR/lcd" "$1"
  local app=$LAST_PID
  measure "$app"
  rig_stop "$app"
  rig_stop "$WIRE_PID"
  rm -rf "$RIG_DIR"
}

# --- The longest tick with a slow command or a stopped broker ---------------------------

free_port() {  # a port free on the loopback now
  "$PYTHON" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The two commands both sides run: one every second, one every 10 s.
fast_command='cut -d " " -f1 /proc/loadavg'
slow_command='date +%H:%M'
tick_lines=('Charge %%u_charge' 'Heure %%u_heure' 'MQTT %%u_mqtt' '%%date %%time')

# A mosquitto broker of the bench's own on a free loopback port, and a publisher sending it
# ten messages a second, each a new value or, with "same", always the same one; sets
# BROKER_PID, BROKER_PORT, PUBLISHER_PIDS.
start_broker() {  # [same]
  BROKER_PORT=$(free_port)
  printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nlog_dest none\n' \
    "$BROKER_PORT" >"$RIG_DIR/mosquitto.conf"
  rig_start mosquitto -c "$RIG_DIR/mosquitto.conf" 2>"$RIG_DIR/mosquitto.err"
  BROKER_PID=$LAST_PID
  wait_port "$BROKER_PORT"
  mkfifo "$RIG_DIR/messages"
  # Started here rather than through rig_start: a job started in the background inside a
  # function reads /dev/null, not the FIFO. Opened for reading and writing, the FIFO never
  # blocks the open nor ends before the feeder writes.
  mosquitto_pub -h 127.0.0.1 -p "$BROKER_PORT" -t pixelune/bench -l \
    <>"$RIG_DIR/messages" 2>"$RIG_DIR/publisher.err" &
  RIG_PIDS+=("$!")
  PUBLISHER_PIDS=("$!")
  rig_start publish_lines "${1:-}" >"$RIG_DIR/messages"
  PUBLISHER_PIDS+=("$LAST_PID")
}

publish_lines() {  # [same]: one line every 100 ms
  local n=0
  while :; do
    if [[ $1 == same ]]; then echo 42; else echo "$((n++ % 1000))"; fi
    sleep 0.1
  done
}

stop_broker() {
  local p
  kill -CONT "$BROKER_PID" 2>/dev/null || true  # a stopped broker takes no SIGTERM
  for p in "${PUBLISHER_PIDS[@]}"; do rig_stop "$p"; done
  rig_stop "$BROKER_PID"
}

# variables.ini beside pixelune-headless: the two commands, the MQTT topic and, with a
# third argument, a command that takes 3 s.
uservars_file() {  # fast slow-or-empty mqtt-port-or-empty [slow-command]
  printf '[charge]\r\ntype=commande\r\ncommande=%s\r\nintervalle=1\r\n\r\n' "$1"
  [[ -z $2 ]] || printf '[heure]\r\ntype=commande\r\ncommande=%s\r\nintervalle=10\r\n\r\n' "$2"
  [[ -z $3 ]] ||
    printf '[mqtt]\r\ntype=mqtt\r\nhote=127.0.0.1\r\nport=%s\r\nsujet=pixelune/bench\r\n\r\n' "$3"
  [[ -z ${4:-} ]] ||
    printf '[lent]\r\ntype=commande\r\ncommande=%s\r\nintervalle=1\r\ndelai=5\r\n' "$4"
}

# The longest tick, from pixelune-headless's own count (PIXELUNE_TICK_STATS): with a command
# that takes 3 s (slow), with the broker stopped by SIGSTOP after the warm-up (broker), or
# with both commands quick and the broker answering (base), which shows what the machine's
# load alone does to a tick. Appends per run the longest tick in µs (wall and its thread's
# CPU), the ticks over 2 ms out of all, and the longest pass between two waits.
declare -A TICK_US TICK_CPU_US LONG_TICKS PASS_US
run_tick() {  # hz slow|broker|base key
  rig_folder $((1000 / $1))
  cp "$HEADLESS" "$RIG_DIR/"
  local t
  for t in "${tick_lines[@]}"; do printf '%s\r\n0\r\n' "$t"; done >"$RIG_DIR/lines.txt"
  [[ $2 == slow ]] && sed -i 's/%%u_heure/%%u_lent/' "$RIG_DIR/lines.txt"
  start_broker
  if [[ $2 == slow ]]; then
    uservars_file "$fast_command" "" "$BROKER_PORT" 'sleep 3; echo 3' >"$RIG_DIR/variables.ini"
  else
    uservars_file "$fast_command" "$slow_command" "$BROKER_PORT" >"$RIG_DIR/variables.ini"
  fi
  start_wire "$RIG_DIR/com1"
  PIXELUNE_TICK_STATS=1 rig_start "$RIG_DIR/pixelune-headless" --profile "$RIG_DIR/lines.txt" \
    2>"$RIG_DIR/err"
  local app=$LAST_PID ok=0
  if [[ $2 == broker ]]; then
    sleep "$warmup"
    kill -STOP "$BROKER_PID"
  fi
  measure "$app" || ok=1
  rig_stop "$app"
  stop_broker
  rig_stop "$WIRE_PID"
  local stats
  stats=$(grep -a 'chissements :' "$RIG_DIR/err" | tail -1)
  rm -rf "$RIG_DIR"
  [[ -n $stats ]] || { echo "$3: no tick statistics" >&2; return 1; }
  TICK_US[$3]+="$(sed 's/.*le plus long : \([0-9]*\).*/\1/' <<<"$stats") "
  TICK_CPU_US[$3]+="$(sed 's/.*processeur : \([0-9]*\).*/\1/' <<<"$stats") "
  LONG_TICKS[$3]+="$(sed 's/.*plus de 2 ms : \([0-9]*\).*/\1/' <<<"$stats")/$(
    sed 's/.*chissements : \([0-9]*\).*/\1/' <<<"$stats") "
  PASS_US[$3]+="$(sed 's/.*hors attente : \([0-9]*\).*/\1/' <<<"$stats") "
  return $ok
}

# --- Pages: turns on the virtual LCD with the LCDproc server busy ------------------------

# Two pages of fixed text, each shown for dwell seconds, on pixelune-headless with its
# LCDproc server on and a client flooding it (bench/lcdproc_flood.py, its screen hidden); the
# virtual LCD prints each state with its time and the bytes that made it. Appends each full
# turn's dwell in ms to DWELL_MS and, per turn, the bytes on the wire to TURN_BYTES.
pages_dwell=5 pages_turns=10
DWELL_MS=() TURN_BYTES=() FLOOD_RATE=()
run_pages() {  # hz
  rig_folder $((1000 / $1))
  local port
  port=$(free_port)
  printf '%s\r\n' "lcdproc_serveur=1" "lcdproc_port=$port" >>"$RIG_DIR/param.ini"
  cp "$HEADLESS" "$RIG_DIR/"
  local p
  for p in A B; do
    printf '[page]\r\nnom=%s\r\nligne1=Page %s\r\nmode1=0\r\nligne2=Tour de page\r\nmode2=0\r\n' \
      "$p" "$p"
    printf 'ligne3=Texte fixe\r\nmode3=0\r\nligne4=Afficheur 4 x 20\r\nmode4=0\r\nduree=%s\r\n\r\n' \
      "$pages_dwell"
  done >"$RIG_DIR/pages.ini"
  rig_start "$VLCD" --type zarvik --cols 20 --lines 4 --link "$RIG_DIR/com1" --timestamps \
    >"$RIG_DIR/frames" 2>"$RIG_DIR/vlcd.err"
  local vlcd=$LAST_PID
  for _ in $(seq 600); do [[ -L $RIG_DIR/com1 ]] && break; sleep 0.05; done
  rig_start "$RIG_DIR/pixelune-headless" 2>"$RIG_DIR/err"
  local app=$LAST_PID
  wait_port "$port"
  rig_start "$PYTHON" "$ROOT/bench/lcdproc_flood.py" "$port" "$RIG_DIR/flood"
  local flood=$LAST_PID t0 c0
  t0=$(date +%s%N) c0=$(proc_cpu_ns "$app")
  # Until the turns measured are over (the first appearance is no whole turn), bounded.
  local limit=$(((pages_turns + 2) * pages_dwell + 30))
  for _ in $(seq $((limit * 4))); do
    (($(page_changes <"$RIG_DIR/frames" | wc -l) >= pages_turns + 2)) && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.25
  done
  rig_stop "$flood"
  local elapsed=$(($(date +%s%N) - t0)) c1
  c1=$(proc_cpu_ns "$app")
  rig_stop "$app"
  rig_stop "$vlcd"
  local changes ok=0
  mapfile -t changes < <(page_changes <"$RIG_DIR/frames")
  if ((${#changes[@]} < pages_turns + 2)); then
    echo "pages: ${#changes[@]} page changes seen, $((pages_turns + 2)) needed" >&2
    ok=1
  else
    local i a b
    for ((i = 1; i <= pages_turns; i++)); do
      read -r a _ <<<"${changes[$i]}"
      read -r b _ <<<"${changes[$((i + 1))]}"
      DWELL_MS+=($(((b - a) / 1000)))
    done
    # The bytes from the first measured change to the end of the last turn, per turn.
    read -r _ a <<<"${changes[1]}"
    read -r _ b <<<"${changes[$((pages_turns + 1))]}"
    TURN_BYTES+=($(((b - a) / pages_turns)))
    FLOOD_RATE+=($(($(cat "$RIG_DIR/flood" 2>/dev/null || echo 0) * 1000000000 / elapsed)))
  fi
  rm -rf "$RIG_DIR"
  CPU_MS=$(((c1 - c0) * 60 / (elapsed / 1000))) WAKE=0 BPS=0
  return $ok
}

# From the virtual LCD's stamped states on stdin: one line per page change, the time of the
# state that shows it in µs and the bytes fed before that state since the start.
page_changes() {
  awk '/^@ / {split($2, t, "."); at = t[1] * 1000000 + t[2]; bytes += $3; next}
       /^Page [AB]/ && $0 != shown {shown = $0; printf "%.0f %d\n", at, bytes}'
}

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

declare -A cpu wake bps runs_cpu runs_wake runs_bps label call
runs_tick=
runs_rest_cpu= runs_rest_wake= runs_svc_cpu= runs_svc_wake=
keys=()
peer() {  # key label function [options]: registers a peer
  [[ -z $only || $only == *",$1,"* ]] || return 0
  keys+=("$1") label[$1]=$2 call[$1]="${*:3}"
}

echo "each figure: median of $runs runs of ${duration} s, after ${warmup} s to settle; 4 x 20"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) CPUs)"
peer shown "8 Hz  Pixelune window, shown" run_window 8
peer hidden "8 Hz  Pixelune window, minimised" run_window 8 --minimised
peer shown10 "10 Hz Pixelune window, shown" run_window 10
peer a11y10 "10 Hz Pixelune window, marquee, a11y bus on" run_window_a11y 10 marquee
peer headless "8 Hz  pixelune-headless" run_headless 8
peer lcdproc "8 Hz  LCDd + lcdproc (CFontz)" run_lcdproc 8
peer lcd4linux "8 Hz  lcd4linux (Crystalfontz)" run_lcd4linux 8
peer headlesswine "8 Hz  pixelune-headless.exe under wine" run_headless_wine 8
peer headless10 "10 Hz pixelune-headless" run_headless 10
peer lcdproc10 "10 Hz LCDd + lcdproc (CFontz)" run_lcdproc 10
peer lcd4linux10 "10 Hz lcd4linux (Crystalfontz)" run_lcd4linux 10
peer floor "8 Hz  floor (wake, meminfo, frame)" run_floor 8
peer floor10 "10 Hz floor (wake, meminfo, frame)" run_floor 10
peer headless10m "10 Hz pixelune-headless, marquee" run_headless 10 marquee
peer lcd4linux10m "10 Hz lcd4linux, marquee" run_lcd4linux 10 marquee
peer headless10s "10 Hz headless, static + clock" run_headless 10 static
peer headlesss "8 Hz  headless, static + clock" run_headless 8 static
peer lcd4linuxs "8 Hz  lcd4linux, static + clock" run_lcd4linux 8 static
peer lcd4linux10s "10 Hz lcd4linux, static + clock" run_lcd4linux 10 static
peer headlessv "8 Hz  headless, vitals" run_headless 8 vitals
peer headlessvslow "8 Hz  headless, vitals + 500 ms sensor" run_headless_slow 8
peer lcd4linuxv "8 Hz  lcd4linux, vitals" run_lcd4linux 8 vitals
peer headlessu "8 Hz  pixelune-headless, user variables" run_headless 8 uservars
peer lcd4linuxu "8 Hz  lcd4linux, exec plugin" run_lcd4linux 8 uservars
# The longest tick with a slow command or a stopped broker, and the pages' turns.
peer tickbase "8 Hz  headless, quick commands + MQTT" run_tick 8 base tickbase
peer tickslow "8 Hz  headless, a 3 s command" run_tick 8 slow tickslow
peer tickbroker "8 Hz  headless, broker stopped" run_tick 8 broker tickbroker
peer pages "8 Hz  headless, pages, LCDproc busy" run_pages 8
peer hd44780 "10 Hz headless HD44780, static + clock" run_hd44780 10
peer hd44780g "10 Hz headless HD44780, smooth bar + big clock" run_hd44780 10 glyphs
peer served "8 Hz  headless serving lcdproc" run_served 8
peer headlesslcdd "8 Hz  pixelune-headless on LCDd (text)" run_headless_lcdd 8
peer lcdproclcdd "8 Hz  lcdproc client on LCDd (text)" run_lcdproc_lcdd 8
# Round by round, every peer once per round: a change in the machine's load during the
# bench then weighs on all of them alike.
declare -A failed
for ((i = 0; i < runs; i++)); do
  for key in "${keys[@]}"; do
    [[ -z ${failed[$key]:-} ]] || continue
    # shellcheck disable=SC2086  # the call is a function name and its words
    if ! ${call[$key]}; then
      failed[$key]=1
      continue
    fi
    runs_cpu[$key]+="$CPU_MS " runs_wake[$key]+="$WAKE " runs_bps[$key]+="$BPS "
    if [[ $key == headlessvslow ]]; then runs_tick+="$TICK_MS "; fi
    if [[ $key == headlesswine ]]; then
      runs_rest_cpu+="$REST_CPU_MS " runs_rest_wake+="$REST_WAKE "
      runs_svc_cpu+="$REST_SVC_CPU_MS " runs_svc_wake+="$REST_SVC_WAKE "
      runs_cpu[wineapp]+="$FIRST_CPU_MS " runs_wake[wineapp]+="$FIRST_WAKE "
    fi
  done
done
for key in "${keys[@]}"; do
  if [[ -n ${failed[$key]:-} ]]; then
    echo "${label[$key]}: did not run (see above)"
    continue
  fi
  [[ $key != headlessvslow ]] || continue  # its figure is the longest tick, below
  # shellcheck disable=SC2086
  cpu[$key]=$(median ${runs_cpu[$key]}) bps[$key]=$(median ${runs_bps[$key]})
  wake[$key]=$(median ${runs_wake[$key]})
  printf '%-36s %8s CPU ms/min (runs: %s) %6s wake-ups/s %8s B/s\n' "${label[$key]}" \
    "${cpu[$key]}" "${runs_cpu[$key]% }" "${wake[$key]}" "${bps[$key]}"
done
if [[ -n $runs_rest_cpu && -z ${failed[headlesswine]:-} ]]; then
  # shellcheck disable=SC2086
  printf '%-36s %8s CPU ms/min (runs: %s) %6s wake-ups/s\n' "  wine's server at rest, before it" \
    "$(median $runs_rest_cpu)" "${runs_rest_cpu% }" "$(median $runs_rest_wake)"
  # shellcheck disable=SC2086
  printf '%-36s %8s CPU ms/min (runs: %s) %6s wake-ups/s\n' "  wine's services at rest, before it" \
    "$(median $runs_svc_cpu)" "${runs_svc_cpu% }" "$(median $runs_svc_wake)"
  # shellcheck disable=SC2086
  cpu[wineapp]=$(median ${runs_cpu[wineapp]}) wake[wineapp]=$(median ${runs_wake[wineapp]})
  printf '%-36s %8s CPU ms/min (runs: %s) %6s wake-ups/s\n' "  its own process alone" \
    "${cpu[wineapp]}" "${runs_cpu[wineapp]% }" "${wake[wineapp]}"
fi
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
if [[ -n $BENCH_WINE ]]; then
  "$WINE_RUN" --stop "$BENCH_WINE"
  rm -rf "$BENCH_WINE" "$BENCH_WINE.lock"
fi

ratio() {  # label a b goal
  if [[ -n ${cpu[$2]:-} && -n ${cpu[$3]:-} && ${cpu[$3]} -gt 0 ]]; then
    awk -v a="${cpu[$2]}" -v b="${cpu[$3]}" -v g="$4" -v l="$1" \
      'BEGIN {r = a / b; printf "%-44s %5.2fx (goal <= %.1fx): %s\n", l, r, g, (r <= g ? "met" : "missed")}'
  else
    echo "$1: not measured"
  fi
}
ratio "8 Hz  window shown / LCDd+lcdproc" shown lcdproc 0.5
ratio "8 Hz  window minimised / LCDd+lcdproc" hidden lcdproc 0.3
ratio "10 Hz window, marquee, a11y bus on / LCDd+lcdproc" a11y10 lcdproc10 1.0
if [[ -n ${wake[a11y10]:-} ]]; then
  awk -v w="${wake[a11y10]}" 'BEGIN {printf "%-44s %5d /s (goal <= 20): %s\n", \
    "10 Hz window, a11y bus on: wake-ups", w, (w <= 20 ? "met" : "missed")}'
fi
ratio "8 Hz  headless serving lcdproc / LCDd+lcdproc" served lcdproc 1.0
ratio "8 Hz  pixelune-headless / lcd4linux" headless lcd4linux 0.5
ratio "10 Hz pixelune-headless / lcd4linux" headless10 lcd4linux10 0.5
ratio "10 Hz marquee: pixelune-headless / lcd4linux" headless10m lcd4linux10m 1.0
ratio "8 Hz  static + clock: headless / lcd4linux" headlesss lcd4linuxs 0.5
ratio "10 Hz static + clock: headless / lcd4linux" headless10s lcd4linux10s 0.5
ratio "8 Hz  LCDd clients: pixelune-headless / lcdproc" headlesslcdd lcdproclcdd 1.0
ratio "8 Hz  vitals: pixelune-headless / lcd4linux" headlessv lcd4linuxv 0.5
ratio "8 Hz  pixelune-headless.exe (wine) / Linux one" headlesswine headless 2.0
ratio "8 Hz  the same, its own process alone" wineapp headless 2.0
ratio "8 Hz  user variables: headless / lcd4linux exec" headlessu lcd4linuxu 1.0
if [[ -n $runs_tick ]]; then
  # shellcheck disable=SC2086
  awk -v runs="${runs_tick% }" 'BEGIN {n = split(runs, r, " "); w = 0
    for (i = 1; i <= n; i++) if (r[i] + 0 > w) w = r[i] + 0
    printf "%-44s %5.2f ms (runs: %s) (goal <= 2 ms): %s\n", \
      "8 Hz  longest tick, a 500 ms sensor read", w, runs, (w <= 2 ? "met" : "missed")}'
fi
# On the wire, static lines and a clock: one 252-byte frame a second when the second
# changes, plus a frame every two seconds at most.
if [[ -n ${bps[headless10s]:-} ]]; then
  awk -v b="${bps[headless10s]}" 'BEGIN {g = 252 + 126; printf "%-44s %5d B/s (goal <= %d B/s): %s\n", \
    "10 Hz pixelune-headless on the wire", b, g, (b <= g ? "met" : "missed")}'
fi
# HD44780: a whole frame per tick is 4 x (address, cursor off, 20 characters) = 88 writes.
if [[ -n ${bps[hd44780]:-} ]]; then
  awk -v w="${bps[hd44780]}" 'BEGIN {f = 88 * 10; printf "%-44s %5d writes/s = %.3f of a whole frame per tick (goal <= 0.10): %s\n", \
    "10 Hz HD44780 register writes", w, w / f, (w / f <= 0.10 ? "met" : "missed")}'
fi
if [[ -n ${bps[hd44780g]:-} ]]; then
  awk -v w="${bps[hd44780g]}" 'BEGIN {f = 88 * 10; printf "%-44s %5d writes/s = %.3f of a whole frame per tick (goal <= 0.10): %s\n", \
    "10 Hz HD44780 writes, bar + big clock", w, w / f, (w / f <= 0.10 ? "met" : "missed")}'
fi
# No goal: how far each program stands above the least the content can cost.
floor_ratio() {  # label a b
  [[ -n ${cpu[$2]:-} && -n ${cpu[$3]:-} && ${cpu[$3]} -gt 0 ]] || return 0
  awk -v a="${cpu[$2]}" -v b="${cpu[$3]}" -v l="$1" 'BEGIN {printf "%-44s %5.2fx\n", l, a / b}'
}
floor_ratio "8 Hz  pixelune-headless / floor" headless floor
floor_ratio "8 Hz  lcd4linux / floor" lcd4linux floor
floor_ratio "10 Hz pixelune-headless / floor" headless10 floor10
floor_ratio "10 Hz lcd4linux / floor" lcd4linux10 floor10
# The longest tick while a command takes 3 s or the broker does not answer.
for key in tickbase tickslow tickbroker; do
  [[ -n ${TICK_US[$key]:-} ]] || continue
  # shellcheck disable=SC2086
  awk -v t="$(printf '%s\n' ${TICK_US[$key]} | sort -n | tail -1)" \
    -v c="$(printf '%s\n' ${TICK_CPU_US[$key]} | sort -n | tail -1)" \
    -v p="$(printf '%s\n' ${PASS_US[$key]} | sort -n | tail -1)" -v n="${LONG_TICKS[$key]% }" \
    -v l="${label[$key]}: longest tick" \
    'BEGIN {printf "%-44s %5d us (CPU %d us; over 2 ms: %s; longest pass %d us) (goal <= 2000 us): %s\n", \
      l, t, c, n, p, (t <= 2000 ? "met" : "missed")}'
done
# Pages: each whole turn's dwell against the dwell +- one tick (125 ms at 8 Hz), and the
# bytes a turn sends: one frame for the change plus the two-second refresh.
if ((${#DWELL_MS[@]})); then
  printf '%s\n' "${DWELL_MS[@]}" | awk -v d=$((pages_dwell * 1000)) -v tick=125 '
    {s += $1; n++; if (n == 1 || $1 < lo) lo = $1; if (n == 1 || $1 > hi) hi = $1}
    END {printf "%-44s mean %d ms, min %d, max %d over %d turns (goal %d +- %d ms): %s\n", \
      "8 Hz  pages: dwell of a turn", s / n, lo, hi, n, d, tick, \
      (lo >= d - tick && hi <= d + tick ? "met" : "missed")}'
  awk -v b="$(median "${TURN_BYTES[@]}")" -v d="$pages_dwell" -v r="$(median "${FLOOD_RATE[@]}")" \
    'BEGIN {g = 252 + 126 * d; printf "%-44s %5d B = %.2f frames per turn (goal <= %.1f): %s; flood %d commands/s\n", \
      "8 Hz  pages: on the wire per page change", b, b / 252, g / 252, (b <= g ? "met" : "missed"), r}'
fi
