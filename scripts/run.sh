#!/usr/bin/env bash
# Installs what is missing, builds Pixelune and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target pixelune pixelune-vlcd pixelune-mpris
exec build/release/app/pixelune "$@"
