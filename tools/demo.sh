#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds TRUKO and renders the bundled demo loop through the
# built VST3 module: out/drum-loop-truko.wav.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TRUKO_BUILD_DIR:-$root/build}"

bash "$root/tools/setup.sh"
# The demo needs the VST3 module and the render tool only.
bash "$root/tools/build.sh" Truko_VST3 truko-render

mkdir -p "$root/out"
"$build/truko-render" "$root/resources/demo/drum-loop.wav" "$root/out/drum-loop-truko.wav" \
    --set Drive=7 --set Mode=TRUKO --set Level=-3 --set "Global Mix=80" "$@"
echo "Rendered $root/out/drum-loop-truko.wav"
