#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Only missing packages are installed; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  juce-modules-source juce-tools lv2-dev
  libasound2-dev libcurl4-gnutls-dev libfreetype-dev libfontconfig1-dev
  libgl-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
  libxcomposite-dev libxrender-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest
  clang libclang-rt-dev
  xvfb xauth sox librsvg2-bin openbox xdotool
  # Packaging: the Debian package's checks.
  dpkg-dev lintian
  # The clean-root load test: a minimal Debian made with debootstrap.
  debootstrap
  # The benchmark's peer: an open-source overdrive pedal (LV2), hosted through lilv.
  guitarix-lv2 liblilv-dev
  # An independent loudness meter (ITU-R BS.1770) for the Auto Level tests and benchmark.
  libebur128-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "All build packages present."
fi
