#!/usr/bin/env bash
# Draws the garden page and the planting page in light and dark, English and Chinese,
# under a private X server, and copies the pictures to docs/screenshots/.
# Usage: scripts/garden_screenshots.sh [build directory]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
BUILD_DIR=${1:-$BUILD_DIR}
OUT_DIR="$ROOT_DIR/docs/screenshots"

cmake --build "$BUILD_DIR" --target ui_garden_screenshots_test
program="$BUILD_DIR/ui_garden_screenshots_test"

work=$(mktemp -d)
cleanup() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" 1600x1200
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

mkdir -p "$work/shots" "$OUT_DIR"
MELLIWAX_SCREENSHOT_DIR="$work/shots" "$program"
cp "$work/shots"/{garden-page,plant-garden}*.png "$OUT_DIR/"
ls -l "$OUT_DIR"/{garden-page,plant-garden}*.png
