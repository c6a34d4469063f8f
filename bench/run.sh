#!/usr/bin/env bash
# Times whole picpress passes against the floor program, run by run in turn on one pinned CPU:
# the dense and the typical chart, at Full and Half, in all five printer modes. Each mode's pass
# is paired with the floor's LaserJet 300 dpi page of the same chart and size.
#
#   bench/run.sh [--build DIR] [--before DRIVER] [--cpu N] [--runs N] [--warmup N]
#
# --before adds an earlier build's driver (bench/build_at.sh makes one) to every round, so that
# one batch gives the before and after figures. Writes its work files under $TMPDIR.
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
    *) echo "usage: bench/run.sh [--build DIR] [--before DRIVER] [--cpu N] [--runs N] [--warmup N]" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d "${TMPDIR:-/tmp}/picpress-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/picpress-make-samples" --bench "$work" >/dev/null

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs, pinned to CPU $cpu"
echo "load before the batch: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "N $runs rounds after $warmup warm-up rounds"
header="chart    size mode   floor ms  picpress ms  ratio"
[ -n "$before" ] && header="$header   before ms  before ratio"
echo "$header"
for chart in DENSE TYPICAL; do
  for size in full half; do
    "$build/picpress-bench-pass" --dots "$size" "$work/$chart.PIC" "$work/page.dots" >/dev/null
    for mode in lj300 lj150 fxhi fxlo lq; do
      programs=("$build/picpress-bench-floor" "$work/page.dots" "$work/floor.prn"
        :: "$build/picpress-bench-pass" "$mode" "$size" "$work/$chart.PIC" "$work/after.prn")
      [ -n "$before" ] && programs+=(:: "$before" "$mode" "$size" "$work/$chart.PIC" "$work/before.prn")
      result=$("$build/picpress-bench-pairs" --cpu "$cpu" --runs "$runs" --warmup "$warmup" \
        --fresh "$work/floor.prn" --fresh "$work/after.prn" --fresh "$work/before.prn" "${programs[@]}")
      floor=$(awk '/^A /{print $3}' <<<"$result")
      after=$(awk '/^B /{print $3}' <<<"$result")
      ratio=$(awk '/^B /{print $15}' <<<"$result")
      line=$(printf "%-8s %-4s %-5s %9s %12s %6s" "${chart,,}" "$size" "$mode" "$floor" "$after" "$ratio")
      if [ -n "$before" ]; then
        line="$line $(awk '/^C /{printf "%11s %13s", $3, $15}' <<<"$result")"
      fi
      echo "$line"
    done
  done
done
echo "load after the batch: $(cut -d' ' -f1-3 /proc/loadavg)"
