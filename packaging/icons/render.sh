#!/usr/bin/env bash
# Renders the PNG sizes of the hicolor theme from kt730-config.svg; run it after changing the
# drawing and commit the PNGs with it (the build uses the committed PNGs, so it needs no renderer).
set -euo pipefail
cd "$(dirname "$0")"
command -v rsvg-convert >/dev/null || { echo "needs rsvg-convert (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" kt730-config.svg -o "kt730-config-$size.png"
done
