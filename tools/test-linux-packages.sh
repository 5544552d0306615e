#!/usr/bin/env bash
# The Linux packages tried as a user installs them (a CTest test; tools/build.sh first). The
# packages are made afresh from this build into a scratch dist folder, then:
#  - the Debian package holds exactly the files it should, its dependencies were worked out,
#    and lintian finds no error;
#  - extracted into a scratch root (never installed into this machine), its truko-render loads
#    the VST3 beside it (by default, and with --plugin) and renders the demo loop exactly as the
#    build's render tool does through the build's module;
#  - the tarball's install.sh puts both bundles into a scratch HOME, replaces them whole on a
#    second run and takes them out with --remove;
#  - SHA256SUMS matches every file in dist.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TRUKO_BUILD_DIR:-$root/build}"
. "$root/tools/common/release.sh"
version="$(release_version "$root")"
work="$(mktemp -d "${TMPDIR:-/tmp}/truko-packages.XXXXXX")"
trap 'rm -rf "$work"' EXIT

failures=0
check() { # description, then the command
  local what="$1"; shift
  if "$@"; then echo "[ PASS ] $what"; else echo "[ FAIL ] $what"; failures=$((failures + 1)); fi
}

dist="$work/dist"
TRUKO_DIST_DIR="$dist" TRUKO_BUILD_DIR="$build" TRUKO_PACKAGE_STAGING_DIR="$work/staging" bash "$root/tools/package-linux.sh" || { echo "packaging failed"; exit 1; }
deb="$dist/truko_${version}_amd64.deb"

# --- What the package holds -------------------------------------------------------------------
expected="$work/expected.txt"
cat > "$expected" <<LIST
./usr/bin/truko
./usr/bin/truko-render
./usr/lib/lv2/TRUKO.lv2/dsp.ttl
./usr/lib/lv2/TRUKO.lv2/libTRUKO.so
./usr/lib/lv2/TRUKO.lv2/manifest.ttl
./usr/lib/lv2/TRUKO.lv2/ui.ttl
./usr/lib/vst3/TRUKO.vst3/Contents/x86_64-linux/TRUKO.so
./usr/share/applications/truko.desktop
./usr/share/doc/truko/THIRD-PARTY-NOTICES
./usr/share/doc/truko/changelog.gz
./usr/share/doc/truko/copyright
./usr/share/icons/hicolor/scalable/apps/truko.svg
./usr/share/lintian/overrides/truko
./usr/share/man/man1/truko-render.1.gz
./usr/share/man/man1/truko.1.gz
LIST
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort > "$work/contents.txt"
same_contents() { diff -u "$expected" "$work/contents.txt"; }
check "dpkg-deb --contents lists exactly the package's files" same_contents

# Worked out again here from the extracted binaries, the package's Depends must be just that.
computed_depends() {
  local depends again
  depends="$(dpkg-deb --field "$deb" Depends)"
  mkdir -p "$work/shlibs/debian" "$work/extracted"
  dpkg-deb -x "$deb" "$work/extracted"
  printf 'Source: truko\n\nPackage: truko\nArchitecture: amd64\n' > "$work/shlibs/debian/control"
  mapfile -t binaries < <(find "$work/extracted/usr" -type f \( -name '*.so' -o -path '*/usr/bin/*' \) | sort)
  again="$(cd "$work/shlibs" && dpkg-shlibdeps -O "${binaries[@]}" | sed -n 's/^shlibs:Depends=//p')"
  again="$(release_portable_depends "$again")"
  echo "  Depends: $depends"
  [ -n "$depends" ] && [ "$depends" = "$again" ] && [[ "$depends" == *"libc6 (>="* ]]
}
check "its dependencies are the libraries the binaries link (dpkg-shlibdeps)" computed_depends

# Every dependency names a package that the releases it is meant for have under that name:
# the C library and ALSA, which the 64-bit time_t transition renamed in the newer ones.
declare -A release_has=(
  ["Debian 12"]="libc6 libasound2"
  ["Debian 13"]="libc6 libasound2t64"
  ["Ubuntu 22.04"]="libc6 libasound2"
  ["Ubuntu 24.04"]="libc6 libasound2t64"
)
installs_on_every_release() {
  local group name release ok=0 found
  IFS=',' read -ra groups <<< "$(dpkg-deb --field "$deb" Depends)"
  for release in "${!release_has[@]}"; do
    for group in "${groups[@]}"; do
      found=0
      for name in $(echo "$group" | sed -E 's/\([^)]*\)//g; s/\|/ /g'); do
        [[ " ${release_has[$release]} " == *" $name "* ]] && found=1
      done
      [ "$found" = 1 ] || { echo "  $release has no package for: $group"; ok=1; }
    done
  done
  return $ok
}
check "every dependency exists in Debian 12 and 13 and Ubuntu 22.04 and 24.04" installs_on_every_release

