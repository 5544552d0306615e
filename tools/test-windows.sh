#!/usr/bin/env bash
# Tests the Windows build (tools/build-windows.sh --package first) under Wine, beside the Linux
# build (tools/build.sh first):
#  - the VST3 module and the programs import only DLLs every Windows 10/11 has, and the module
#    exports the VST3 entry points;
#  - the unit, state, host conformance, render tool and host boundary tests as Windows programs;
#  - the demo loop rendered through the Windows module matches the Linux render;
#  - a state and a preset written on each platform read back on the other;
#  - the VST3 in the release zip loads;
#  - the setup program installs silently in a fresh prefix, replaces an older bundle whole,
#    registers its uninstaller, and the uninstaller leaves the user's presets;
#  - the editor's pictures on Windows (also at 150 % display scaling), with their pixel
#    differences from the Linux ones;
#  - the editor's accessibility tree (roles, titles, values, states, actions) is the Linux one;
#  - a name typed into the editor embedded in a host window (truko-testhost.exe, openbox,
#    real X input through Wine) is the name saved, and its letters fire no shortcut;
#  - at 150 % display scaling with 200 % chosen, the host window is as large as both together,
#    or the largest size that fits the screen.
# Wine runs in a prefix of its own inside build-windows (presets land in its %APPDATA%).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TRUKO_WINDOWS_BUILD_DIR:-$root/build-windows}"
linux_build="${TRUKO_BUILD_DIR:-$root/build}"

if [ -z "${TRUKO_UNDER_XVFB:-}" ]; then
  # Wine needs a display even for console programs.
  TRUKO_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine="$(command -v /usr/lib/wine/wine64 wine64 wine | head -n 1)"
winpath() { echo "Z:$1"; }
work="$build/test-work"
rm -rf "$work"
mkdir -p "$work"

passed=0
failed=()
report() { # name status
  if [ "$2" = 0 ]; then passed=$((passed + 1)); echo "[ PASS ] $1"; else failed+=("$1"); echo "[ FAIL ] $1"; fi
}

