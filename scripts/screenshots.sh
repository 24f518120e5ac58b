#!/usr/bin/env bash
# Takes the README's screenshots of onboarding and the shell under a private X server.
# Usage: scripts/screenshots.sh [build dir]   (default: build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${1:-$BUILD_DIR}"
work=$(mktemp -d)
trap 'kill "${XVFB_PID:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
start_xvfb "$work"
export GSETTINGS_BACKEND=memory
/usr/bin/python3 "$ROOT_DIR/scripts/take_screenshots.py" "$build/melliwax" "$ROOT_DIR/docs/screenshots"
