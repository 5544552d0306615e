#!/usr/bin/env bash
# Whether a screen reader outside the plug-in's process can read its editor under Wine: builds
# tools/windows/uia-walk.c with MinGW, opens the Windows VST3 in the Windows test host under
# Wine and walks the host window's UI Automation tree from a second process. Needs a display
# (run it under xvfb-run) and the Windows build (tools/build-windows.sh).
#   xvfb-run -a bash tools/windows/uia-walk.sh
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-windows"
work="$build/test-work/uia"
mkdir -p "$work"
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
wine="$(command -v /usr/lib/wine/wine64 wine64 wine | head -n 1)"
x86_64-w64-mingw32-gcc -O1 -municode -o "$work/uia-walk.exe" "$root/tools/windows/uia-walk.c" -lole32 -loleaut32 -static || exit 1

# shellcheck source=tools/windows/testhost.sh
source "$root/tools/windows/testhost.sh"
start_wine_testhost "$wine" "$build" "$work/host.log"
trap 'kill "$host_pid" "$openbox_pid" 2> /dev/null || true; WINEPREFIX="$WINEPREFIX" wineserver -k 2> /dev/null || true' EXIT
if timeout 60 "$wine" "$work/uia-walk.exe" > "$work/tree.txt" 2>&1; then
  cat "$work/tree.txt"
else
  status=$?
  cat "$work/tree.txt"
  [ "$status" = 124 ] && echo "the UI Automation client got no answer from the plug-in's window within 60 s"
  exit 1
fi
