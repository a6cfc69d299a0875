#!/usr/bin/env bash
# Installs what building and running need (nothing for tests or benchmarks), builds every
# program and starts Pixelune. The companion programs lie in build/release/tools/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset release
cmake --build --preset release --target pixelune pixelune-headless pixelune-vlcd pixelune-sensors pixelune-mpris
exec build/release/app/pixelune "$@"
