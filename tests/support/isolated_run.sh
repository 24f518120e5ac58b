#!/usr/bin/env bash
# Runs one test program with a session bus of its own and, with --display, an X server of its
# own, so that test programs running side by side under ctest never see each other's windows,
# bus names or tray items. Exit status: the program's.
#   isolated_run.sh [--display] PROGRAM [ARGUMENT...]
set -uo pipefail

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

if [ "${1:-}" = "--display" ]; then
  shift
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 5>&-
  for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
fi

dbus-daemon --session --nofork --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid" \
  >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  [ -s "$work/bus" ] && break
  sleep 0.05
done
if [ ! -s "$work/bus" ]; then
  echo "the session bus did not start" >&2
  exit 1
fi
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export NO_AT_BRIDGE=0
export GSETTINGS_BACKEND=memory

"$@"
