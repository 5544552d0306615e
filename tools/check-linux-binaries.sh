#!/usr/bin/env bash
# What every shipped Linux binary (the VST3 and LV2 modules, the Standalone, truko-render) asks
# of the machine it runs on, read from the binary itself (objdump -p / -T):
#  - the libraries it needs (DT_NEEDED): only the C library's and the desktop's, so that it
#    loads on any distribution with a recent enough C library; and no library search path
#    of its own (RPATH/RUNPATH);
#  - the newest C library symbol version it needs: at most the floor below (glibc 2.35: Ubuntu
#    22.04, Debian 12, Fedora 36 and later);
#  - no symbol version of the C++ runtime (GLIBCXX_, CXXABI_, GCC_): it is linked in;
#  - what it exports: a module its entry points alone, a program nothing.
#   tools/check-linux-binaries.sh [build folder]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${TRUKO_BUILD_DIR:-$root/build}}"
artefacts="$build/Truko_artefacts/Release"
glibc_floor="2.35"

# The C library and what a desktop always has (JUCE opens X11 itself, at run time).
allowed='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux-x86-64\.so\.2|libasound\.so\.2)$'

declare -A exports_of=(
  [vst3]="GetPluginFactory ModuleEntry ModuleExit"
  [lv2]="lv2_descriptor lv2ui_descriptor"
  [program]=""
)
binaries=(
  "vst3:$artefacts/VST3/TRUKO.vst3/Contents/x86_64-linux/TRUKO.so"
  "lv2:$artefacts/LV2/TRUKO.lv2/libTRUKO.so"
  "program:$artefacts/Standalone/TRUKO"
  "program:$build/truko-render"
)

failed=0
fail() { echo "  FAIL: $*"; failed=1; }
for entry in "${binaries[@]}"; do
  kind="${entry%%:*}" binary="${entry#*:}"
  echo "$(basename "$binary") ($kind)"
  [ -f "$binary" ] || { fail "missing: $binary"; continue; }

  needed="$(objdump -p "$binary" | awk '$1 == "NEEDED" {print $2}')"
  for lib in $needed; do
    [[ "$lib" =~ $allowed ]] || fail "needs $lib, which not every distribution has under that name"
  done
  echo "  needs: $(echo $needed)"
  search="$(objdump -p "$binary" | awk '$1 == "RPATH" || $1 == "RUNPATH" {print $2}')"
  [ -z "$search" ] || fail "looks for libraries in $search (RPATH/RUNPATH), which the machine it runs on has not"

  versions="$(objdump -T "$binary" | grep -o '(\?\(GLIBC\|GLIBCXX\|CXXABI\|GCC\)_[0-9.]*' | tr -d '(' | sort -u)"
  newest="$(echo "$versions" | sed -n 's/^GLIBC_//p' | sort -V | tail -n 1)"
  echo "  newest C library version: ${newest:-none}"
  if [ -n "$newest" ] && [ "$(printf '%s\n%s\n' "$newest" "$glibc_floor" | sort -V | tail -n 1)" != "$glibc_floor" ]; then
    fail "needs GLIBC_$newest, newer than $glibc_floor"
  fi
  runtime="$(echo "$versions" | grep -E '^(GLIBCXX|CXXABI|GCC)_' | tr '\n' ' ')"
  [ -z "$runtime" ] || fail "needs the system's C++ runtime: $runtime"

  exported="$(objdump -T "$binary" | awk '$2 ~ /g/ && $4 != "*UND*" && $NF != "_IO_stdin_used" {print $NF}' | sort -u | tr '\n' ' ')"
  expected="$(echo ${exports_of[$kind]} | tr ' ' '\n' | sed '/^$/d' | sort -u | tr '\n' ' ')"
  echo "  exports: ${exported:-nothing}"
  [ "$exported" = "$expected" ] || fail "exports '${exported}', expected '${expected}'"
done
[ $failed = 0 ] && echo "every binary asks only for the C library and the desktop"
exit $failed
