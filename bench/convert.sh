#!/usr/bin/env bash
# Times picpress convert against picpress print of the same chart, run by run in turn on the
# same pinned CPUs (one, or a list such as 4-7, on which convert draws a PNG's bands at once):
# the dense and the typical chart to SVG, PDF and a 150-dpi PNG, each paired with the Full
# LaserJet 300 dpi print pass of it; then 1,000 charts converted in one command, for the cost
# of a chart. With --before, another build's convert is timed in the same rounds, for
# before and after from one batch.
#
#   bench/convert.sh [--build DIR] [--before DIR] [--cpu LIST] [--runs N] [--warmup N]
set -euo pipefail
. "$(dirname "$0")/common.sh"
while [ $# -gt 0 ]; do
  case $1 in
    *)
      bench_take_option "$@" || { echo "usage: bench/convert.sh [--build DIR] [--before DIR] [--cpu LIST] [--runs N] [--warmup N]" >&2; exit 2; }
      shift "$bench_taken"
      ;;
  esac
done
bench_work picpress-convert-bench

bench_machine_lines
echo "N $runs rounds after $warmup warm-up rounds; medians of the wall time in ms, ratios the medians of"
echo "the per-round ratios to picpress print -p laserjet -s full of the same chart"
printf "%-8s %9s %9s %6s %9s %6s %9s %6s\n" chart "print ms" "svg ms" ratio "pdf ms" ratio "png ms" ratio
for chart in DENSE TYPICAL; do
  earlier=()
  if [ -n "$before" ]; then
    earlier=(:: "$before/picpress" convert -o "$work/c.svg" "$work/$chart.PIC"
      :: "$before/picpress" convert -o "$work/c.pdf" "$work/$chart.PIC"
      :: "$before/picpress" convert -o "$work/c.png" "$work/$chart.PIC")
  fi
  result=$("$build/picpress-bench-pairs" --cpu "$cpu" --runs "$runs" --warmup "$warmup" \
    --fresh "$work/print.prn" --fresh "$work/c.svg" --fresh "$work/c.pdf" --fresh "$work/c.png" \
    "$build/picpress" print -p laserjet -s full -o "$work/print.prn" "$work/$chart.PIC" \
    :: "$build/picpress" convert -o "$work/c.svg" "$work/$chart.PIC" \
    :: "$build/picpress" convert -o "$work/c.pdf" "$work/$chart.PIC" \
    :: "$build/picpress" convert -o "$work/c.png" "$work/$chart.PIC" "${earlier[@]}")
  printf "%-8s %9s %9s %6s %9s %6s %9s %6s\n" "${chart,,}" "$(field A 3 "$result")" \
    "$(field B 3 "$result")" "$(field B 15 "$result")" "$(field C 3 "$result")" "$(field C 15 "$result")" \
    "$(field D 3 "$result")" "$(field D 15 "$result")"
  if [ -n "$before" ]; then
    printf "%-8s %9s %9s %6s %9s %6s %9s %6s\n" "  before" "" \
      "$(field E 3 "$result")" "$(field E 15 "$result")" "$(field F 3 "$result")" "$(field F 15 "$result")" \
      "$(field G 3 "$result")" "$(field G 15 "$result")"
  fi
done

# 1,000 copies of the typical chart in one command, to each format.
mkdir -p "$work/many" "$work/out"
for k in $(seq -w 1 1000); do cp "$work/TYPICAL.PIC" "$work/many/T$k.PIC"; done
echo "1,000 typical charts in one command (taskset -c $cpu), the best of 3:"
for format in svg pdf png; do
  for dir in "$build" $before; do
    best=
    for _ in 1 2 3; do
      rm -f "$work/out"/*
      start=$(date +%s%N)
      taskset -c "$cpu" "$dir/picpress" convert -f "$format" -o "$work/out/" "$work/many"/*.PIC
      end=$(date +%s%N)
      ms=$(( (end - start) / 1000000 ))
      if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    label=$format
    [ "$dir" = "$build" ] || label="$format (before)"
    printf "  %s: %d ms, %s ms a chart\n" "$label" "$best" "$(awk -v t="$best" 'BEGIN { printf "%.3f", t / 1000 }')"
  done
done
echo "load after the batch: $(cut -d' ' -f1-3 /proc/loadavg)"
