#!/usr/bin/env bash
# Renders the main window on each tab and each wizard page to PNG under a virtual X server.
# Usage: scripts/screenshots.sh [OUTPUT_DIR]   (default docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshots}
cmake --preset dev >/dev/null
cmake --build --preset dev -j2 --target pixelune-screenshots
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" build/dev/app/pixelune-screenshots "$out"
