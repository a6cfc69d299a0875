#!/usr/bin/env bash
# Builds the Qt-free programs (pixelune-headless, pixelune-vlcd) and the core tests for arm64
# with Debian's cross compiler, then runs the tests under qemu. Installs the cross compiler and
# qemu-user with apt-get when they are missing. The result is in build/arm64/.
#
#   scripts/cross-arm64.sh [-j JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=2
if [ "${1:-}" = "-j" ] && [ -n "${2:-}" ]; then jobs=$2; fi
start=$SECONDS
trap 'echo "=== cross-arm64 took $((SECONDS - start)) s ==="' EXIT

need=()
command -v aarch64-linux-gnu-g++ >/dev/null || need+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null || need+=(qemu-user)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
if [ ${#need[@]} -gt 0 ]; then
  echo "=== installing ${need[*]} ==="
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${need[@]}"
fi

build=build/arm64
toolchain=$PWD/cmake/toolchain-aarch64.cmake
gtest_prefix=$PWD/$build/googletest
export PIXELUNE_ARM64_PREFIX=$gtest_prefix

if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "=== GoogleTest for arm64, from /usr/src/googletest ==="
  cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest_prefix"
  cmake --build "$build/googletest-build" -j "$jobs"
  cmake --install "$build/googletest-build"
fi

echo "=== Pixelune for arm64 ==="
cmake -S . -B "$build/pixelune" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPIXELUNE_QT_FREE_ONLY=ON -DPIXELUNE_WERROR=ON -DGTest_DIR="$gtest_prefix/lib/cmake/GTest"
cmake --build "$build/pixelune" -j "$jobs" --target pixelune-headless pixelune-vlcd core_tests
readelf -h "$build/pixelune/tools/pixelune-headless" | grep -q AArch64

echo "=== the core tests under qemu ==="
qemu-aarch64 -L /usr/aarch64-linux-gnu "$build/pixelune/tests/core_tests" --gtest_brief=1
# The programs start and answer on arm64 too.
qemu-aarch64 -L /usr/aarch64-linux-gnu "$build/pixelune/tools/pixelune-headless" --version
qemu-aarch64 -L /usr/aarch64-linux-gnu "$build/pixelune/tools/pixelune-vlcd" --version
echo "=== arm64: all passed ==="
