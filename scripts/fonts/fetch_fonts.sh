#!/usr/bin/env bash
# Fetches Plus Jakarta Sans (variable weight axis 200-800) from the npm package of Fontsource,
# converts its WOFF2 files to TrueType and writes them with the OFL licence to assets/fonts.
# Needs npm, python3-fonttools and python3-brotli; run it only to update the bundled files.
set -euo pipefail

version=5.3.0
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out="$here/../../assets/fonts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "@fontsource-variable/plus-jakarta-sans@$version" >/dev/null)
tar -xzf "$work"/fontsource-variable-plus-jakarta-sans-"$version".tgz -C "$work"

mkdir -p "$out"
/usr/bin/python3 "$here/woff2_to_ttf.py" "$work/package/files/plus-jakarta-sans-latin-wght-normal.woff2" \
  "$out/PlusJakartaSans-Latin.ttf"
/usr/bin/python3 "$here/woff2_to_ttf.py" "$work/package/files/plus-jakarta-sans-latin-ext-wght-normal.woff2" \
  "$out/PlusJakartaSans-LatinExt.ttf"
cp "$work/package/LICENSE" "$out/OFL.txt"
