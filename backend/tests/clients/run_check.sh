#!/usr/bin/env bash
# Runs one official-client check against a fresh local backend. Exit status 77 (skipped) when
# Node.js is not installed.
set -euo pipefail
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "skipped: Node.js (node and npm) is not installed, so the official clients cannot be checked"
  exit 77
fi
here=$(dirname "${BASH_SOURCE[0]}")
"$here/install.sh"
exec node "$here/$1"
