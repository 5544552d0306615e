#!/usr/bin/env bash
# Opens the Windows test host (truko-testhost.exe) under Wine at 150 % display scaling with the
# editor size set to 200 % in the user's settings, on a screen of the given size, and prints
# the host window's size as the window system has it ("WxH"). Run under xvfb-run by
# test-windows.sh:  editor_size_check.sh <build-windows> <wine> <log>
set -uo pipefail
build="$1"; wine="$2"; log="$3"
settings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/kelVOX/TRUKO"
mkdir -p "$settings"
echo '<TRUKOSettings editorSize="200"/>' > "$settings/Settings.xml"
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f > /dev/null 2>&1
. "$(dirname "$0")/testhost.sh"
start_wine_testhost "$wine" "$build" "$log"
sleep 2
[ -n "$window" ] && xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p'
kill "$host_pid" "$openbox_pid" 2> /dev/null
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f > /dev/null 2>&1
rm -f "$settings/Settings.xml"
wineserver -k 2> /dev/null || true
