#!/usr/bin/env bash
# Prints the notices that the libraries linked into the shipped binaries and the embedded
# fonts ask binary distributions to carry (TRUKO itself is under the GPL, LICENSE).
#   third_party_notices.sh <root> <library sources folder> windows|linux
set -euo pipefail
root="$1"; src="$2"; platform="$3"
section() { # title file...
  local title="$1"; shift
  printf '\n==============================================================================\n%s\n' "$title"
  printf '==============================================================================\n\n'
  for f in "$@"; do cat "$f"; printf '\n'; done
}
case "$platform" in
  windows) what="TRUKO for Windows"; binaries="The module"; licence="LICENSE.txt" ;;
  linux) what="TRUKO for Linux"; binaries="The plug-ins and programs"; licence="LICENSE" ;;
  *) echo "third_party_notices.sh: windows or linux, not '$platform'" >&2; exit 2 ;;
esac
cat <<HEAD
$what: third-party notices

TRUKO is free software under the GNU General Public License, version 3 ($licence). It is
built with the JUCE framework and the VST3 SDK, both used under the GPL version 3, and links
in the C++ runtime of GCC (under the GCC Runtime Library Exception). $binaries
also contain the following libraries and fonts, under the licences below.
HEAD
section "FLAC (libFLAC)" "$src"/flac-*/COPYING.Xiph
section "libjpeg-turbo" "$src"/libjpeg-turbo-*/LICENSE.md "$src"/libjpeg-turbo-*/README.ijg
section "libpng" "$src"/libpng1.6-*/LICENSE
if [ "$platform" = windows ]; then
  section "zlib (as packaged for MinGW-w64 by Debian)" /usr/share/doc/libz-mingw-w64-dev/copyright
  section "MinGW-w64 runtime and winpthreads (as packaged by Debian)" /usr/share/doc/mingw-w64-x86-64-dev/copyright
else
  section "zlib" "$src"/zlib-*/LICENSE
  section "FreeType (used under the FreeType License)" "$src"/freetype-*/docs/FTL.TXT
fi
section "Montserrat (font)" "$root/resources/fonts/OFL-Montserrat.txt"
section "Jost (font)" "$root/resources/fonts/OFL-Jost.txt"
