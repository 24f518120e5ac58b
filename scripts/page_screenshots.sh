#!/usr/bin/env bash
# Draws the README's pictures of the pages and sheets, in light and dark, English and Chinese,
# under a private X server, and copies them to docs/screenshots/.
# Usage: scripts/page_screenshots.sh [build directory] [test program ...]
#   Without programs: every tests/ui/*_screenshots_test but the focus page's, which has its own
#   script for its folder and pixel ratio (scripts/focus_screenshots.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
BUILD_DIR=${1:-$BUILD_DIR}
shift || true
OUT_DIR="$ROOT_DIR/docs/screenshots"

programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  for source in "$ROOT_DIR"/tests/ui/*_screenshots_test.cc; do
    program="ui_$(basename "$source" .cc)"
    [ "$program" = ui_focus_screenshots_test ] || programs+=("$program")
  done
fi
cmake --build "$BUILD_DIR" --target "${programs[@]}"

work=$(mktemp -d)
cleanup() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" 1600x1200
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

mkdir -p "$work/shots" "$OUT_DIR"
for program in "${programs[@]}"; do
  MELLIWAX_SCREENSHOT_DIR="$work/shots" "$BUILD_DIR/$program"
done
cp "$work/shots"/*.png "$OUT_DIR/"
ls -l "$work/shots"
