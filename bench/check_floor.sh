#!/usr/bin/env bash
# The floor program must print the very page that picpress prints: for both benchmark charts at
# both sizes, the LaserJet 300 dpi stream of picpress-bench-pass and that of
# picpress-bench-floor are compared byte for byte.  Usage: check_floor.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/picpress-make-samples" --bench "$work" >/dev/null
for chart in DENSE TYPICAL; do
  for size in half full; do
    "$build/picpress-bench-pass" --dots "$size" "$work/$chart.PIC" "$work/page.dots" >/dev/null
    "$build/picpress-bench-pass" lj300 "$size" "$work/$chart.PIC" "$work/picpress.prn"
    "$build/picpress-bench-floor" "$work/page.dots" "$work/floor.prn"
    if ! cmp -s "$work/picpress.prn" "$work/floor.prn"; then
      echo "the floor's $chart $size page differs from picpress's" >&2
      exit 1
    fi
    rm -f "$work/picpress.prn" "$work/floor.prn"
  done
done
echo "the floor prints the same pages as picpress"
