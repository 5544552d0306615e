#!/usr/bin/env bash
# Configures and builds everything (plug-ins, render tool, tests, benchmark) in ./build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TRUKO_BUILD_DIR:-$root/build}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"
