#!/usr/bin/env bash
# Installs what melliwax needs, builds it and runs every test. Each test program gets an X
# server and a session bus of its own (tests/support/isolated_run.sh), so they run side by side.
# Exit status: 0 when every test passed. Extra arguments go to ctest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages
build_project
# The official clients that check the local backend; without Node.js those checks are skipped.
if command -v npm >/dev/null 2>&1; then
  "$ROOT_DIR/backend/tests/clients/install.sh" ||
    echo "Installing the backend's client checks failed; those checks will fail." >&2
fi

# The screenshot generators run only when a label is asked for (scripts/test.sh -L screenshots).
labels=(-LE screenshots)
for argument in "$@"; do
  case $argument in -L* | --label*) labels=() ;; esac
done

ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" "${labels[@]}" "$@"
