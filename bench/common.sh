# Sourced by the bench scripts: the options they share, their work directory and the lines
# that open a batch's report.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$here/build
before=
cpu=2
runs=41
warmup=5

# Takes one of the shared options from the words given: --build DIR, --before PATH, --cpu LIST
# (a CPU, or a list as taskset -c takes it), --runs N, --warmup N. Sets bench_taken to the
# words used; fails for any other word.
bench_take_option() {
  case ${1-} in
    --build) build=$(realpath "$2") ;;
    --before) before=$(realpath "$2") ;;
    --cpu) cpu=$2 ;;
    --runs) runs=$2 ;;
    --warmup) warmup=$2 ;;
    *) return 1 ;;
  esac
  [ $# -ge 2 ] || return 1
  bench_taken=2
}

# A work directory under $TMPDIR, removed at the end, holding the bench charts.
bench_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  "$build/picpress-make-samples" --bench "$work" >/dev/null
}

bench_machine_lines() {
  echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs, pinned to CPU(s) $cpu; $(uname -r)"
  echo "load before the batch: $(cut -d' ' -f1-3 /proc/loadavg)"
}

# Field f of the line whose first field is k, in the text given.
field() { awk -v k="$1" -v f="$2" '$1 == k { print $f }' <<<"$3"; }
