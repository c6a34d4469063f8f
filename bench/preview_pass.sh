#!/usr/bin/env bash
# Times picpress-preview against the print pass, run by run in turn on one pinned CPU: for the
# dense and the typical chart, the Full LaserJet 300 dpi stream that `picpress print` writes,
# drawn into a PNG and into a PDF, each paired with a `picpress print -o /dev/null` pass of the
# same chart. Then the pictures' sizes, and whether their dots are the same.
#
#   bench/preview_pass.sh [--build DIR] [--before DIR] [--cpu N] [--runs N] [--warmup N]
#   bench/preview_pass.sh --every-mode --before DIR [--build DIR]
#
# --before names the build directory of an earlier commit holding its picpress-preview (for
# example bench/build_at.sh COMMIT OUT, then cmake --build OUT/build --target picpress-preview):
# its PNG and PDF runs join every round, for before and after from one batch, and its pictures
# are compared with this build's: the PNGs' pixels through libpng, the PDFs as pdftoppm renders
# them at 300 dpi (when poppler-utils is installed). --every-mode times nothing: for both charts
# at both sizes in all five printer modes it compares the two builds' pictures (the PNG with
# square pixels, the PNG with a pixel a dot, the PDF rendered at the printer's resolution) and
# lists their sizes. Work files go under $TMPDIR.
set -euo pipefail
. "$(dirname "$0")/common.sh"
every=
while [ $# -gt 0 ]; do
  case $1 in
    --every-mode) every=1; shift ;;
    *)
      bench_take_option "$@" || { echo "usage: bench/preview_pass.sh [--every-mode] [--build DIR] [--before DIR] [--cpu N] [--runs N] [--warmup N]" >&2; exit 2; }
      shift "$bench_taken"
      ;;
  esac
done
bench_work picpress-preview-bench
differ=0
# Compares two pictures' pixels and says so; a difference makes the script fail at its end.
same() {
  local said
  said=$("$build/picpress-bench-same-dots" "$2" "$3") || differ=1
  echo "  $1: $said"
}

if [ -n "$every" ]; then
  [ -n "$before" ] || { echo "preview_pass.sh: --every-mode compares with the build that --before names" >&2; exit 2; }
  declare -A options=([lj300]="-p laserjet -r hi" [lj150]="-p laserjet -r lo" [fxhi]="-p fx -r hi"
    [fxlo]="-p fx -r lo" [lq]="-p lq")
  echo "chart    size mode   square png before  after   dots png before  after   pdf before  after"
  for chart in DENSE TYPICAL; do
    for size in full half; do
      for mode in lj300 lj150 fxhi fxlo lq; do
        stream=$work/stream.prn
        # shellcheck disable=SC2086
        "$build/picpress" print ${options[$mode]} -s "$size" -o "$stream" "$work/$chart.PIC"
        sizes=()
        for kind in square dots; do
          "$before/picpress-preview" "--$kind" "$stream" "$work/before-$kind.png" >/dev/null
          "$build/picpress-preview" "--$kind" "$stream" "$work/after-$kind.png" >/dev/null
          sizes+=("$(stat -c %s "$work/before-$kind.png")" "$(stat -c %s "$work/after-$kind.png")")
        done
        "$before/picpress-preview" "$stream" "$work/before.pdf" >/dev/null
        dpi=$("$build/picpress-preview" "$stream" "$work/after.pdf" | sed -n 's/.* at \([0-9]*\) x \([0-9]*\) dpi.*/\1 \2/p')
        sizes+=("$(stat -c %s "$work/before.pdf")" "$(stat -c %s "$work/after.pdf")")
        printf "%-8s %-4s %-5s %17s %6s %15s %6s %12s %6s\n" "${chart,,}" "$size" "$mode" "${sizes[@]}"
        name="${chart,,} $size $mode"
        same "$name, square PNG before and after" "$work/before-square.png" "$work/after-square.png"
        same "$name, dots PNG before and after" "$work/before-dots.png" "$work/after-dots.png"
        if command -v pdftoppm >/dev/null; then
          read -r dpiX dpiY <<<"$dpi"
          for which in before after; do
            pdftoppm -gray -png -rx "$dpiX" -ry "$dpiY" -singlefile "$work/$which.pdf" "$work/$which-pdf"
          done
          same "$name, PDF before and after" "$work/before-pdf.png" "$work/after-pdf.png"
          same "$name, PDF against the dots PNG" "$work/after-dots.png" "$work/after-pdf.png"
        fi
      done
    done
  done
  exit "$differ"
fi

bench_machine_lines
echo "N $runs rounds after $warmup warm-up rounds; medians of the wall time in ms, ratios the medians of"
echo "the per-round ratios to the print pass"
header="chart    print ms   png ms  ratio   pdf ms  ratio"
[ -n "$before" ] && header="$header  before png  ratio  before pdf  ratio"
echo "$header"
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
for chart in DENSE TYPICAL; do
  line="  ${chart,,}: png $(stat -c %s "$work/$chart-after.png"), pdf $(stat -c %s "$work/$chart-after.pdf")"
  [ -n "$before" ] && line="$line; before: png $(stat -c %s "$work/$chart-before.png"), pdf $(stat -c %s "$work/$chart-before.pdf")"
  echo "$line"
done
echo "dots:"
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
