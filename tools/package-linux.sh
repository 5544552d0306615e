#!/usr/bin/env bash
# Packages the Linux build (tools/build.sh first) into dist/:
#   truko_<version>_amd64.deb          VST3, LV2, the Standalone as /usr/bin/truko, truko-render
#   TRUKO-<version>-linux-x64.tar.gz   both bundles and an install.sh for ~/.vst3 and ~/.lv2
# and refreshes dist/SHA256SUMS. Called by: bash tools/build.sh --package
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TRUKO_BUILD_DIR:-$root/build}"
dist="${TRUKO_DIST_DIR:-$root/dist}"
# Where the packages are staged (tests that package at the same time each give their own).
staging="${TRUKO_PACKAGE_STAGING_DIR:-$build/package}"
# shellcheck source=tools/common/release.sh
. "$root/tools/common/release.sh"
version="$(release_version "$root")"
release_check_changelog "$root" "$version"

artefacts="$build/Truko_artefacts/Release"
for needed in "$artefacts/VST3/TRUKO.vst3" "$artefacts/LV2/TRUKO.lv2" "$artefacts/Standalone/TRUKO" "$build/truko-render"; do
  [ -e "$needed" ] || { echo "package-linux: $needed is missing (run bash tools/build.sh first)" >&2; exit 1; }
done
mkdir -p "$dist"

# --- The Debian package ---------------------------------------------------------------------
work="$staging/deb"
stage="$work/truko_${version}_amd64"
rm -rf "$work"
mkdir -p "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/lib/vst3" "$stage/usr/lib/lv2" "$stage/usr/share/man/man1" \
         "$stage/usr/share/applications" "$stage/usr/share/icons/hicolor/scalable/apps" "$stage/usr/share/doc/truko"
cp -R "$artefacts/VST3/TRUKO.vst3" "$stage/usr/lib/vst3/"
cp -R "$artefacts/LV2/TRUKO.lv2" "$stage/usr/lib/lv2/"
cp "$artefacts/Standalone/TRUKO" "$stage/usr/bin/truko"
cp "$build/truko-render" "$stage/usr/bin/truko-render"
for page in truko truko-render; do
  sed "s/@VERSION@/$version/g" "$root/resources/linux/$page.1" | gzip -9n > "$stage/usr/share/man/man1/$page.1.gz"
done
cp "$root/resources/linux/truko.desktop" "$stage/usr/share/applications/truko.desktop"
mkdir -p "$stage/usr/share/lintian/overrides"
cp "$root/resources/linux/lintian-overrides" "$stage/usr/share/lintian/overrides/truko"
cp "$root/resources/linux/truko.svg" "$stage/usr/share/icons/hicolor/scalable/apps/truko.svg"
release_copyright "$root" > "$stage/usr/share/doc/truko/copyright"
# The libraries linked in (tools/linux/build-deps.sh) and their licences.
[ -d "$build/deps/src" ] || { echo "package-linux: $build/deps/src is missing (run bash tools/build.sh first)" >&2; exit 1; }
bash "$root/tools/common/third_party_notices.sh" "$root" "$build/deps/src" linux > "$stage/usr/share/doc/truko/THIRD-PARTY-NOTICES"
release_debian_changelog "$root" | gzip -9n > "$stage/usr/share/doc/truko/changelog.gz"

# Binaries without their symbols; everything owned by root, readable by all.
while IFS= read -r binary; do
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$binary"
done < <(find "$stage/usr" -type f \( -name '*.so' -o -path '*/usr/bin/*' \))
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/truko" "$stage/usr/bin/truko-render"

# The libraries the binaries link, as Debian's own tools work them out.
mkdir -p "$work/shlibs/debian"
printf 'Source: truko\n\nPackage: truko\nArchitecture: amd64\n' > "$work/shlibs/debian/control"
mapfile -t binaries < <(find "$stage/usr" -type f \( -name '*.so' -o -path '*/usr/bin/*' \) | sort)
if ! shlibs="$(cd "$work/shlibs" && dpkg-shlibdeps -O "${binaries[@]}" 2> "$work/shlibdeps.log")"; then
  echo "package-linux: dpkg-shlibdeps failed:" >&2
  cat "$work/shlibdeps.log" >&2
  exit 1
fi
depends="$(echo "$shlibs" | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "package-linux: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
depends="$(release_portable_depends "$depends")"

cat > "$stage/DEBIAN/control" <<CONTROL
Package: truko
Version: $version
Architecture: amd64
Maintainer: $(release_maintainer)
Installed-Size: $(du -sk --apparent-size "$stage/usr" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Homepage: https://kelvox.com
Description: overdrive-pedal saturation plug-in (VST3, LV2, standalone)
 TRUKO puts a guitar overdrive pedal with two voicings, TRUKO and
 TRUKONE, on any source: drums, bass, synths, vocals, whole mixes. Around
 the pedal sit input and output gains, high- and low-pass filters before
 or after it, a zero-latency output limiter, a phase-alignment delay, a
 dry/wet mix, A/B slots and presets, and an optional oversampled HQ mode.
 .
 This package installs the VST3 plug-in in /usr/lib/vst3, the LV2 plug-in
 in /usr/lib/lv2, the standalone program truko and the command-line
 renderer truko-render.
CONTROL
deb="$dist/truko_${version}_amd64.deb"
rm -f "$deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null
echo "Package: $deb"

# --- The tarball ------------------------------------------------------------------------------
name="TRUKO-$version-linux-x64"
tar_stage="$staging/$name"
rm -rf "$tar_stage"
mkdir -p "$tar_stage"
cp -R "$stage/usr/lib/vst3/TRUKO.vst3" "$stage/usr/lib/lv2/TRUKO.lv2" "$tar_stage/"
cp "$root/resources/linux/install.sh" "$tar_stage/install.sh"
chmod 0755 "$tar_stage/install.sh"
cp "$root/LICENSE" "$tar_stage/LICENSE"
cp "$stage/usr/share/doc/truko/THIRD-PARTY-NOTICES" "$tar_stage/THIRD-PARTY-NOTICES.txt"
tarball="$dist/$name.tar.gz"
rm -f "$tarball"
tar -C "$staging" --owner=0 --group=0 --numeric-owner --sort=name -czf "$tarball" "$name"
echo "Package: $tarball"

release_checksums "$dist"
