#!/usr/bin/env bash
# Installs picpress into a staging directory and runs the installed programs from there, then
# builds the Debian package and checks that it lists the libraries it links as dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

fail() {
  echo "check-install: $*" >&2
  exit 1
}

build=build
stage="$PWD/$build/stage"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null

for file in bin/picpress bin/picpress-preview bin/picpress-make-samples libexec/picpress/picpress-convert \
  share/man/man1/picpress.1.gz share/man/man1/picpress-preview.1.gz \
  share/doc/picpress/README.md share/doc/picpress/samples/BAR.PIC \
  share/bash-completion/completions/picpress; do
  [ -f "$stage/usr/$file" ] || fail "not installed: /usr/$file"
done
if command -v groff >/dev/null 2>&1; then
  for page in "$stage"/usr/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  done
fi

version=$(sed -n 's/^project(picpress VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$("$stage/usr/bin/picpress" --version | head -n 1)" = "picpress $version" ] || fail "picpress --version does not say $version"
[ "$("$stage/usr/bin/picpress-preview" --version)" = "picpress-preview $version" ] ||
  fail "picpress-preview --version does not say $version"

# The installed programs print an installed sample and draw the page, with no terminal.
work="$PWD/$build/install-check"
rm -rf "$work"
mkdir -p "$work"
"$stage/usr/bin/picpress" print --printer laserjet --output "$work/bar.prn" \
  "$stage/usr/share/doc/picpress/samples/BAR.PIC" </dev/null
[ -s "$work/bar.prn" ] || fail "picpress print wrote nothing"
"$stage/usr/bin/picpress-preview" "$work/bar.prn" "$work/bar.png" >/dev/null
[ -s "$work/bar.png" ] || fail "picpress-preview drew nothing"
# The installed picpress finds its converter in the libexec directory.
"$stage/usr/bin/picpress" convert -o "$work/filled.svg" "$stage/usr/share/doc/picpress/samples/FILLED.PIC" </dev/null
[ -s "$work/filled.svg" ] || fail "picpress convert wrote nothing"

# The package: its dependencies come from the libraries the programs link.
rm -f "$build"/picpress_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/picpress_"$version"_*.deb)
info=$(dpkg-deb --info "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
[ -n "$depends" ] || fail "$deb lists no dependencies"
for library in libc6 libstdc++6 libncursesw6 libpng16-16 libcairo2 libpaper1 libcups2; do
  grep -q "\b$library\b" <<<"$depends" || fail "$deb does not depend on $library: $depends"
done
contents=$(dpkg-deb --contents "$deb")
for file in ./usr/bin/picpress ./usr/bin/picpress-preview ./usr/share/man/man1/picpress.1.gz; do
  grep -q " $file\$" <<<"$contents" || fail "$deb does not hold $file"
done
echo "check-install: installed and packaged $deb"
echo "check-install: Depends: $depends"
