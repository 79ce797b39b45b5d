#!/usr/bin/env bash
# Runs the desktop tests on a real X server with a window manager, once at
# screen scale 1 and once at scale 2. Usage: run_desktop_tests.sh TEST_BINARY
set -uo pipefail
binary="$1"
for tool in xvfb-run openbox; do
  command -v "$tool" >/dev/null || { echo "$tool missing (tools/install-deps.sh dev installs it)"; exit 1; }
done
status=0
for scale in 1 2; do
  echo "== screen scale $scale"
  xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash -c '
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    ready=0
    for _ in $(seq 300); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then ready=1; break; fi
      sleep 0.1
    done
    if [ $ready -ne 1 ]; then echo "the window manager did not start within 30 s"; kill $wm 2>/dev/null; exit 1; fi
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR='"$scale"' QT_FONT_DPI=96 "$0"
    result=$?
    kill $wm 2>/dev/null
    exit $result' "$binary" || status=1
done
exit $status
