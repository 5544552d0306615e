#!/usr/bin/env bash
# Prints the notices the Windows module's statically linked libraries and embedded fonts ask
# binary distributions to carry (the module itself is under the GPL, LICENSE.txt).
#   third_party_notices.sh <root> <codec sources folder>
set -euo pipefail
root="$1"; src="$2"
section() { # title file...
  local title="$1"; shift
  printf '\n==============================================================================\n%s\n' "$title"
  printf '==============================================================================\n\n'
  for f in "$@"; do cat "$f"; printf '\n'; done
}
cat <<'HEAD'
TRUKO for Windows: third-party notices

TRUKO is free software under the GNU General Public License, version 3 (LICENSE.txt). It is
built with the JUCE framework and the VST3 SDK, both used under the GPL version 3. The module
also contains the following libraries and fonts, under the licences below.
HEAD
section "FLAC (libFLAC)" "$src"/flac-*/COPYING.Xiph
section "libjpeg-turbo" "$src"/libjpeg-turbo-*/LICENSE.md "$src"/libjpeg-turbo-*/README.ijg
section "libpng" "$src"/libpng1.6-*/LICENSE
section "zlib (as packaged for MinGW-w64 by Debian)" /usr/share/doc/libz-mingw-w64-dev/copyright
section "MinGW-w64 runtime and winpthreads (as packaged by Debian)" /usr/share/doc/mingw-w64-x86-64-dev/copyright
section "Montserrat (font)" "$root/resources/fonts/OFL-Montserrat.txt"
section "Jost (font)" "$root/resources/fonts/OFL-Jost.txt"
