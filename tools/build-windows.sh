#!/usr/bin/env bash
# Cross-builds the 64-bit Windows VST3 on Debian with MinGW-w64, into build-windows/:
#   build-windows/Truko_artefacts/Release/VST3/TRUKO.vst3   (Contents/x86_64-win/TRUKO.vst3)
#   build-windows/truko-render.exe, truko-snapshot.exe, truko-testhost.exe and the test programs.
# Installs what it needs (only what is missing). libpng, libjpeg-turbo and FLAC are built once
# for Windows from Debian's own source packages into build-windows/deps/prefix.
#   --package   also writes dist/TRUKO-<version>-windows-x64.zip and the setup program
#               dist/TRUKO-<version>-windows-x64-setup.exe (NSIS), and refreshes dist/SHA256SUMS
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TRUKO_WINDOWS_BUILD_DIR:-$root/build-windows}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
package=0
[ "${1:-}" = "--package" ] && package=1
if [ "$package" = 1 ]; then
  # Refused before a long build, not after it.
  . "$root/tools/common/release.sh"
  release_check_changelog "$root" "$(release_version "$root")"
fi

bash "$root/tools/setup.sh" > /dev/null
packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 dpkg-dev googletest zip unzip xvfb python3 python3-pil
          openbox xdotool nsis)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

toolchain="$root/cmake/toolchains/windows-x64-mingw.cmake"
deps="$build/deps"
prefix="$deps/prefix"

# --- Codec libraries, once -------------------------------------------------------------
if [ ! -f "$prefix/.complete" ]; then
  echo "== Building libpng, libjpeg-turbo and FLAC for Windows (once)"
  rm -rf "$deps"
  . "$root/tools/common/debian-sources.sh"
  debian_fetch_sources "$deps" libpng1.6 libjpeg-turbo flac

  cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
         -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$deps/src"/libjpeg-turbo-*/ -B "$deps/build-jpeg" "${cross[@]}" -DWITH_SIMD=0 -DENABLE_SHARED=0 \
        -DWITH_TURBOJPEG=0 > /dev/null
  cmake --build "$deps/build-jpeg" --target install > /dev/null
  # JUCE's JPEG loader includes libjpeg's internal header, which is not installed.
  cp "$deps/src"/libjpeg-turbo-*/jpegint.h "$prefix/include/"
  cmake -S "$deps/src"/libpng1.6-*/ -B "$deps/build-png" "${cross[@]}" -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF > /dev/null
  cmake --build "$deps/build-png" --target install > /dev/null
  cmake -S "$deps/src"/flac-*/ -B "$deps/build-flac" "${cross[@]}" -DBUILD_SHARED_LIBS=OFF -DBUILD_PROGRAMS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF \
        -DBUILD_CXXLIBS=OFF > /dev/null
  cmake --build "$deps/build-flac" --target install > /dev/null
  # MinGW's zlib (libz-mingw-w64-dev) comes without a pkg-config file; libpng's asks for one.
  zlib_version="$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' /usr/x86_64-w64-mingw32/include/zlib.h)"
  printf 'Name: zlib\nDescription: zlib for MinGW-w64 (Debian libz-mingw-w64-dev)\nVersion: %s\nLibs: -lz\nCflags:\n' \
    "$zlib_version" > "$prefix/lib/pkgconfig/zlib.pc"
  touch "$prefix/.complete"
fi

# --- The product, the render tool and the tests, for Windows ------------------------------
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTRUKO_WINDOWS_DEPS="$prefix" \
      -DCMAKE_BUILD_TYPE=Release -DTRUKO_BUILD_STANDALONE=OFF > /dev/null
cmake --build "$build" --target Truko_VST3 truko-render truko-snapshot truko-testhost truko_engine_tests truko_unit_tests truko_state_tests \
      truko_host_tests truko_render_tests truko_boundary_tests -j"$(nproc)"

if [ "$package" = 1 ]; then
  . "$root/tools/common/release.sh"
  version="$(release_version "$root")"
  release_check_changelog "$root" "$version"
  stage="$build/package/TRUKO-$version-windows-x64"
  rm -rf "$stage"
  mkdir -p "$stage" "$root/dist"
  cp -r "$build/Truko_artefacts/Release/VST3/TRUKO.vst3" "$stage/"
  # Shipped without its symbols (the exports a host needs stay).
  x86_64-w64-mingw32-strip --strip-unneeded "$stage/TRUKO.vst3/Contents/x86_64-win/TRUKO.vst3"
  cp "$root/LICENSE" "$stage/LICENSE.txt"
  bash "$root/tools/common/third_party_notices.sh" "$root" "$deps/src" windows > "$stage/THIRD-PARTY-NOTICES.txt"
  sed "s/@VERSION@/$version/g" "$root/resources/windows/INSTALL.txt" > "$stage/INSTALL.txt"
  zip_file="$root/dist/TRUKO-$version-windows-x64.zip"
  rm -f "$zip_file"
  (cd "$stage/.." && zip -qr -X "$zip_file" "$(basename "$stage")")
  echo "Package: $zip_file"

  # The setup program (NSIS): the same bundle and licence.
  setup_file="$root/dist/TRUKO-$version-windows-x64-setup.exe"
  rm -f "$setup_file"
  makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup_file" \
           -DSIZE_KB="$(du -sk "$stage/TRUKO.vst3" | cut -f1)" "$root/resources/windows/installer.nsi"
  echo "Package: $setup_file"
  release_checksums "$root/dist"
fi
