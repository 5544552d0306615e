#!/usr/bin/env bash
# Renders the editor's pictures from their SVG sources (tools/artwork) into resources/images,
# with the product's own fonts. Needs rsvg-convert (Debian librsvg2-bin).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
conf="$(mktemp -d)"
trap 'rm -rf "$conf"' EXIT
cat > "$conf/fonts.conf" <<XML
<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>$root/resources/fonts</dir><cachedir>$conf/cache</cachedir></fontconfig>
XML
export FONTCONFIG_FILE="$conf/fonts.conf"
for svg in "$root"/tools/artwork/*.svg; do
  name="$(basename "$svg" .svg)"
  rsvg-convert "$svg" -o "$root/resources/images/$name.png"
  echo "rendered $name.png"
done
