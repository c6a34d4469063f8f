#!/usr/bin/env bash
# Builds picpress and starts it on the bundled sample charts, with LPT1 captured to a file.
# When picpress ends, each captured page is turned into a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
top=$(pwd)
capture="$top/capture/lpt1.prn"
mkdir -p "$top/capture"
rm -f "$capture" "$top"/capture/page*.png
: > "$capture"
cd samples
status=0
PICPRESS_LPT1="$capture" "$top/build/picpress" || status=$?
cd "$top"
if [ -s "$capture" ] && [ -x build/picpress-preview ]; then
  if build/picpress-preview "$capture" capture/page.png; then
    echo "The printer's pages, one PNG each: $(ls -v "$top"/capture/page*.png | tr '\n' ' ')"
  fi
else
  echo "Nothing was printed; the capture file is $capture."
fi
exit "$status"
