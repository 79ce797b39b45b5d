#!/usr/bin/env bash
# Renders every window of the program into docs/screenshots/ under Xvfb.
# Usage: tools/screenshots.sh BUILD_DIR [WINDOW...]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
cmake --build "$build" --target quorvel_screenshots -j "$(nproc)"
mkdir -p docs/screenshots
export QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 QT_SCALE_FACTOR=1
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$build/quorvel_screenshots" docs/screenshots "$@"
