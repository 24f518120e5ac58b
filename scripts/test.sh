#!/usr/bin/env bash
# Installs what melliwax needs, builds it and runs every test under a private X server and
# session bus. Exit status: 0 when every test passed. Extra arguments go to ctest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages
build_project

work=$(mktemp -d)
cleanup() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server on the first free display.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
exec 5>&-
export DISPLAY=":$(head -n1 "$work/display")"

# A private session bus (the accessibility bus is started on it when a test needs it).
eval "$(dbus-launch --sh-syntax)"
export DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_PID
export NO_AT_BRIDGE=0
export GSETTINGS_BACKEND=memory

ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" "$@"
