# Shared by the packaging scripts: the version (stated once, in CMakeLists.txt), the checks
# and texts every package carries, and dist/SHA256SUMS.

release_version() { # root
  sed -n 's/^project(TRUKO VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt"
}

release_maintainer() { echo "kelVOX <support@kelvox.com>"; }

# The top entry of CHANGELOG.md must be the version being packaged.
release_check_changelog() { # root version
  local top
  top="$(sed -n 's/^## \([0-9][0-9.]*\).*/\1/p' "$1/CHANGELOG.md" | head -n 1)"
  if [ "$top" != "$2" ]; then
    echo "The top entry of CHANGELOG.md is '${top:-none}', but the version is $2: add its entry first." >&2
    exit 1
  fi
}

# CHANGELOG.md in the form Debian's tools read.
release_debian_changelog() { # root
  python3 - "$1/CHANGELOG.md" "$(release_maintainer)" <<'PY'
import email.utils, re, sys, datetime
text = open(sys.argv[1], encoding="utf-8").read()
entries = re.findall(r"^## (\S+) \((\d{4}-\d{2}-\d{2})\)\n(.*?)(?=^## |\Z)", text, re.S | re.M)
for version, date, body in entries:
    print(f"truko ({version}) unstable; urgency=medium\n")
    for item in re.split(r"^- ", body.strip(), flags=re.M):
        item = " ".join(item.split())
        if item:
            words, line = item.split(), "  *"
            for word in words:
                if len(line) + 1 + len(word) > 78:
                    print(line)
                    line = "   "
                line += " " + word
            print(line)
    day = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
    print(f"\n -- {sys.argv[2]}  {email.utils.format_datetime(day)}\n")
PY
}

# The machine-readable copyright file, with the fonts' licence text.
release_copyright() { # root
  local ofl
  ofl="$(sed -n '/^This Font Software is licensed/,$p' "$1/resources/fonts/OFL-Montserrat.txt" \
         | sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /')"
  while IFS= read -r line; do
    if [ "$line" = "@OFL@" ]; then printf '%s\n' "$ofl"; else printf '%s\n' "$line"; fi
  done < "$1/resources/linux/copyright.in"
}

# The Debian package's Depends from what dpkg-shlibdeps works out here (Debian 12), with an
# alternative for each library that later releases renamed for their 64-bit time_t (Debian 13,
# Ubuntu 24.04: libasound2t64), so that the package installs on all of them.
release_portable_depends() { # depends
  echo "$1" | sed -E 's/(^|, )libasound2 (\([^)]*\))/\1libasound2 \2 | libasound2t64/'
}

# dist/SHA256SUMS: every file in dist/ but itself.
release_checksums() { # dist
  (cd "$1" && find . -maxdepth 1 -type f ! -name 'SHA256SUMS*' -printf '%f\n' | LC_ALL=C sort | xargs -r -d '\n' sha256sum > SHA256SUMS.new \
     && mv SHA256SUMS.new SHA256SUMS)
  echo "Checksums: $1/SHA256SUMS"
}
