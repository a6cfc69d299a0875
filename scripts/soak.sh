#!/usr/bin/env bash
# scripts/soak.sh MINUTES: the Pixelune window under Xvfb at the fastest timer (1 ms), every
# token this machine can fill on the four lines (bounce, both marquees and a bargraph), the
# virtual LCD attached on COM 1. Samples RSS, open files and CPU every 10 s and prints the
# growth per hour. Goals: RSS growth <= 1 MB/h, no growth of open files. Exit status 1 when a
# goal is missed or a process died.
#
# Meanwhile it is attacked as another local user or a bad peer would: the media player bridge
# answers every message in 45 ms; in turn, a FIFO and then a world-writable file with false
# values stand under the sensor data segment's name (when no real bridge holds it); half-way,
# a session takes the virtual LCD's pseudo-terminal for one sample, then the virtual LCD
# starts again. The window must go on: it uses CPU in every sample.
set -euo pipefail
minutes=${1:?usage: scripts/soak.sh MINUTES}
interval=${SOAK_INTERVAL:-10}
source "$(dirname "$0")/lib/run_rig.sh"
trap rig_cleanup EXIT

rig_build
rig_folder 1
rig_start "$VLCD" --type zarvik --cols 20 --lines 4 --link "$RIG_DIR/com1" >/dev/null 2>"$RIG_DIR/vlcd.err"
vlcd=$LAST_PID
for _ in $(seq 100); do [[ -L $RIG_DIR/com1 ]] && break; sleep 0.05; done
# The window's private folder, where the slow bridge answers in the media player's place.
export XDG_RUNTIME_DIR=$RIG_DIR/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
hostile=$ROOT/scripts/lib/hostile.py
rig_start python3 "$hostile" slow-server "$XDG_RUNTIME_DIR/pixelune" 45
segment='/dev/shm/$M$B$M$5$D$'
segment_faults=1
if [[ -e $segment ]]; then
  echo "a sensor bridge publishes $segment: the segment faults are left out"
  segment_faults=0
fi
clear_segment() { ((segment_faults)) && rm -f "$segment"; return 0; }
trap 'clear_segment; rig_cleanup' EXIT

rig_xvfb
rig_start "$RIG_DIR/pixelune-driven" \
  --line 0 'Mem %%mem_t %%mem_u %%mem_l Swap %%memp_t %%memp_u %%memp_l' --mode 0 1 \
  --line 1 '%%date %%time IP %%ipext C: %%_fc / %%_uc / %%_tc Go' --mode 1 2 \
  --line 2 'SETI %%seti_progress %%seti_cache %%seti_fini %%temp1 %%fan1 %%volt1 %%frq %%charge %%winamp_titre' --mode 2 3 \
  --line 3 '0 65536 %%mem_u Mem' --mode 3 4 \
  2>"$RIG_DIR/pixelune.err"
app=$LAST_PID
sleep 2
kill -0 "$app" 2>/dev/null || { cat "$RIG_DIR/pixelune.err"; echo "the window did not start"; exit 1; }

hz=$(getconf CLK_TCK)
samples=$((minutes * 60 / interval))
printf '%6s %10s %5s %8s\n' "t (s)" "RSS (kB)" "fds" "CPU %"
ts=() rss=() fds=()
start=$SECONDS
prev_ticks=$(proc_ticks "$app")
first_ticks=$prev_ticks
session=
for ((i = 0; i <= samples; i++)); do
  if ((segment_faults)); then
    clear_segment
    case $((i % 4)) in
    0) mkfifo "$segment" ;;
    2) python3 "$hostile" plant "$segment" ;;
    esac
  fi
  if [[ -n $session ]]; then
    # The session ends; only a virtual LCD started anew gets the display back.
    rig_stop "$session"
    session=
    rig_stop "$vlcd"
    rig_start "$VLCD" --type zarvik --cols 20 --lines 4 --link "$RIG_DIR/com1" >/dev/null 2>>"$RIG_DIR/vlcd.err"
    vlcd=$LAST_PID
  elif ((i == samples / 2 && i > 0)); then
    rig_start python3 "$hostile" late-session "$(readlink "$RIG_DIR/com1")"
    session=$LAST_PID
  fi
  ((i > 0)) && sleep "$interval"
  for p in "$app" "$vlcd"; do
    kill -0 "$p" 2>/dev/null || { echo "process $p ended during the soak"; tail "$RIG_DIR"/*.err; exit 1; }
  done
  t=$((SECONDS - start)) r=$(proc_rss_kb "$app") f=$(proc_fds "$app") ticks=$(proc_ticks "$app")
  if ((i > 0 && ticks == prev_ticks)); then
    echo "the window stopped working at ${t} s"
    exit 1
  fi
  cpu=$(awk -v d=$((ticks - prev_ticks)) -v hz="$hz" -v s="$interval" \
    'BEGIN {printf "%.1f", (s > 0 ? 100 * d / hz / s : 0)}')
  prev_ticks=$ticks
  ts+=("$t") rss+=("$r") fds+=("$f")
  printf '%6d %10d %5d %8s\n' "$t" "$r" "$f" "$cpu"
done

# Growth: least-squares slope of RSS after the first minute (start-up allocations settle
# first). Open files are compared by their lowest count in each half: a file open for a moment
# (a /proc read during a tick) is no leak, a leak raises the floor.
report=$(paste <(printf '%s\n' "${ts[@]}") <(printf '%s\n' "${rss[@]}") <(printf '%s\n' "${fds[@]}") |
  awk -v warm=60 -v hz="$hz" -v ticks=$((prev_ticks - first_ticks)) -v total=$((SECONDS - start)) '
    $1 >= warm { n++; t[n] = $1; r[n] = $2; f[n] = $3 }
    END {
      if (n < 4) { print "too short to measure: run at least 2 minutes"; exit }
      for (i = 1; i <= n; i++) { sx += t[i]; sy += r[i]; sxx += t[i] * t[i]; sxy += t[i] * r[i] }
      slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)  # kB per second
      mbh = slope * 3600 / 1024
      half = int(n / 2); lo1 = f[1]; lo2 = f[half + 1]
      for (i = 1; i <= half; i++) if (f[i] < lo1) lo1 = f[i]
      for (i = half + 1; i <= n; i++) if (f[i] < lo2) lo2 = f[i]
      printf "RSS %d -> %d kB, growth %.2f MB/h (goal <= 1): %s\n", r[1], r[n], mbh, (mbh <= 1 ? "met" : "MISSED")
      printf "open files, lowest in each half: %d -> %d (goal: no growth): %s\n", lo1, lo2, (lo2 <= lo1 ? "met" : "MISSED")
      printf "CPU %.1f %% of one core on average\n", 100 * ticks / hz / total
    }')
echo "$report"
grep -q MISSED <<<"$report" && exit 1
exit 0
