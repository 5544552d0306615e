#!/bin/sh
# Installs TRUKO for the current user: the VST3 into ~/.vst3 and the LV2 into ~/.lv2, where
# Linux hosts look. Run it from the unpacked folder: sh install.sh  (sh install.sh --remove
# takes them out again). A bundle already there is replaced as a whole; presets in
# ~/.config/kelVOX/TRUKO are never touched.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
[ -n "${HOME:-}" ] || { echo "install.sh: HOME is not set" >&2; exit 1; }

remove=0
case "${1:-}" in
  "") ;;
  --remove) remove=1 ;;
  *) echo "usage: sh install.sh [--remove]" >&2; exit 2 ;;
esac

place() { # bundle folder
  bundle="$1"; folder="$2"
  if [ "$remove" = 1 ]; then
    rm -rf "$folder/$bundle"
    echo "removed $folder/$bundle"
    return
  fi
  [ -d "$here/$bundle" ] || { echo "install.sh: $bundle is missing beside install.sh" >&2; exit 1; }
  mkdir -p "$folder"
  # Copied in full outside the plug-in folder first (hosts load every bundle they find there,
  # a half-copied one too), then moved into place.
  staging="$(mktemp -d "$HOME/.truko-install.XXXXXX")"
  trap 'rm -rf "$staging"' EXIT INT TERM
  cp -R "$here/$bundle" "$staging/$bundle"
  rm -rf "$folder/$bundle"
  mv "$staging/$bundle" "$folder/$bundle"
  rm -rf "$staging"
  echo "installed $folder/$bundle"
}

place TRUKO.vst3 "$HOME/.vst3"
place TRUKO.lv2 "$HOME/.lv2"
