#!/usr/bin/env bash
# Installs picpress into a staging directory and runs the installed programs from there, then
# builds the Debian package with the flags Debian builds with, checks that it lists the
# libraries it links as dependencies, that its programs are hardened, and that lintian finds
# neither errors nor warnings in it.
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

for file in bin/picpress bin/picpress-preview libexec/picpress/picpress-convert \
  share/man/man1/picpress.1.gz share/man/man1/picpress-preview.1.gz \
  share/doc/picpress/README.md share/doc/picpress/samples/BAR.PIC \
  share/bash-completion/completions/picpress \
  share/doc/picpress/copyright share/doc/picpress/changelog.gz \
  lib/cups/filter/picpress share/cups/mime/picpress.types share/cups/mime/picpress.convs \
  share/ppd/picpress/picpress-fx.ppd share/ppd/picpress/picpress-lq.ppd share/ppd/picpress/picpress-laserjet.ppd \
  share/mime/packages/picpress.xml share/thumbnailers/picpress.thumbnailer share/doc/picpress/picpress.magic; do
  [ -f "$stage/usr/$file" ] || fail "not installed: /usr/$file"
done
# A developer's tool (it rewrites samples/), run from the build tree.
[ ! -e "$stage/usr/bin/picpress-make-samples" ] || fail "picpress-make-samples is installed"
# The PPDs pass CUPS's own check, their filter found in the staged tree.
if command -v cupstestppd >/dev/null 2>&1; then
  for ppd in "$stage"/usr/share/ppd/picpress/*.ppd; do
    cupstestppd -q -R "$stage" "$ppd" || fail "cupstestppd: $(cupstestppd -R "$stage" "$ppd" 2>&1)"
  done
fi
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

# The package, built as Debian builds its packages: with dpkg-buildflags' flags, all the
# hardening ones included (stack protector, _FORTIFY_SOURCE, relro and BIND_NOW).
package_build=build-deb
flags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)
eval "$flags"
cmake -S . -B "$package_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICPRESS_BENCH=OFF \
  -DCMAKE_C_FLAGS="$CFLAGS $CPPFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$package_build" -j"$(nproc)"
rm -f "$package_build"/picpress_*.deb
(cd "$package_build" && cpack -G DEB >/dev/null)
deb=$(ls "$package_build"/picpress_"$version"_*.deb)
info=$(dpkg-deb --info "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
[ -n "$depends" ] || fail "$deb lists no dependencies"
for library in libc6 libstdc++6 libncursesw6 libpng16-16 libisal2 libcairo2 libpaper1 libcups2; do
  grep -q "\b$library\b" <<<"$depends" || fail "$deb does not depend on $library: $depends"
done
contents=$(dpkg-deb --contents "$deb")
for file in ./usr/bin/picpress ./usr/bin/picpress-preview ./usr/share/man/man1/picpress.1.gz \
  ./usr/lib/cups/filter/picpress ./usr/share/cups/mime/picpress.types ./usr/share/doc/picpress/copyright; do
  grep -q " $file\$" <<<"$contents" || fail "$deb does not hold $file"
done
! grep -q "picpress-make-samples" <<<"$contents" || fail "$deb holds picpress-make-samples"
suggests=$(sed -n 's/^ Suggests: //p' <<<"$info")
grep -q "\bcups-filters\b" <<<"$suggests" || fail "$deb does not suggest cups-filters: $suggests"

# Each packaged program (every ELF file): relro and BIND_NOW, the stack protector and fortified
# calls.
unpacked="$PWD/$package_build/unpacked"
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
programs=$(cd "$unpacked" && find . -type f -perm -u+x | sed 's|^\./||' | sort)
for program in usr/bin/picpress usr/bin/picpress-preview usr/lib/cups/filter/picpress; do
  grep -qx "$program" <<<"$programs" || fail "$deb does not hold the program $program"
done
for program in $programs; do
  elf="$unpacked/$program"
  readelf -h "$elf" >/dev/null 2>&1 || continue
  readelf -lW "$elf" | grep -q GNU_RELRO || fail "$program: no relro"
  readelf -dW "$elf" | grep -Eq "BIND_NOW|FLAGS_1.*NOW" || fail "$program: no BIND_NOW"
  symbols=$(readelf --dyn-syms -W "$elf")
  grep -q "__stack_chk_fail" <<<"$symbols" || fail "$program: no stack protector"
  grep -Eq "__[a-z_]+_chk\b" <<<"$(grep -v __stack_chk_fail <<<"$symbols")" || fail "$program: no fortified calls"
done

# lintian at its default level: no error, no warning.
command -v lintian >/dev/null 2>&1 || fail "lintian is not installed (scripts/ensure-packages.sh installs it)"
report=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1) || fail "lintian: $report"
echo "check-install: lintian finds no errors or warnings in $deb"
echo "check-install: installed and packaged $deb"
echo "check-install: Depends: $depends"
