#!/usr/bin/env bash
# Installs what melliwax needs, builds it and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages
build_project

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "melliwax is built ($BUILD_DIR/melliwax) but there is no display to show it on." >&2
  echo "Run this from a desktop session (DISPLAY or WAYLAND_DISPLAY set)." >&2
  exit 1
fi
exec "$BUILD_DIR/melliwax" "$@"
