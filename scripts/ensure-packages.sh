#!/usr/bin/env bash
# Installs the Debian packages picpress builds with, when they are missing and we may.
# With --fuzz, the packages of the fuzz targets instead: clang-14 and its libFuzzer and
# sanitizer runtimes (libclang-rt-14-dev holds libclang_rt.fuzzer).
set -euo pipefail

# libcairo2-dev and pkg-config: picpress-preview writes PDF pages through cairo, and libpaper-dev
# gives it the system's paper; libisal-dev: picpress convert deflates a PNG's rows with ISA-L,
# as small as zlib's quickest in a quarter of the time; poppler-utils:
# the tests read those PDFs back with pdftoppm. dpkg-dev and file: CPack's Debian package works
# out its dependencies with dpkg-shlibdeps, and finds the programs to ask about with file.
packages=(cmake g++ make clang-format pkg-config libncurses-dev libgtest-dev libbenchmark-dev libpng-dev
  libisal-dev libcairo2-dev libpaper-dev poppler-utils tmux dpkg-dev file)
# libcups2-dev: a printer port may be a CUPS queue; cups-daemon, cups-client and cups (its socket
# backend): the tests run a scheduler of their own. Without recommends, which would bring avahi,
# colord and systemd upgrades along. cups-filters and ghostscript: the CUPS filter's PDF route
# (pdftopdf, gstoraster) on a queue with a driver; lintian: the Debian package is checked with
# it; libxml2-utils: xmllint validates the shared-mime-info file, and the tests parse picpress
# convert's SVGs with it; librsvg2-bin: they render them with rsvg-convert, a reader that is not
# cairo; shared-mime-info and libglib2.0-bin: a test builds a MIME database with the chart type
# and asks gio for types. libtiff-dev: the tests hold picpress-preview's Group 4 fax coder to
# libtiff's.
bare_packages=(libcups2-dev cups-daemon cups-client cups cups-filters ghostscript lintian libxml2-utils
  librsvg2-bin shared-mime-info libglib2.0-bin libtiff-dev)
if [ "${1:-}" = "--fuzz" ]; then
  packages=(clang-14 libclang-rt-14-dev)
  bare_packages=()
fi

need=()
need_bare=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for pkg in "${packages[@]}"; do
  have_pkg "$pkg" || need+=("$pkg")
done
for pkg in "${bare_packages[@]}"; do
  have_pkg "$pkg" || need_bare+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && [ ${#need_bare[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "picpress needs these Debian packages, and this user cannot install them:" >&2
  echo "  ${need[*]} ${need_bare[*]}" >&2
  echo "Install them with: sudo apt-get install --no-install-recommends ${need[*]} ${need_bare[*]}" >&2
  exit 1
fi
echo "Installing: ${need[*]} ${need_bare[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
[ ${#need[@]} -eq 0 ] || "${as_root[@]}" apt-get install -y -qq "${need[@]}" >/dev/null
[ ${#need_bare[@]} -eq 0 ] || "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${need_bare[@]}" >/dev/null
