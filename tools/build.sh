#!/usr/bin/env bash
# Configures and builds everything (plug-ins, render tool, tests, benchmark) in ./build, or only
# the targets named: bash tools/build.sh Truko_VST3 truko-render
#   --package   builds everything, then writes the Debian package, the Linux tarball and
#               dist/SHA256SUMS (tools/package-linux.sh)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Let ccache reuse objects between clones of the repository in other folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="${TRUKO_BUILD_DIR:-$root/build}"
package=0
if [ "${1:-}" = "--package" ]; then
    package=1
    shift
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
if [ "$#" -gt 0 ]; then
    cmake --build "$build" -j"$(nproc)" --target "$@"
else
    cmake --build "$build" -j"$(nproc)"
fi
if [ "$package" = 1 ]; then
    bash "$root/tools/package-linux.sh"
fi
