#!/usr/bin/env bash
# scripts/install-deps.sh [run|test|bench]...
# Installs the Debian 12 packages one use needs, and skips what is there:
#   run    building and running every program (scripts/run.sh; the default)
#   test   run, plus what the test suite, the fuzz targets and the package check use
#          (scripts/test.sh), LCDd and its client among them
#   bench  test, plus the LCD programs the peers' bench compares with (bench/peers.sh)
#   windows  test, plus what scripts/windows-qt.sh and scripts/windows-build.sh use to build
#          Qt and the window for Windows and to make its installer
# Every use that installs an LCD daemon (lcdproc, lcd4linux) or the MQTT broker (mosquitto)
# leaves its service disabled and stopped: the tests and the bench start them by hand, and on
# real hardware an LCD daemon started at boot would take the display's port. No use installs
# another daemon: the sensors library comes without lm-sensors' boot service, and the tests
# start a session bus of their own from dbus-daemon, without the system bus of dbus.
set -euo pipefail

# For the script's own test: a folder standing for / where services and policy live.
root=${PIXELUNE_DEPS_ROOT:-}

run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libgl-dev libxkbcommon-dev
  qt6-translations-l10n
  libsensors-dev libtag1-dev
  libcurl4-openssl-dev nlohmann-json3-dev libmosquitto-dev libsystemd-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth clang-format locales iproute2
  clang libclang-rt-14-dev
  dbus-daemon mpv mpv-mpris lame
  dpkg-dev fakeroot lintian appstream desktop-file-utils file
  lcdproc mosquitto python3 openssl
  g++-mingw-w64-x86-64-posix wine wine64
)
bench_packages=(lcd4linux python3 at-spi2-core python3-pyatspi mosquitto-clients strace)
windows_packages=(libz-mingw-w64-dev nsis dpkg-dev zip fontconfig)
# package:service of the daemons kept off, whenever the use installs the package.
daemon_units=(lcdproc:lcdproc lcd4linux:lcd4linux mosquitto:mosquitto)

wanted=()
uses=("$@")
((${#uses[@]})) || uses=(run)
for use in "${uses[@]}"; do
  case $use in
    run) wanted+=("${run_packages[@]}") ;;
    test) wanted+=("${run_packages[@]}" "${test_packages[@]}") ;;
    bench) wanted+=("${run_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
    windows) wanted+=("${run_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
    *) echo "install-deps.sh: usage inconnu « $use » (attendu : run, test, bench ou windows)" >&2; exit 1 ;;
  esac
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# While packages are unpacked, a policy-rc.d that answers 101 keeps invoke-rc.d and
# deb-systemd-invoke from starting any service; ours is removed afterwards.
policy=$root/usr/sbin/policy-rc.d
own_policy=
cleanup() { [ -z "$own_policy" ] || "${sudo_cmd[@]}" rm -f "$policy"; }
trap cleanup EXIT

if ((${#missing[@]})); then
  echo "Installation de : ${missing[*]}"
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\n# Written by Pixelune'"'"'s install-deps.sh for the time of an install.\nexit 101\n' |
      "${sudo_cmd[@]}" tee "$policy" >/dev/null
    "${sudo_cmd[@]}" chmod 755 "$policy"
    own_policy=1
  fi
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi

# The daemons of the packages this use wants stay disabled at boot, with or without a running
# systemd (which also stops them); the policy-rc.d above kept a fresh install from starting
# them. Without systemd nothing is stopped: an init script stops every copy of its program,
# the ones the tests and the bench start among them. A package the uses do not want is left
# alone: a user's own LCD daemon is none of run's business.
for pair in "${daemon_units[@]}"; do
  package=${pair%%:*} unit=${pair#*:}
  [[ " ${wanted[*]} " == *" $package "* ]] || continue
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || continue
  if [ -d "$root/run/systemd/system" ]; then
    "${sudo_cmd[@]}" systemctl disable --now "$unit.service" >/dev/null 2>&1 || true
  elif command -v deb-systemd-helper >/dev/null; then
    "${sudo_cmd[@]}" deb-systemd-helper disable "$unit.service" >/dev/null 2>&1 || true
  fi
  if [ -x "$root/etc/init.d/$unit" ] && command -v update-rc.d >/dev/null; then
    "${sudo_cmd[@]}" update-rc.d "$unit" disable >/dev/null 2>&1 || true
  fi
done
