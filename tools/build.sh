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
    # A package holds everything, so everything is built; the changelog is checked first.
    if [ "$#" -gt 0 ]; then
        echo "build.sh: --package builds everything; name no targets with it" >&2
        exit 2
    fi
    . "$root/tools/common/release.sh"
    release_check_changelog "$root" "$(release_version "$root")"
fi
for arg in "$@"; do
    case "$arg" in -*) echo "build.sh: unknown option $arg (only --package, first)" >&2; exit 2 ;; esac
done

# The libraries the binaries link in rather than ask of the system, built once from Debian's
# source packages.
bash "$root/tools/linux/build-deps.sh" "$build/deps"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRUKO_LINUX_DEPS="$build/deps/prefix"
if [ "$#" -gt 0 ]; then
    cmake --build "$build" -j"$(nproc)" --target "$@"
else
    cmake --build "$build" -j"$(nproc)"
fi
if [ "$package" = 1 ]; then
    bash "$root/tools/package-linux.sh"
fi
