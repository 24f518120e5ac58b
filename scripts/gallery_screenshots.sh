#!/usr/bin/env bash
# Writes screenshots of the UI kit gallery (light and dark, English and Chinese, with each
# overlay open) into a folder, under a private X server. Usage:
#   scripts/gallery_screenshots.sh OUTPUT_DIR [BUILD_DIR]
# For review only; the gallery is not shipped.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

out=${1:?usage: gallery_screenshots.sh OUTPUT_DIR [BUILD_DIR]}
build=${2:-$BUILD_DIR}
gallery="$build/kit-gallery"
[ -x "$gallery" ] || { echo "no kit-gallery in $build (cmake --build $build --target kit-gallery)" >&2; exit 1; }
mkdir -p "$out"

work=$(mktemp -d)
cleanup() {
  [ -n "${GALLERY_PID:-}" ] && kill "$GALLERY_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" 980x860
export HOME="$work" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

for theme in light dark; do
  for language in en zh; do
    for show in ${GALLERY_SHOWS:-none sheet dialog snackbar datepicker dropdown slider page}; do
      args=()
      [ "$theme" = dark ] && args+=(--dark)
      [ "$language" = zh ] && args+=(--zh)
      args+=("--show=$show")
      "$gallery" "${args[@]}" >"$work/gallery.log" 2>&1 &
      GALLERY_PID=$!
      sleep 2
      import -window root "$out/gallery-$theme-$language-$show.png"
      kill "$GALLERY_PID" 2>/dev/null || true
      wait "$GALLERY_PID" 2>/dev/null || true
      GALLERY_PID=
      if grep -qi 'critical\|warning' "$work/gallery.log"; then
        echo "gallery-$theme-$language-$show:" >&2
        cat "$work/gallery.log" >&2
      fi
    done
  done
done
echo "screenshots in $out"
