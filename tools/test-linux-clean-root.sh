#!/usr/bin/env bash
# The Debian package tried on a bare Debian (a CTest test; tools/build.sh first): a minimal root
# made with debootstrap --variant=minbase from the archive apt uses here (made once, kept in the
# build folder), into which nothing but the package's Depends is installed. There:
#  - dpkg -i installs the package and apt-get -f finds nothing to add;
#  - every shipped binary finds every library it needs;
#  - the packaged truko-render renders the demo through the packaged VST3 exactly as the build
#    does through the build's module;
#  - the packaged LV2 library loads and starts (a small C host), and lv2ls and lv2info find it.
# Where no root can be made (not root, no debootstrap, no archive), it says why and is skipped
# (exit code 77), never passed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TRUKO_BUILD_DIR:-$root/build}"
. "$root/tools/common/release.sh"
. "$root/tools/common/debian-sources.sh"
version="$(release_version "$root")"

skip() { echo "SKIPPED: $*"; exit 77; }
broken() { echo "FAILED: $*"; exit 1; }

# Takes away whatever is mounted at or below a folder (debootstrap mounts proc and sys in the
# root it makes, and a run killed by a timeout leaves its own /proc), then the folder: never
# deleting through a mount.
mounts_in() { awk -v f="$1" '$2 == f || index($2, f "/") == 1 {print $2}' /proc/self/mounts; } # folder
remove_root() { # folder
  local folder mount
  folder="$(realpath -m "$1")"
  [ -e "$folder" ] || return 0
  mounts_in "$folder" | sort -r | while IFS= read -r mount; do umount "$mount" 2> /dev/null || umount -l "$mount"; done
  if [ -n "$(mounts_in "$folder")" ]; then
    echo "left $folder in place: something is still mounted in it"
    return 1
  fi
  rm -rf "$folder"
}
[ "$(id -u)" = 0 ] || skip "making a Debian root and entering it (chroot) needs root"
command -v debootstrap > /dev/null || skip "debootstrap is not installed (bash tools/setup.sh installs it)"

# --- The bare root, made once ------------------------------------------------------------------
codename="$(debian_codename)"
archive="$(debian_archive)"
cache="$build/clean-root"
base="$cache/minbase-$codename.tar"
# Roots that runs killed by a timeout left behind (an hour old: not a run going on beside this).
find "${TMPDIR:-/tmp}" -maxdepth 1 -type d -name 'truko-clean-root.*' -mmin +60 -print0 |
  while IFS= read -r -d '' left; do remove_root "$left"; done

if [ ! -f "$base" ]; then
  echo "Making a minimal $codename root from $archive (once)"
  remove_root "$cache/making" || broken "an earlier root could not be taken away"
  mkdir -p "$cache"
  if ! debootstrap --variant=minbase "$codename" "$cache/making" "$archive" > "$cache/debootstrap.log" 2>&1; then
    remove_root "$cache/making"
    skip "debootstrap could not make a $codename root from $archive (see $cache/debootstrap.log)"
  fi
  # Whatever debootstrap left mounted is taken away: the kept root has empty /proc and /sys.
  remove_root "$cache/making/proc" && remove_root "$cache/making/sys" || broken "debootstrap left mounts behind"
  mkdir -p "$cache/making/proc" "$cache/making/sys"
  { tar -C "$cache/making" -cf "$base.part" . && mv "$base.part" "$base"; } || broken "could not keep the root in $base"
  remove_root "$cache/making"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/truko-clean-root.XXXXXX")"
