#!/usr/bin/env bash
# Takes the README's screenshots of onboarding and the shell under a private X server.
# Usage: scripts/screenshots.sh [build dir]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${MELLIWAX_BUILD_DIR:-$root/build}}"
work=$(mktemp -d)
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 5>&-
export DISPLAY=":$(head -n1 "$work/display")" GSETTINGS_BACKEND=memory
/usr/bin/python3 "$root/scripts/take_screenshots.py" "$build/melliwax" "$root/docs/screenshots"
