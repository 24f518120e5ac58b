#!/usr/bin/env bash
# Draws the timer page with its settings sheet open in light and dark, English and Chinese,
# under a private X server, and copies the pictures to docs/screenshots/.
# Usage: scripts/timer_screenshots.sh [build directory]
set -euo pipefail
ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${1:-${MELLIWAX_BUILD_DIR:-$ROOT_DIR/build}}
OUT_DIR="$ROOT_DIR/docs/screenshots"

cmake --build "$BUILD_DIR" --target ui_timer_screenshots_test
program="$BUILD_DIR/ui_timer_screenshots_test"

work=$(mktemp -d)
cleanup() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1600x1200x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
exec 5>&-
export DISPLAY=":$(head -n1 "$work/display")"
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

mkdir -p "$work/shots" "$OUT_DIR"
MELLIWAX_SCREENSHOT_DIR="$work/shots" "$program"
cp "$work/shots"/timer_*.png "$OUT_DIR/"
ls -l "$OUT_DIR"/timer_*.png