lintian_clean() {
  local status=0
  lintian --allow-root "$deb" > "$work/lintian.txt" 2>&1 || status=$?
  sed 's/^/  /' "$work/lintian.txt"
  [ "$status" = 0 ] && ! grep -q '^E:' "$work/lintian.txt"
}
check "lintian reports no error" lintian_clean

# --- The extracted package renders as the build does ---------------------------------------------
scratch="$work/root"
dpkg-deb -x "$deb" "$scratch"
demo="$root/resources/demo/drum-loop.wav"
renders_alike() {
  "$build/truko-render" "$demo" "$work/build.wav" --bits 32 --plugin "$build/Truko_artefacts/Release/VST3/TRUKO.vst3" > /dev/null &&
  "$scratch/usr/bin/truko-render" "$demo" "$work/packaged.wav" --bits 32 --plugin "$scratch/usr/lib/vst3/TRUKO.vst3" > /dev/null &&
  # Without --plugin it loads the module installed beside it (the loader says which it opened).
  LD_DEBUG=files "$scratch/usr/bin/truko-render" "$demo" "$work/default.wav" --bits 32 > /dev/null 2> "$work/loaded.txt" &&
  grep -q "file=$scratch/usr/lib/vst3/TRUKO.vst3/Contents/x86_64-linux/TRUKO.so .*dynamically loaded" "$work/loaded.txt" &&
  cmp "$work/build.wav" "$work/packaged.wav" && cmp "$work/build.wav" "$work/default.wav"
}
check "the packaged truko-render renders the demo through the packaged VST3 exactly as the build does" renders_alike

# --- The tarball's install.sh -------------------------------------------------------------------
tarball="$dist/TRUKO-$version-linux-x64.tar.gz"
tar -C "$work" -xzf "$tarball"
unpacked="$work/TRUKO-$version-linux-x64"
home="$work/home"
mkdir -p "$home"
installs_for_the_user() {
  # Another plug-in in each folder, which nothing of ours may touch.
  mkdir -p "$home/.vst3/Other.vst3" "$home/.lv2/Other.lv2"
  echo "not ours" | tee "$home/.vst3/Other.vst3/file" > "$home/.lv2/Other.lv2/manifest.ttl"
  HOME="$home" sh "$unpacked/install.sh" > /dev/null || return 1
  [ -f "$home/.vst3/TRUKO.vst3/Contents/x86_64-linux/TRUKO.so" ] && [ -f "$home/.lv2/TRUKO.lv2/manifest.ttl" ] || return 1
  # A second run replaces the bundles whole: a file an older version left behind goes.
  touch "$home/.vst3/TRUKO.vst3/Contents/x86_64-linux/left-over.so"
  HOME="$home" sh "$unpacked/install.sh" > /dev/null || return 1
  [ ! -e "$home/.vst3/TRUKO.vst3/Contents/x86_64-linux/left-over.so" ] || { echo "  a second install kept an old file"; return 1; }
  cmp "$home/.vst3/TRUKO.vst3/Contents/x86_64-linux/TRUKO.so" "$scratch/usr/lib/vst3/TRUKO.vst3/Contents/x86_64-linux/TRUKO.so" || return 1
  HOME="$home" sh "$unpacked/install.sh" --remove > /dev/null || return 1
  [ ! -e "$home/.vst3/TRUKO.vst3" ] && [ ! -e "$home/.lv2/TRUKO.lv2" ] || return 1
  [ "$(cat "$home/.vst3/Other.vst3/file")" = "not ours" ] && [ "$(cat "$home/.lv2/Other.lv2/manifest.ttl")" = "not ours" ] || return 1
  # Nothing of the install left behind in HOME.
  [ -z "$(find "$home" -maxdepth 1 -name '.truko-install.*')" ]
}
check "install.sh puts both bundles into ~/.vst3 and ~/.lv2, replaces them whole and removes them, leaving other plug-ins" installs_for_the_user

checksums_match() { (cd "$dist" && sha256sum --quiet -c SHA256SUMS) && [ "$(wc -l < "$dist/SHA256SUMS")" = 2 ]; }
check "SHA256SUMS matches every file in dist" checksums_match

echo "Linux packages: $failures failed"
[ "$failures" = 0 ]
