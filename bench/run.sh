#!/usr/bin/env bash
# Times whole picpress passes against the floor program, run by run in turn on one pinned CPU:
# the dense and the typical chart, at Full and Half, in all five printer modes. Each mode's pass
# (`picpress print`, writing the stream to a file) is paired with the floor's LaserJet 300 dpi
# page of the same chart and size.
#
#   bench/run.sh [--build DIR] [--before DRIVER] [--cpu N] [--runs N] [--warmup N]
#
# --before adds an earlier build's whole-pass driver (bench/build_at.sh makes one) and this
# build's driver to every round: the two drivers give the before and after figures of one
# batch, as the earlier build has no `picpress print`. Work files go under $TMPDIR.
set -euo pipefail
. "$(dirname "$0")/common.sh"
while [ $# -gt 0 ]; do
  case $1 in
    *)
      bench_take_option "$@" || { echo "usage: bench/run.sh [--build DIR] [--before DRIVER] [--cpu N] [--runs N] [--warmup N]" >&2; exit 2; }
      shift "$bench_taken"
      ;;
  esac
done
bench_work picpress-bench

# picpress print's options for each mode.
declare -A options=([lj300]="-p laserjet -r hi" [lj150]="-p laserjet -r lo" [fxhi]="-p fx -r hi"
  [fxlo]="-p fx -r lo" [lq]="-p lq")

bench_machine_lines
echo "N $runs rounds after $warmup warm-up rounds; medians of the wall time in ms, ratios the medians of"
echo "the per-round ratios to the floor"
header="chart    size mode   floor ms   print ms  ratio"
[ -n "$before" ] && header="$header  driver ms  ratio  before ms  ratio"
echo "$header"
for chart in DENSE TYPICAL; do
  for size in full half; do
    "$build/picpress-bench-pass" --dots "$size" "$work/$chart.PIC" "$work/page.dots" >/dev/null
    for mode in lj300 lj150 fxhi fxlo lq; do
      # shellcheck disable=SC2206
      programs=("$build/picpress-bench-floor" "$work/page.dots" "$work/floor.prn"
        :: "$build/picpress" print ${options[$mode]} -s "$size" -a -o "$work/print.prn" "$work/$chart.PIC")
      if [ -n "$before" ]; then
        programs+=(:: "$build/picpress-bench-pass" "$mode" "$size" "$work/$chart.PIC" "$work/after.prn"
          :: "$before" "$mode" "$size" "$work/$chart.PIC" "$work/before.prn")
      fi
      result=$("$build/picpress-bench-pairs" --cpu "$cpu" --runs "$runs" --warmup "$warmup" \
        --fresh "$work/floor.prn" --fresh "$work/print.prn" --fresh "$work/after.prn" \
        --fresh "$work/before.prn" "${programs[@]}")
      line=$(printf "%-8s %-4s %-5s %9s %10s %6s" "${chart,,}" "$size" "$mode" "$(field A 3 "$result")" \
        "$(field B 3 "$result")" "$(field B 15 "$result")")
      if [ -n "$before" ]; then
        line="$line $(printf "%10s %6s %10s %6s" "$(field C 3 "$result")" "$(field C 15 "$result")" \
          "$(field D 3 "$result")" "$(field D 15 "$result")")"
      fi
      echo "$line"
    done
  done
done
echo "load after the batch: $(cut -d' ' -f1-3 /proc/loadavg)"