# --- What the binaries import and export --------------------------------------------------
module="$build/Truko_artefacts/Release/VST3/TRUKO.vst3/Contents/x86_64-win/TRUKO.vst3"
allowed='^(kernel32|user32|gdi32|ole32|oleaut32|advapi32|shell32|shlwapi|comdlg32|comctl32|imm32|version|winmm|wininet|ws2_32|wsock32|dxgi|d2d1|dwrite|opengl32|msvcrt|crypt32|bcrypt|setupapi|uxtheme|dwmapi|rpcrt4|secur32|winhttp|iphlpapi|netapi32|userenv|usp10)\.dll$'
imports_ok=0
for binary in "$module" "$build/truko-render.exe" "$build"/tests/*.exe; do
  [ -f "$binary" ] || { echo "missing: $binary"; imports_ok=1; continue; }
  while read -r dll; do
    if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -qE "$allowed"; then
      echo "$(basename "$binary") imports $dll, which Windows does not have"; imports_ok=1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p')
done
report "binaries import only Windows system DLLs" $imports_ok
exports="$(x86_64-w64-mingw32-objdump -p "$module" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')"
exports_ok=0
for entry in GetPluginFactory InitDll ExitDll; do
  echo "$exports" | grep -q "\b$entry\b" || { echo "the module does not export $entry"; exports_ok=1; }
done
report "the module exports GetPluginFactory, InitDll and ExitDll" $exports_ok

# --- The test programs ---------------------------------------------------------------------
"$wine" wineboot --init > /dev/null 2>&1
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f > /dev/null 2>&1
presets="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/kelVOX"
for program in truko_engine_tests truko_unit_tests truko_state_tests truko_host_tests truko_render_tests truko_boundary_tests; do
  # Each program starts with no presets, as each Linux test program has a home of its own.
  rm -rf "$presets"
  log="$work/$program.log"
  "$wine" "$build/tests/$program.exe" --gtest_brief=1 > "$log" 2>&1
  status=$?
  grep -E "^\[  (PASSED|FAILED) +\]|tests? ran" "$log" | sed "s/^/  $program: /"
  [ $status = 0 ] || tail -n 40 "$log"
  report "$program (Windows)" $status
done

# --- Same sound ----------------------------------------------------------------------------
demo="$root/resources/demo/drum-loop.wav"
"$linux_build/truko-render" "$demo" "$work/linux.wav" --bits 32 > /dev/null
"$wine" "$build/truko-render.exe" "$(winpath "$demo")" "$(winpath "$work/windows.wav")" --bits 32 \
        --plugin "$(winpath "$build/Truko_artefacts/Release/VST3/TRUKO.vst3")" > "$work/render.log" 2>&1
/usr/bin/python3 "$root/tools/windows/compare_wav.py" "$work/linux.wav" "$work/windows.wav" 1e-5
report "the demo loop sounds the same through the Windows module (<= 1e-5)" $?

# --- Same state and presets on both platforms ------------------------------------------------
exchange="$work/exchange"
mkdir -p "$exchange"
TRUKO_EXCHANGE_DIR="$exchange" "$linux_build/tests/truko_host_tests" --gtest_filter='CrossPlatform.Writes*' --gtest_brief=1 > "$work/cross-linux-write.log" 2>&1
write_linux=$?
TRUKO_EXCHANGE_DIR="$(winpath "$exchange")" "$wine" "$build/tests/truko_host_tests.exe" --gtest_filter='CrossPlatform.*' --gtest_brief=1 > "$work/cross-windows.log" 2>&1
windows_side=$?
TRUKO_EXCHANGE_DIR="$exchange" "$linux_build/tests/truko_host_tests" --gtest_filter='CrossPlatform.Reads*' --gtest_brief=1 > "$work/cross-linux-read.log" 2>&1
read_linux=$?
[ $write_linux = 0 ] && [ $windows_side = 0 ] && [ $read_linux = 0 ]; cross=$?
[ $cross = 0 ] || cat "$work"/cross-*.log
report "states and presets written on one platform read back on the other" $cross

# --- The release zip -------------------------------------------------------------------------
zip_file="$(ls -t "$root"/dist/TRUKO-*-windows-x64.zip 2>/dev/null | head -n 1)"
if [ -n "$zip_file" ]; then
  unzip -q -o "$zip_file" -d "$work/unzipped"
  bundle="$(find "$work/unzipped" -maxdepth 2 -name TRUKO.vst3 -type d | head -n 1)"
  TRUKO_TEST_VST3="$(winpath "$bundle")" "$wine" "$build/tests/truko_host_tests.exe" \
      --gtest_filter='HostConformance.ModuleDescribesThePlugIn:HostConformance.ProcessesAtEverySampleRateAndBlockSize' \
      --gtest_brief=1 > "$work/zip.log" 2>&1
  status=$?
  for f in INSTALL.txt LICENSE.txt; do [ -f "$(dirname "$bundle")/$f" ] || { echo "the zip has no $f"; status=1; }; done
  [ $status = 0 ] || cat "$work/zip.log"
  report "the VST3 from $(basename "$zip_file") loads" $status
else
  report "a release zip exists (tools/build-windows.sh --package)" 1
fi

# --- The setup program, as a user installs it ---------------------------------------------------
# In a fresh Wine prefix of its own: a silent install, then a second one over it (as an update
# does, with a file an older version left in the bundle), a render through the installed
# module, the Add/Remove Programs entry, and the uninstaller run as Windows runs it silently,
# with a user preset saved before it.
setup_file="$(ls -t "$root"/dist/TRUKO-*-windows-x64-setup.exe 2>/dev/null | head -n 1)"
if [ -n "$setup_file" ]; then
  install_prefix="$build/wine-install-prefix"
  rm -rf "$install_prefix"
  in_prefix() { WINEPREFIX="$install_prefix" "$@"; }
  in_prefix "$wine" wineboot --init > /dev/null 2>&1
  drive="$install_prefix/drive_c"
  installed="$drive/Program Files/Common Files/VST3/TRUKO.vst3"
  uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TRUKO'
  setup_ok=0
  # Another vendor's plug-in in the same folder, which nothing of ours may touch.
  other="$drive/Program Files/Common Files/VST3/Other Vendor.vst3/Contents/x86_64-win"
  mkdir -p "$other" && echo "not ours" > "$other/Other Vendor.vst3"
  other_intact() { [ "$(cat "$other/Other Vendor.vst3" 2>/dev/null)" = "not ours" ]; }
  staged_module="$(ls -d "$build"/package/TRUKO-*-windows-x64 | head -n 1)/TRUKO.vst3/Contents/x86_64-win/TRUKO.vst3"
  in_prefix "$wine" "$(winpath "$setup_file")" /S; in_prefix wineserver -w
  [ -f "$installed/Contents/x86_64-win/TRUKO.vst3" ] || { echo "  the silent setup put no module in Common Files\\VST3"; setup_ok=1; }
  mkdir -p "$installed/Contents/x86_64-win" && touch "$installed/Contents/x86_64-win/left-by-an-older-version.dll"
  in_prefix "$wine" "$(winpath "$setup_file")" /S; in_prefix wineserver -w
  [ ! -e "$installed/Contents/x86_64-win/left-by-an-older-version.dll" ] || { echo "  a second setup kept the old bundle's files"; setup_ok=1; }
  [ "$(ls "$drive/Program Files/Common Files/VST3" | grep -ci truko)" = 1 ] || { echo "  the VST3 folder holds: $(ls "$drive/Program Files/Common Files/VST3")"; setup_ok=1; }
  other_intact || { echo "  another vendor's plug-in was touched"; setup_ok=1; }
  cmp -s "$installed/Contents/x86_64-win/TRUKO.vst3" "$staged_module" || { echo "  the installed module is not the one packaged"; setup_ok=1; }
  [ -f "$drive/Program Files/kelVOX/TRUKO/THIRD-PARTY-NOTICES.txt" ] || { echo "  no third-party notices beside the uninstaller"; setup_ok=1; }
  report "the setup program installs silently where hosts look, and a second run replaces the bundle whole" $setup_ok

  in_prefix "$wine" "$build/truko-render.exe" "$(winpath "$demo")" "$(winpath "$work/installed.wav")" --bits 32 \
            --plugin "C:\\Program Files\\Common Files\\VST3\\TRUKO.vst3" > "$work/installed-render.log" 2>&1
  render_ok=$?
  [ $render_ok = 0 ] || cat "$work/installed-render.log"
  [ $render_ok = 0 ] && /usr/bin/python3 "$root/tools/windows/compare_wav.py" "$work/linux.wav" "$work/installed.wav" 0
  report "the installed module renders the demo identically to the Linux render" $?

  in_prefix "$wine" reg query "$uninstall_key" > "$work/uninstall-entry.txt" 2>&1
  entry_ok=0
  entry_value() { tr -d '\r' < "$work/uninstall-entry.txt" | sed -n "s/^ *$1 *REG_[A-Z]* *//p"; }
  version="$(sed -n 's/^project(TRUKO VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
  [ "$(entry_value DisplayName)" = "TRUKO $version (VST3, 64-bit)" ] || { echo "  DisplayName: $(entry_value DisplayName)"; entry_ok=1; }
  [ "$(entry_value DisplayVersion)" = "$version" ] || { echo "  DisplayVersion: $(entry_value DisplayVersion)"; entry_ok=1; }
  [ "$(entry_value Publisher)" = "kelVOX" ] || { echo "  Publisher: $(entry_value Publisher)"; entry_ok=1; }
  [ -n "$(entry_value EstimatedSize)" ] || { echo "  no EstimatedSize"; entry_ok=1; }
  uninstaller="$(entry_value UninstallString | sed 's/^"\(.*\)"$/\1/')"
  [ -f "$drive$(echo "${uninstaller#C:}" | tr '\\' '/')" ] || { echo "  UninstallString names no file: $uninstaller"; entry_ok=1; }
  [ "$(entry_value QuietUninstallString)" = "\"$uninstaller\" /S" ] || { echo "  QuietUninstallString: $(entry_value QuietUninstallString)"; entry_ok=1; }
  [ $entry_ok = 0 ] || cat "$work/uninstall-entry.txt"
  report "Add/Remove Programs lists TRUKO with its version, publisher and uninstall commands" $entry_ok

  user_presets="$drive/users/$(id -un)/AppData/Roaming/kelVOX/TRUKO/Presets/User"
  mkdir -p "$user_presets"
  cp "$root/resources/presets/Default.kel" "$user_presets/Saved Before Uninstall.kel"
  quiet="$(tr -d '\r' < "$work/uninstall-entry.txt" | sed -n 's/^ *QuietUninstallString *REG_SZ *"\(.*\)" \/S$/\1/p')"
  in_prefix "$wine" "$quiet" /S; in_prefix wineserver -w
  uninstall_ok=0
  [ -n "$quiet" ] || { echo "  no quiet uninstall command to run"; uninstall_ok=1; }
  [ ! -e "$installed" ] || { echo "  the module is still there"; uninstall_ok=1; }
  [ ! -e "$drive/Program Files/kelVOX" ] || { echo "  the program folder is still there"; uninstall_ok=1; }
  # Wine's registry may take a moment to show what the uninstaller's last step did.
  for i in $(seq 1 20); do
    in_prefix "$wine" reg query "$uninstall_key" > "$work/uninstall-entry-after.txt" 2>&1
    grep -q "Unable to find" "$work/uninstall-entry-after.txt" && break
    sleep 0.5
  done
  grep -q "Unable to find" "$work/uninstall-entry-after.txt" || { echo "  the uninstall entry is still there:"; cat "$work/uninstall-entry-after.txt"; uninstall_ok=1; }
  other_intact || { echo "  another vendor's plug-in was touched"; uninstall_ok=1; }
  cmp -s "$user_presets/Saved Before Uninstall.kel" "$root/resources/presets/Default.kel" || { echo "  the user's preset is gone"; uninstall_ok=1; }
  report "the silent uninstaller removes the module and its entry and leaves the user's presets" $uninstall_ok
  in_prefix wineserver -k 2> /dev/null || true
else
  report "a setup program exists (tools/build-windows.sh --package)" 1
fi

# --- The editor on Windows -------------------------------------------------------------------
# Both start with no user presets (the browser lists them): the Linux one in a home of its own.
mkdir -p "$work/pictures-linux" "$work/pictures-windows" "$work/pictures-windows-150" "$work/linux-home"
rm -rf "$presets"
HOME="$work/linux-home" XDG_CONFIG_HOME="$work/linux-home/.config" "$linux_build/truko-snapshot" "$work/pictures-linux" > /dev/null 2>&1
"$wine" "$build/truko-snapshot.exe" "$(winpath "$work/pictures-windows")" > "$work/snapshot.log" 2>&1
shots=$?
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f > /dev/null 2>&1
"$wine" "$build/truko-snapshot.exe" "$(winpath "$work/pictures-windows-150")" --scale 1.5 >> "$work/snapshot.log" 2>&1
shots=$((shots + $?))
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f > /dev/null 2>&1
echo "Editor pictures, Linux against Windows ($work/pictures-*):"
/usr/bin/python3 "$root/tools/windows/compare_png.py" "$work/pictures-linux" "$work/pictures-windows" 0.5 > "$work/pictures.txt"
pictures=$?
sed 's/^/  /' "$work/pictures.txt"
[ $shots = 0 ] && [ $pictures = 0 ] && [ -f "$work/pictures-windows-150/editor-default.png" ]
report "the editor draws under Windows as on Linux (text included), at 100 % and 150 %" $?

# --- The editor as a screen reader reads it ----------------------------------------------------
# The accessibility tree (roles, titles, values, states, actions) of the editor, both panels, the
# preset browser, the A/B menu and the save dialog, read through JUCE's handlers in the Windows
# build (the ones UI Automation asks) is the Linux build's, line for line; the Linux editor tests
# check that tree control by control.
HOME="$work/linux-home" XDG_CONFIG_HOME="$work/linux-home/.config" "$linux_build/truko-snapshot" --tree > "$work/tree-linux.txt" 2>/dev/null
"$wine" "$build/truko-snapshot.exe" --tree 2>/dev/null | tr -d '\r' > "$work/tree-windows.txt"
tree_ok=0
grep -q 'slider "Drive" = ' "$work/tree-windows.txt" || { echo "the Windows tree has no Drive slider"; tree_ok=1; }
diff "$work/tree-linux.txt" "$work/tree-windows.txt" || tree_ok=1
report "the editor's accessibility tree under Windows is the Linux one" $tree_ok

# --- Typing into the editor embedded in a host window ------------------------------------------
rm -rf "$presets"
. "$root/tools/windows/testhost.sh"
start_wine_testhost "$wine" "$build" "$work/testhost.log"
typed_name="Big Amp Crunch Mix Pi bass cimpa"
if [ -n "$window" ]; then
  xdotool windowactivate --sync "$window" > /dev/null 2>&1; sleep 1.5
  xdotool mousemove --window "$window" 256 32 click 1; sleep 0.8
  xdotool mousemove --window "$window" 125 425 click 1; sleep 1
  xdotool type --delay 40 "$typed_name"; sleep 0.3
  xdotool key Return
  # Saving under Wine can take a while: wait for the file rather than a fixed time.
  for i in $(seq 1 40); do [ -f "$presets/TRUKO/Presets/User/$typed_name.kel" ] && break; sleep 0.5; done
  sleep 0.5
fi
typed_ok=0
[ -f "$presets/TRUKO/Presets/User/$typed_name.kel" ] || { echo "saved: $(ls "$presets/TRUKO/Presets/User" 2>&1)"; typed_ok=1; }
for id in bypassOn trukoSwitch; do
  index="$(sed -n "s/^PARAMETER \([0-9]*\) $id\r*\$/\1/p" "$work/testhost.log")"
  [ -n "$index" ] || { echo "the host listed no $id"; typed_ok=1; continue; }
  grep -q "^CHANGE $index " "$work/testhost.log" && { echo "typing changed $id"; typed_ok=1; }
done
kill "$host_pid" "$openbox_pid" 2> /dev/null
report "a name typed into the embedded editor under Wine is the name saved, and fires no shortcut" $typed_ok

# --- The editor's size at 150 % display scaling ------------------------------------------------
# 200 % chosen: 1536 x 1584 on a screen that holds it; on a 1280 x 1024 one the largest size
# that fits (125 %: 960 x 990).
wineserver -k 2> /dev/null || true
size_ok=0
for case in "2400x1800 1536x1584" "1280x1024 960x990"; do
  screen="${case% *}"; expected="${case#* }"
  got="$(xvfb-run -a -s "-screen 0 ${screen}x24" bash "$root/tools/windows/editor_size_check.sh" "$build" "$wine" "$work/size-$screen.log")"
  echo "  screen $screen: the host window is ${got:-not shown} (expected $expected)"
  [ "$got" = "$expected" ] || size_ok=1
done
report "at 150 % display scaling the 200 % editor's window is 1536 x 1584, or the largest size that fits" $size_ok

wineserver -k 2> /dev/null || true
echo
echo "Windows tests: ${passed} passed, ${#failed[@]} failed"
for f in "${failed[@]}"; do echo "  failed: $f"; done
[ ${#failed[@]} = 0 ]
