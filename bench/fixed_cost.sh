#!/usr/bin/env bash
# The fixed cost of a print pass: the empty, the typical and the dense chart printed Full on a
# LaserJet at 300 dpi, each paired run by run with the floor's page of the same chart, this
# build's `picpress print` against an earlier build's (bench/build_at.sh makes one), then the
# system calls (strace -f -c) and minor page faults of one run of each.
#
#   bench/fixed_cost.sh --before PICPRESS [--build DIR] [--cpu N] [--runs N] [--warmup N]
#
# Work files go under $TMPDIR.
set -euo pipefail
. "$(dirname "$0")/common.sh"
usage="usage: bench/fixed_cost.sh --before PICPRESS [--build DIR] [--cpu N] [--runs N] [--warmup N]"
while [ $# -gt 0 ]; do
  bench_take_option "$@" || { echo "$usage" >&2; exit 2; }
  shift "$bench_taken"
done
[ -n "$before" ] || { echo "$usage" >&2; exit 2; }
bench_work picpress-fixed
# The empty chart: the header and the end of the picture, nothing drawn.
{ head -c 17 "$work/TYPICAL.PIC"; printf '`'; } >"$work/EMPTY.PIC"

after=$build/picpress
floor=$build/picpress-bench-floor
print_args() { echo print -p laserjet -r hi -s full -a -o "$1" "$2"; }

bench_machine_lines
echo "N $runs rounds after $warmup warm-up rounds, floor / after / before in turn; medians of the wall"
echo "time in ms, ratios the medians of the per-round ratios to the floor, of the wall time and (cpu)"
echo "of the processor time"
echo "chart     floor ms   after ms  ratio  (cpu)  before ms  ratio  (cpu)"
for chart in EMPTY TYPICAL DENSE; do
  "$build/picpress-bench-pass" --dots full "$work/$chart.PIC" "$work/$chart.dots" >/dev/null
  # shellcheck disable=SC2046
  result=$("$build/picpress-bench-pairs" --cpu "$cpu" --runs "$runs" --warmup "$warmup" \
    --fresh "$work/floor.prn" --fresh "$work/after.prn" --fresh "$work/before.prn" \
    "$floor" "$work/$chart.dots" "$work/floor.prn" \
    :: "$after" $(print_args "$work/after.prn" "$work/$chart.PIC") \
    :: "$before" $(print_args "$work/before.prn" "$work/$chart.PIC"))
  printf "%-8s %9s %10s %6s %6s %10s %6s %6s\n" "${chart,,}" "$(field A 3 "$result")" \
    "$(field B 3 "$result")" "$(field B 15 "$result")" "($(field B 17 "$result" | tr -d ')'))" \
    "$(field C 3 "$result")" "$(field C 15 "$result")" "($(field C 17 "$result" | tr -d ')'))"
done
echo "load after the batch: $(cut -d' ' -f1-3 /proc/loadavg)"

echo "system calls and minor page faults of one run"
echo "chart    program  calls  faults"
for chart in EMPTY TYPICAL DENSE; do
  for who in floor after before; do
    case $who in
      floor) command=("$floor" "$work/$chart.dots" "$work/out.prn") ;;
      # shellcheck disable=SC2046
      *) command=("${!who}" $(print_args "$work/out.prn" "$work/$chart.PIC")) ;;
    esac
    : >"$work/out.prn"
    strace -f -c -o "$work/calls" "${command[@]}"
    calls=$(awk '$NF == "total" { print $4 }' "$work/calls")
    : >"$work/out.prn"
    faults=$("$build/picpress-bench-pairs" --once "${command[@]}" | sed -n 's/.*minor faults \([0-9]*\).*/\1/p')
    printf "%-8s %-7s %6s %7s\n" "${chart,,}" "$who" "$calls" "$faults"
  done
done
