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

start_xvfb "$work"

# A private session bus (the accessibility bus is started on it when a test needs it).
eval "$(dbus-launch --sh-syntax)"
export DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_PID
export NO_AT_BRIDGE=0
export GSETTINGS_BACKEND=memory

ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" "$@"
