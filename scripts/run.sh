#!/usr/bin/env bash
# Installs what melliwax needs, builds it and starts it.
#   scripts/run.sh [--with-backend] [melliwax options]
# --with-backend first starts a throw-away local backend (scripts/devbackend.sh) and points the
# program at it; quitting the program stops the backend and deletes its data.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

with_backend=0
if [ "${1:-}" = --with-backend ]; then
  with_backend=1
  shift
fi

ensure_packages
build_project

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "melliwax is built ($BUILD_DIR/melliwax) but there is no display to show it on." >&2
  echo "Run this from a desktop session (DISPLAY or WAYLAND_DISPLAY set)." >&2
  exit 1
fi
if [ "$with_backend" = 0 ]; then
  exec "$BUILD_DIR/melliwax" "$@"
fi

backend_output=$(mktemp)
"$ROOT_DIR/scripts/devbackend.sh" >"$backend_output" &
backend_pid=$!
app_pid=
stop_backend() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  kill "$backend_pid" 2>/dev/null || true
  wait "$backend_pid" 2>/dev/null || true
  rm -f "$backend_output"
}
trap stop_backend EXIT
# A signal ends the script through exit, so the backend is stopped on the way out.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
until grep -q '^export ' "$backend_output"; do
  if ! kill -0 "$backend_pid" 2>/dev/null; then
    echo "The local backend did not start; see the messages above." >&2
    exit 1
  fi
  sleep 0.2
done
eval "$(grep '^export ' "$backend_output")"
echo "melliwax uses the local backend at $MELLIWAX_BACKEND_URL" >&2
# In the background, so that a signal to this script is handled at once, not after the program.
"$BUILD_DIR/melliwax" "$@" &
app_pid=$!
wait "$app_pid"
