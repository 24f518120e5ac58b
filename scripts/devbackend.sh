#!/usr/bin/env bash
# Starts a throw-away local backend: a private PostgreSQL cluster in a temporary folder with
# the schema of backend/schema, and melliwax-devbackend serving accounts, REST and the sync
# stream on 127.0.0.1. Prints the URL, the publishable key and an export line, then runs until
# Ctrl+C (or SIGTERM), which stops everything and deletes the folder. SIGUSR1 stops only the
# server and SIGUSR2 starts it again on the same port, with the same secrets, the cluster and its
# data kept: clients can be tried losing their network and getting it back.
#
#   scripts/devbackend.sh [--port N] [--test-routes] [--autoconfirm] [--jwt-ttl SECONDS]
#
# --port 0 (the default) lets the server pick a free port. The JWT secret and the key are made
# new for every cluster and never leave this machine.
set -euo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${MELLIWAX_BUILD_DIR:-$ROOT_DIR/build}
SERVER=${MELLIWAX_DEVBACKEND:-$BUILD_DIR/melliwax-devbackend}

port=0
server_options=()
while [ $# -gt 0 ]; do
  case $1 in
    --port) port=$2; shift 2 ;;
    --test-routes | --autoconfirm) server_options+=("$1"); shift ;;
    --jwt-ttl) server_options+=("$1" "$2"); shift 2 ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "devbackend.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

if [ ! -x "$SERVER" ]; then
  if [ -f "$BUILD_DIR/build.ninja" ]; then
    cmake --build "$BUILD_DIR" --target melliwax-devbackend >&2
  else
    echo "devbackend.sh: $SERVER is missing; build it first (scripts/test.sh or cmake --build build --target melliwax-devbackend)" >&2
    exit 1
  fi
fi

PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
if [ -z "$PG_BIN" ]; then
  echo "devbackend.sh: PostgreSQL is not installed (Debian package postgresql)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/melliwax-backend.XXXXXX")
pg_dir=$work/pg
mkdir -p "$pg_dir/socket"
server_pid=

# PostgreSQL refuses to run as root: a root caller runs the cluster as an unprivileged user.
as_cluster_user() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  cluster_user=postgres
  id "$cluster_user" >/dev/null 2>&1 || cluster_user=nobody
  chmod 755 "$work"
  chown -R "$cluster_user" "$pg_dir"
  as_cluster_user() { runuser -u "$cluster_user" -- "$@"; }
fi
chmod 700 "$pg_dir"

cleanup() {
  trap - INT TERM EXIT
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [ -f "$pg_dir/data/postmaster.pid" ]; then
    as_cluster_user "$PG_BIN/pg_ctl" -D "$pg_dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
# Whoever reads our output may go away first: a write then fails (and set -e ends the script
# through the cleanup) instead of SIGPIPE killing it with the cluster left running.
trap '' PIPE

# The cluster listens only on a socket in its own private folder, so clusters never meet.
pg_port=5432
as_cluster_user "$PG_BIN/initdb" -D "$pg_dir/data" -U melliwax --auth=trust -E UTF8 --locale=C.UTF-8 \
  >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; exit 1; }
as_cluster_user "$PG_BIN/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/postgres.log" -w \
  -o "-c listen_addresses='' -c unix_socket_directories='$pg_dir/socket' -p $pg_port -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
  start >/dev/null || { cat "$pg_dir/postgres.log" >&2; exit 1; }

database="host=$pg_dir/socket port=$pg_port dbname=melliwax"
psql_run() { "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$pg_dir/socket" -p "$pg_port" -U melliwax "$@"; }
psql_run -d postgres -c 'create database melliwax' >/dev/null
for schema_file in "$ROOT_DIR"/backend/schema/*.sql; do
  psql_run -d melliwax -f "$schema_file" >/dev/null
done

random_text() { openssl rand -base64 $(($1 * 2)) | tr '+/' '-_' | tr -d '=\n' | head -c "$1"; }
# Not exported: only the server gets the secret, through its own environment.
jwt_secret=$(random_text 48)
MELLIWAX_PUBLISHABLE_KEY="sb_publishable_$(random_text 31)"
export MELLIWAX_PUBLISHABLE_KEY

# Starts the server in the background on $port and waits until it reports its address in $url.
start_server() {
  # The file exists before the server starts: the background start opens it later, and the
  # loop below must never read a file that is not there yet (set -e would end the script).
  : >"$work/server.out"
  MELLIWAX_JWT_SECRET=$jwt_secret "$SERVER" --port "$port" --database "$database user=melliwax" \
    --rest-database "$database user=authenticator" --static-dir "$ROOT_DIR/backend/static" \
    "${server_options[@]}" >"$work/server.out" &
  server_pid=$!
  url=
  for _ in $(seq 300); do
    url=$(sed -n 's/^listening on \(http:[^ ]*\)$/\1/p' "$work/server.out")
    [ -n "$url" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || { echo "devbackend.sh: the server did not start" >&2; return 1; }
    sleep 0.1
  done
  echo "devbackend.sh: the server did not report its address" >&2
  return 1
}

stop_server() {
  [ -n "$server_pid" ] || return 0
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
  echo "Server stopped; SIGUSR2 starts it again." >&2
}

restart_server() {
  [ -z "$server_pid" ] || return 0
  if start_server; then echo "Server listening again on $url." >&2; fi
}

start_server
# A restart takes the port the first start got, so clients find the server where it was.
port=${url##*:}
trap stop_server USR1
trap restart_server USR2

echo "URL=$url"
echo "KEY=$MELLIWAX_PUBLISHABLE_KEY"
echo "DATABASE=$database user=melliwax"
echo "export MELLIWAX_BACKEND_URL=$url MELLIWAX_BACKEND_KEY=$MELLIWAX_PUBLISHABLE_KEY MELLIWAX_SYNC_URL=$url MELLIWAX_STATIC_URL=$url MELLIWAX_DASHBOARD_URL=$url"
echo "Local backend running; Ctrl+C stops it and deletes its data." >&2

while :; do
  if [ -z "$server_pid" ]; then
    sleep 0.2
    continue
  fi
  running=$server_pid
  status=0
  wait "$running" 2>/dev/null || status=$?
  # A trap ends the wait early; only a server that ended by itself ends the script.
  if [ "$running" = "$server_pid" ] && ! kill -0 "$running" 2>/dev/null; then exit "$status"; fi
done
