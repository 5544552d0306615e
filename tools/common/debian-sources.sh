# Shared by the builds that link third-party libraries in (Windows, Linux): Debian's own
# source packages, fetched through private apt lists and caches so that the system's apt
# state is left alone.

# The archive and suite this machine's apt uses.
debian_archive() {
  local archive
  archive="$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)"
  echo "${archive:-http://deb.debian.org/debian}"
}
debian_codename() { (. /etc/os-release && echo "${VERSION_CODENAME:-sid}"); }

# Downloads and unpacks the named source packages into <folder>/src (apt's private state in
# <folder>/apt).
debian_fetch_sources() { # folder package...
  local folder="$1" codename suites dsc
  shift
  mkdir -p "$folder/apt/lists/partial" "$folder/apt/cache/archives/partial" "$folder/apt/sources" "$folder/src"
  codename="$(debian_codename)"
  suites="$codename"
  [ "$codename" = sid ] || suites="$suites $codename-updates" # a release has updates; unstable has none
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$(debian_archive)" "$suites" > "$folder/apt/sources/debian-src.sources"
  local apt_private=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$folder/apt/sources"
                     -o Dir::State::Lists="$folder/apt/lists" -o Dir::Cache="$folder/apt/cache")
  apt-get "${apt_private[@]}" -qq update 2> >(grep -v "RealFileExists" >&2)
  (cd "$folder/src" && apt-get "${apt_private[@]}" -qq source --download-only "$@" \
     2> >(grep -v -e "RealFileExists" -e "unsandboxed" >&2))
  (cd "$folder/src" && for dsc in *.dsc; do dpkg-source -x "$dsc" > /dev/null; done)
}
