#!/usr/bin/env bash
# Builds picpress and starts it on the bundled sample charts, with LPT1 captured to a file.
# When picpress ends, each captured page becomes a PNG with square pixels, as the page looks on
# paper in any viewer, and all of them one PDF at the paper's size, ready for `lp`.
# Only the two programs the demo runs are built: the test suite and the benchmarks took most of
# a first run's time and the demo needs neither (scripts/test.sh builds everything).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target picpress picpress-preview
top=$(pwd)
capture="$top/capture/lpt1.prn"
mkdir -p "$top/capture"
rm -f "$capture" "$top"/capture/page*.png "$top"/capture/pages.pdf
: > "$capture"
cd samples
status=0
PICPRESS_LPT1="$capture" "$top/build/picpress" || status=$?
cd "$top"
if [ -s "$capture" ] && [ -x build/picpress-preview ]; then
  if build/picpress-preview "$capture" capture/page.png &&
    build/picpress-preview "$capture" capture/pages.pdf >/dev/null; then
    echo "The printer's pages, one PNG each: $(ls -v "$top"/capture/page*.png | tr '\n' ' ')"
    echo "All of them in one PDF at their true size: $top/capture/pages.pdf (print it with lp)"
  fi
else
  echo "Nothing was printed; the capture file is $capture."
fi
exit "$status"
