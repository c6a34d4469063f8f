#!/usr/bin/env bash
# Times picpress-preview against the print pass, run by run in turn on one pinned CPU: for the
# dense and the typical chart, the Full LaserJet 300 dpi stream that `picpress print` writes,
# drawn into a PNG and into a PDF, each paired with a `picpress print -o /dev/null` pass of the
# same chart. Then the pictures' sizes, and whether their dots are the same.
#
#   bench/preview_pass.sh [--build DIR] [--before DIR] [--cpu N] [--runs N] [--warmup N]
#
# --before names the build directory of an earlier commit holding its picpress-preview (for
# example bench/build_at.sh COMMIT OUT, then cmake --build OUT/build --target picpress-preview):
# its PNG and PDF runs join every round, for before and after from one batch, and its pictures
# are compared with this build's: the PNGs' pixels through libpng, the PDFs as pdftoppm renders
# them at 300 dpi (when poppler-utils is installed). Work files go under $TMPDIR.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
before=
cpu=2
runs=41
warmup=5
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath "$2"); shift 2 ;;
    --before) before=$(realpath "$2"); shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    *) echo "usage: bench/preview_pass.sh [--build DIR] [--before DIR] [--cpu N] [--runs N] [--warmup N]" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d "${TMPDIR:-/tmp}/picpress-preview-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/picpress-make-samples" --bench "$work" >/dev/null

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs, pinned to CPU $cpu; $(uname -r)"
echo "load before the batch: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "N $runs rounds after $warmup warm-up rounds; medians of the wall time in ms, ratios the medians of"
echo "the per-round ratios to the print pass"
header="chart    print ms   png ms  ratio   pdf ms  ratio"
[ -n "$before" ] && header="$header  before png  ratio  before pdf  ratio"
echo "$header"
field() { awk -v k="$1" -v f="$2" '$1 == k { print $f }' <<<"$3"; }
for chart in DENSE TYPICAL; do
  stream=$work/$chart.prn
  "$build/picpress" print -p laserjet -r hi -s full -o "$stream" "$work/$chart.PIC"
  programs=("$build/picpress" print -p laserjet -r hi -s full -o /dev/null "$work/$chart.PIC"
    :: "$build/picpress-preview" "$stream" "$work/$chart-after.png"
    :: "$build/picpress-preview" "$stream" "$work/$chart-after.pdf")
  if [ -n "$before" ]; then
    programs+=(:: "$before/picpress-preview" "$stream" "$work/$chart-before.png"
      :: "$before/picpress-preview" "$stream" "$work/$chart-before.pdf")
  fi
  # The previews name each page they write on standard output; only the timer's lines count.
  result=$("$build/picpress-bench-pairs" --cpu "$cpu" --runs "$runs" --warmup "$warmup" "${programs[@]}")
  line=$(printf "%-8s %8s %8s %6s %8s %6s" "${chart,,}" "$(field A 3 "$result")" "$(field B 3 "$result")" \
    "$(field B 15 "$result")" "$(field C 3 "$result")" "$(field C 15 "$result")")
  if [ -n "$before" ]; then
    line="$line $(printf "%11s %6s %11s %6s" "$(field D 3 "$result")" "$(field D 15 "$result")" \
      "$(field E 3 "$result")" "$(field E 15 "$result")")"
  fi
  echo "$line"
done
echo "load after the batch: $(cut -d' ' -f1-3 /proc/loadavg)"

echo "sizes in bytes:"
differ=0
for chart in DENSE TYPICAL; do
  line="  ${chart,,}: png $(stat -c %s "$work/$chart-after.png"), pdf $(stat -c %s "$work/$chart-after.pdf")"
  [ -n "$before" ] && line="$line; before: png $(stat -c %s "$work/$chart-before.png"), pdf $(stat -c %s "$work/$chart-before.pdf")"
  echo "$line"
done
echo "dots:"
# Compares two pictures' pixels and says so; a difference makes the script fail at its end.
same() {
  local said
  said=$("$build/picpress-bench-same-dots" "$2" "$3") || differ=1
  echo "  $1: $said"
}
for chart in DENSE TYPICAL; do
  name=${chart,,}
  if command -v pdftoppm >/dev/null; then
    pdftoppm -gray -png -r 300 -singlefile "$work/$chart-after.pdf" "$work/$chart-after-pdf"
    same "$name, PDF against PNG" "$work/$chart-after.png" "$work/$chart-after-pdf.png"
  fi
  [ -n "$before" ] || continue
  same "$name, PNG before and after" "$work/$chart-before.png" "$work/$chart-after.png"
  if command -v pdftoppm >/dev/null; then
    pdftoppm -gray -png -r 300 -singlefile "$work/$chart-before.pdf" "$work/$chart-before-pdf"
    same "$name, PDF before and after" "$work/$chart-before-pdf.png" "$work/$chart-after-pdf.png"
  fi
done
exit "$differ"
