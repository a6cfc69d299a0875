#!/usr/bin/env bash
# Runs the Windows build's programs under wine, in a prefix of the build folder's own.
#
#   scripts/wine-run.sh --start PREFIX          makes the prefix (windowless) and starts its
#                                               wineserver, kept until --stop
#   scripts/wine-run.sh PREFIX PROGRAM [ARG]... runs PROGRAM there, with its exit status
#   scripts/wine-run.sh --stop PREFIX           ends that prefix's wineserver
#
# One wineserver for a whole test run: a wine process that starts or ends a server of its own
# while another one is starting loses its connection ("recvmsg: Connection reset by peer").
set -euo pipefail

export WINEDEBUG=-all
export WINEARCH=win64
# No menu entries, file associations or Mono/Gecko installers: the prefix is for tests.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"

wine_bin=$(command -v wine64 || true)
[ -n "$wine_bin" ] || [ ! -x /usr/lib/wine/wine64 ] || wine_bin=/usr/lib/wine/wine64
[ -n "$wine_bin" ] || wine_bin=$(command -v wine)
server_bin=$(command -v wineserver64 || true)
[ -n "$server_bin" ] || [ ! -x /usr/lib/wine/wineserver64 ] || server_bin=/usr/lib/wine/wineserver64
[ -n "$server_bin" ] || server_bin=$(command -v wineserver)

usage() {
  echo "usage: wine-run.sh --start PREFIX | --stop PREFIX | PREFIX PROGRAM [ARG]..." >&2
  exit 2
}

# A prefix is made once, with the null graphics driver so nothing looks for a display, and
# without the game controllers of SDL: wine's HID bus driver asks SDL for them every
# millisecond, nearly a thousand wake-ups a second in winedevice.exe for as long as the
# prefix's server runs, and no Pixelune display is one.
# The ready mark holds the set-up's version: a prefix made by an earlier one is set up again.
# Programs started side by side (a parallel build's test listings) wait for the one making it.
setup_version=2
prefix_ready() { [ "$(cat "$WINEPREFIX/.pixelune-ready" 2>/dev/null)" = "$setup_version" ]; }
make_prefix() {
  if prefix_ready; then return; fi
  mkdir -p "$WINEPREFIX"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if ! prefix_ready; then
    "$wine_bin" wineboot --init </dev/null >/dev/null 2>&1
    "$wine_bin" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
    "$wine_bin" reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v 'Enable SDL' \
      /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
    "$server_bin" -w
    echo "$setup_version" >"$WINEPREFIX/.pixelune-ready"
  fi
  exec 9>&-
}

case "${1:-}" in
  --start)
    [ $# -eq 2 ] || usage
    export WINEPREFIX=$(realpath -m "$2")
    make_prefix
    # Kept until --stop; a minute without clients if the run is cut short and --stop never comes.
    # Its output away from ours: a caller reading our output to its end (ctest) would
    # otherwise wait for the server too. One left by an earlier run is taken as it is.
    "$server_bin" -p60 </dev/null >/dev/null 2>&1 || true
    # The first program after a server starts sets the prefix up for the next ones: a
    # throw-away one, so no test pays for it or races it.
    "$wine_bin" cmd /c exit 0 </dev/null >/dev/null 2>&1
    ;;
  --stop)
    [ $# -eq 2 ] || usage
    export WINEPREFIX=$(realpath -m "$2")
    [ ! -d "$WINEPREFIX" ] || "$server_bin" -k 2>/dev/null || true
    ;;
  ""|-*) usage ;;
  *)
    [ $# -ge 2 ] || usage
    export WINEPREFIX=$(realpath -m "$1")
    shift
    make_prefix
    exec "$wine_bin" "$@"
    ;;
esac
