#!/usr/bin/env bash
# Renders the pictures shown at a fixed size at start-up, while a focus interval runs and in the
# break after it into
# PNG files beside their SVG documents, at one and two device pixels per point, so the program
# draws them without starting the SVG renderer. Run again after changing one of the documents
# (tests/ui/svg_picture_test.cc fails while a rendering is stale).
#   scripts/prerender_artwork.sh
set -euo pipefail
icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/assets/icons"

# Document and the side it is shown at, in points.
pictures=(
  "logo 80"
  "pomodo_default 180"
  "working 160"
  "working_pause 160"
  "short_break 160"
  "long_break 160"
)

for entry in "${pictures[@]}"; do
  read -r name side <<<"$entry"
  for scale in 1 2; do
    pixels=$((side * scale))
    rsvg-convert --width "$pixels" --height "$pixels" --keep-aspect-ratio \
      --output "$icons/$name.${pixels}x${pixels}.png" "$icons/$name.svg"
  done
done
