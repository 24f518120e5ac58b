# Shared set-up of run.sh, test.sh and sanitize.sh: Debian packages, configure, build.
# Sourced, not run.

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${MELLIWAX_BUILD_DIR:-$ROOT_DIR/build}
# Let ccache share results between clones in different folders.
export CCACHE_BASEDIR="$ROOT_DIR"
export CCACHE_NOHASHDIR=1

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "Installing packages needs root: run as root or install sudo." >&2
    return 1
  fi
}

# Installs the Debian packages of scripts/debian-packages.txt that are missing.
ensure_packages() {
  local wanted missing=()
  mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$ROOT_DIR/scripts/debian-packages.txt")
  for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures a build folder the first time; later builds only rebuild what changed.
# Arguments: the folder, then options for cmake.
configure_once() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT_DIR" -B "$dir" -G Ninja "$@"
  fi
}

# Configures (once) and builds incrementally, with ccache.
build_project() {
  configure_once "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}

# Starts a private X server on the first free display, exports DISPLAY and sets XVFB_PID.
# Arguments: a scratch folder for its log, the screen size (default 1280x800).
# The caller kills XVFB_PID when it is done.
start_xvfb() {
  local work=$1 size=${2:-1280x800}
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  exec 5>&-
  [ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}
