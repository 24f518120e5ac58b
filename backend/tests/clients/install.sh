#!/usr/bin/env bash
# Installs the pinned official clients (package-lock.json) once; better-sqlite3 is compiled
# against the installed Node's headers. Safe to run from several tests at once.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
exec 9>.install.lock
flock 9
if [ -f node_modules/.installed ] && [ node_modules/.installed -nt package-lock.json ]; then
  exit 0
fi
node_prefix=$(dirname "$(dirname "$(command -v node)")")
npm_config_nodedir=$node_prefix npm ci --no-audit --no-fund >&2
touch node_modules/.installed
