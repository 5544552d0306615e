#!/usr/bin/env bash
# Fetches the typefaces the editor uses from the npm registry (SIL OFL 1.1) into
# resources/fonts, with their licence. The files are committed; run this to refresh them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
npm pack --silent @expo-google-fonts/montserrat@0.4.2 @expo-google-fonts/jost@0.4.2 > /dev/null
for f in *.tgz; do mkdir -p "${f%.tgz}" && tar xzf "$f" -C "${f%.tgz}"; done
m=expo-google-fonts-montserrat-0.4.2/package
j=expo-google-fonts-jost-0.4.2/package
out="$root/resources/fonts"
mkdir -p "$out"
cp "$m/500Medium/Montserrat_500Medium.ttf" "$out/MontserratMedium.ttf"
cp "$m/700Bold/Montserrat_700Bold.ttf" "$out/MontserratBold.ttf"
cp "$m/300Light/Montserrat_300Light.ttf" "$out/MontserratLight.ttf"
cp "$j/900Black/Jost_900Black.ttf" "$out/JostBlack.ttf"
cp "$m/LICENSE_FONT" "$out/OFL-Montserrat.txt"
cp "$j/LICENSE_FONT" "$out/OFL-Jost.txt"
echo "fonts written to $out"
