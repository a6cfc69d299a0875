#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal build (everything, the
# window included), then the sanitizer build (all but the window, whose logic lives in the core),
# the Windows build under wine, and a short turn of every fuzz target.
set -euo pipefail
start=$SECONDS
trap 'echo "=== test run took $((SECONDS - start)) s ==="' EXIT
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
for preset in ci asan; do
  echo "=== $preset ==="
  stage_start=$SECONDS
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  echo "=== $preset took $((SECONDS - stage_start)) s ==="
done
# The core, the Windows platform layer and their tests, cross-built and run under wine.
echo "=== windows ==="
windows_start=$SECONDS
cmake --preset windows
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
echo "=== windows took $((SECONDS - windows_start)) s ==="
# A short turn of every fuzz target (clang, libFuzzer); scripts/fuzz.sh SECONDS for longer runs.
echo "=== fuzz ==="
fuzz_start=$SECONDS
JOBS=$jobs scripts/fuzz.sh "${FUZZ_SECONDS:-5}"
echo "=== fuzz took $((SECONDS - fuzz_start)) s ==="