bare="$work/root"
trap 'remove_root "$work"' EXIT
mkdir -p "$bare"
tar -C "$bare" -xf "$base" || broken "could not unpack the root kept in $base"
cp /etc/resolv.conf "$bare/etc/resolv.conf" || broken "could not give the root this machine's resolv.conf"
# The render tool finds the module installed beside it through /proc/self/exe.
mount -t proc proc "$bare/proc" 2> /dev/null || skip "cannot mount /proc in the bare root (not allowed here)"
in_root() {
  chroot "$bare" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

failures=0
check() { # description, then the command
  local what="$1"; shift
  if "$@"; then echo "[ PASS ] $what"; else echo "[ FAIL ] $what"; failures=$((failures + 1)); fi
}

TRUKO_DIST_DIR="$work/dist" TRUKO_BUILD_DIR="$build" TRUKO_PACKAGE_STAGING_DIR="$work/staging" bash "$root/tools/package-linux.sh" > /dev/null ||
  { echo "packaging failed"; exit 1; }
deb="$work/dist/truko_${version}_amd64.deb"
depends="$(dpkg-deb --field "$deb" Depends)"
echo "Depends: $depends"
# Without the archive nothing can be installed: a skip where this machine cannot reach it
# either, a failure where only the root cannot.
archive_host="$(echo "$archive" | sed -E 's#^[a-z]+://([^/:]+).*#\1#')"
if ! in_root apt-get -qq update > "$work/apt.log" 2>&1; then
  cat "$work/apt.log"
  getent hosts "$archive_host" > /dev/null || skip "this machine cannot reach $archive"
  broken "this machine reaches $archive but the bare root cannot (apt-get update failed)"
fi

# --- Only the Depends, then the package ----------------------------------------------------------
installs_alone() {
  cp "$deb" "$bare/tmp/truko.deb"
  in_root apt-get -qq -y --no-install-recommends satisfy "$depends" > "$work/satisfy.log" 2>&1 ||
    { cat "$work/satisfy.log"; return 1; }
  in_root dpkg -i /tmp/truko.deb > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; return 1; }
  in_root apt-get -s -f install > "$work/fix.log" 2>&1 || { cat "$work/fix.log"; return 1; }
  grep -q "^0 upgraded, 0 newly installed" "$work/fix.log" || { sed 's/^/  /' "$work/fix.log"; return 1; }
}
check "with only its Depends installed, dpkg -i installs it and apt-get -f finds nothing to add" installs_alone

every_library_found() {
  local binary ok=0
  for binary in /usr/bin/truko /usr/bin/truko-render /usr/lib/vst3/TRUKO.vst3/Contents/x86_64-linux/TRUKO.so \
                /usr/lib/lv2/TRUKO.lv2/libTRUKO.so; do
    in_root /lib64/ld-linux-x86-64.so.2 --list "$binary" > "$work/list.txt" 2>&1 || { echo "  $binary:"; cat "$work/list.txt"; ok=1; continue; }
    if grep -q "not found" "$work/list.txt"; then echo "  $binary:"; grep "not found" "$work/list.txt"; ok=1; fi
  done
  return $ok
}
check "every binary finds every library it needs there" every_library_found

renders_as_the_build() {
  "$build/truko-render" "$root/resources/demo/drum-loop.wav" "$work/build.wav" --bits 32 \
    --plugin "$build/Truko_artefacts/Release/VST3/TRUKO.vst3" > /dev/null || return 1
  cp "$root/resources/demo/drum-loop.wav" "$bare/tmp/demo.wav"
  in_root /usr/bin/truko-render /tmp/demo.wav /tmp/packaged.wav --bits 32 > "$work/render.log" 2>&1 ||
    { cat "$work/render.log"; return 1; }
  cmp "$work/build.wav" "$bare/tmp/packaged.wav"
}
check "the packaged truko-render renders the demo through the packaged VST3 as the build does" renders_as_the_build

lv2_loads() {
  gcc -std=c11 -D_GNU_SOURCE -O2 -o "$bare/tmp/load-lv2" "$root/tools/linux/load-lv2.c" || return 1
  in_root /tmp/load-lv2 /usr/lib/lv2/TRUKO.lv2/libTRUKO.so /usr/lib/lv2/TRUKO.lv2/ > "$work/lv2.log" 2>&1
  local status=$?
  sed 's/^/  /' "$work/lv2.log"
  [ "$status" = 0 ] && grep -q "started" "$work/lv2.log"
}
check "the packaged LV2 library loads and starts there" lv2_loads

# lilv's tools come last: what they install must not count as what the package needs.
lv2_listed() {
  local uri
  uri="$(sed -n 's/^plugin \(.*\): started$/\1/p' "$work/lv2.log" | head -n 1)"
  [ -n "$uri" ] || { echo "  no plug-in URI from the library"; return 1; }
  in_root apt-get -qq -y --no-install-recommends install lilv-utils > "$work/lilv.log" 2>&1 || { cat "$work/lilv.log"; return 1; }
  in_root lv2ls | grep -qxF "$uri" || { echo "  lv2ls does not list $uri"; return 1; }
  in_root lv2info "$uri" > "$work/lv2info.txt" 2>&1 || { cat "$work/lv2info.txt"; return 1; }
  grep -q "Name: *TRUKO" "$work/lv2info.txt" || { head -20 "$work/lv2info.txt"; return 1; }
}
check "lv2ls and lv2info find the packaged LV2 there" lv2_listed

echo "Clean root: $failures failed"
[ "$failures" = 0 ]
