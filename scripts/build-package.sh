#!/bin/sh
# Builds the Debian package of Pixelune in build/package/package/ (Release, prefix /usr, with
# Debian's hardening flags) and prints its path. Needs no root; install the package with
#   sudo apt install ./build/package/package/pixelune_<version>-1_<arch>.deb
# JOBS sets the build's parallel jobs (2 by default).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/package"
jobs="${JOBS:-2}"

for tool in dpkg-buildflags dpkg-shlibdeps cpack; do
  command -v "$tool" >/dev/null || {
    printf 'build-package: %s introuvable : sudo apt-get install dpkg-dev cmake\n' "$tool" >&2
    exit 2
  }
done

CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DPIXELUNE_BUILD_TESTS=OFF -DPIXELUNE_BUILD_BENCH=OFF -DPIXELUNE_WERROR=OFF >/dev/null
cmake --build "$build" -j"$jobs" >&2
rm -f "$build"/package/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/package/pixelune_*.deb
