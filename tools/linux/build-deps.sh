#!/usr/bin/env bash
# Builds the libraries the Linux binaries link in rather than ask of the system (zlib, libpng,
# libjpeg-turbo, FLAC and FreeType) from Debian's own source packages, as static,
# position-independent libraries, into <folder>/prefix. Once: a finished prefix is marked
# .complete (with what it was built by) and kept.
#   build-deps.sh <folder>
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deps="$(realpath -m "${1:?usage: build-deps.sh <folder>}")"
prefix="$deps/prefix"
. "$root/tools/common/debian-sources.sh"
# A finished prefix is kept while this script and the release it was built for stay the same.
stamp="$(sha256sum "$0" | cut -d' ' -f1) $(debian_codename)"
[ -f "$prefix/.complete" ] && [ "$(cat "$prefix/.complete")" = "$stamp" ] && exit 0

echo "== Building zlib, libpng, libjpeg-turbo, FLAC and FreeType to link in (once)"
rm -rf "$deps"
debian_fetch_sources "$deps" zlib libpng1.6 libjpeg-turbo flac freetype
src="$deps/src"
jobs="$(nproc)"
quiet() { "$@" > "$deps/last-step.log" 2>&1 || { cat "$deps/last-step.log" >&2; return 1; }; }
source_of() { find "$src" -maxdepth 1 -type d -name "$1" | head -n 1; } # the unpacked source package

# zlib: its own configure script, static only.
(cd "$(source_of 'zlib-*')" && quiet env CC="ccache gcc" CFLAGS="-O2 -fPIC" ./configure --static --prefix="$prefix" --libdir="$prefix/lib" &&
 quiet make -j"$jobs" install)

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_PREFIX_PATH="$prefix"
        -DBUILD_SHARED_LIBS=OFF)
build_with_cmake() { # name source-glob options...
  local name="$1" source
  source="$(source_of "$2")"
  shift 2
  quiet cmake -S "$source" -B "$deps/build-$name" "${common[@]}" "$@"
  quiet cmake --build "$deps/build-$name" --target install -j"$jobs"
}
build_with_cmake png 'libpng1.6-*' -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix"
# (libjpeg-turbo resolves a relative libdir against the working folder, not the prefix.)
build_with_cmake jpeg 'libjpeg-turbo-*' -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DENABLE_SHARED=0 -DWITH_TURBOJPEG=0 -DWITH_SIMD=0
# JUCE's JPEG loader includes libjpeg's internal header, which is not installed.
cp "$(source_of 'libjpeg-turbo-*')/jpegint.h" "$prefix/include/"
build_with_cmake flac 'flac-*' -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
                 -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF
# FreeType reads the fonts the editor embeds: none of its optional decoders is needed, and its
# gzip reader uses the zlib above (not a copy of its own, whose names would clash with it).
build_with_cmake freetype 'freetype-*' -DFT_REQUIRE_ZLIB=TRUE -DZLIB_ROOT="$prefix" -DFT_DISABLE_BZIP2=TRUE \
                 -DFT_DISABLE_PNG=TRUE -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE

# Only the static libraries, so that nothing can link the shared ones by mistake.
find "$prefix/lib" -name '*.so*' -delete
for pc in zlib libpng libjpeg flac freetype2; do
  libs="$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --libs-only-L "$pc" 2>&1)" &&
    [ "$(echo $libs)" = "-L$prefix/lib" ] || { echo "build-deps: $pc.pc is missing or points elsewhere ($libs)" >&2; exit 1; }
done
echo "$stamp" > "$prefix/.complete"
