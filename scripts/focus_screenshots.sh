#!/usr/bin/env bash
# Writes screenshots of the focus page (running, paused, completed and waiting for the break,
# sound sheet) and of both breaks, light and dark, into the folder given (default:
# build/focus-screenshots). Runs under a private X server, like the tests.
# Usage: scripts/focus_screenshots.sh [folder] [pixel ratio]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MELLIWAX_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$build/focus-screenshots}")"
mkdir -p "$out"
export MELLIWAX_SCREENSHOT_DIR="$out"
export MELLIWAX_SCREENSHOT_RATIO="${2:-1}"
"$root/scripts/test.sh" -L screenshots -R '^ui_focus_screenshots_test$'
ls "$out"
