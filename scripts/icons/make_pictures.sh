#!/usr/bin/env bash
# Regenerates the bee pictures in assets/icons and renders the tray icon PNG from its SVG.
# Needs python3 and rsvg-convert (librsvg2-bin); run it only to update the committed files.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
icons="$here/../../assets/icons"
python3 "$here/make_pictures.py" "$icons"
rsvg-convert -w 64 -h 64 "$icons/tray_icon.svg" -o "$icons/tray_icon.png"
