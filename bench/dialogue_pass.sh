#!/usr/bin/env bash
# One pass of the real dialogue binary in tmux: picpress answers LaserJet, HiRes, LPT1 (mapped
# to a file), the chart, Full and eject Y, and ends.
#   bench/dialogue_pass.sh looks PICPRESS [BUILD_DIR]
#       runs it under strace on the dense chart and counts the keyboard looks (polls of the
#       terminal that do not wait) during the pass, and the pass's milliseconds (under strace,
#       which slows the writes)
#   bench/dialogue_pass.sh time PICPRESS CHART [BUILD_DIR]
#       times the whole process with picpress-bench-pairs --once (CPU time, peak memory)
# BUILD_DIR holds picpress-make-samples and picpress-bench-pairs (build/ by default).
set -euo pipefail
mode=$1
picpress=$(realpath "$2")
if [ "$mode" = time ]; then
  chart=$(realpath "$3")
  shift
fi
build=$(realpath "${3:-$(dirname "$0")/../build}")
work=$(mktemp -d "${TMPDIR:-/tmp}/picpress-looks.XXXXXX")
socket=picpress-looks-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
"$build/picpress-make-samples" --bench "$work" >/dev/null
printf '\x01\x00\x00\x00\x01\x00\x08\x00\x44\x00\x00\x00\x00\x0c\x7f\x09\x06\x60' >"$work/EMPTY.PIC"

# Waits until the pane shows `text` at least `times` times.
wait_for() {
  for _ in $(seq 4000); do
    [ "$(tmux -L "$socket" capture-pane -p -t looks | grep -c "$1")" -ge "$2" ] && return 0
    sleep 0.05
  done
  echo "dialogue_pass: the pane never showed \"$1\"" >&2
  tmux -L "$socket" capture-pane -p -t looks >&2
  exit 1
}

# Runs the pass on $work/$1.PIC under the command $2 (strace or the timer); the pane is kept
# in $work/$1.pane.
pass() {
  local chart=$1 under=$2
  tmux -L "$socket" new-session -d -s looks -x 100 -y 30 \
    "cd '$work' && PICPRESS_LPT1='$work/out.prn' $under '$picpress'; touch '$work/$chart.done'; sleep 300"
  local keys=(1 Enter 0 Enter Enter)
  wait_for "1)LaserJet" 1
  tmux -L "$socket" send-keys -t looks "${keys[@]}"
  wait_for "Enter PIC filename" 1
  tmux -L "$socket" send-keys -t looks "$chart" Enter
  wait_for "Select size" 1
  tmux -L "$socket" send-keys -t looks Right Enter
  wait_for "Eject after" 1
  tmux -L "$socket" send-keys -t looks y Enter
  wait_for "Enter PIC filename" 2
  tmux -L "$socket" send-keys -t looks Enter
  for _ in $(seq 4000); do
    [ -e "$work/$chart.done" ] && break
    sleep 0.05
  done
  tmux -L "$socket" capture-pane -p -t looks >"$work/$chart.pane"
  tmux -L "$socket" kill-session -t looks
}

if [ "$mode" = time ]; then
  cp "$chart" "$work/CHART.PIC"
  pass CHART "'$build/picpress-bench-pairs' --once"
  grep "max rss" "$work/CHART.pane"
  exit 0
fi
# A look without waiting is a poll with a timeout of 0. The pass is taken to run from the
# reading of /proc/meminfo after the chart's opening (for "Available memory", just before the
# drawing) to the closing of the port's file; the console's output is written in bursts, so
# its lines do not mark the time.
pass DENSE "strace -f -qq -ttt -e trace=poll,ppoll,openat,write,close -o '$work/DENSE.trace'"
awk -v chart="$work/DENSE.PIC" -v port="$work/out.prn" '
  index($0, "openat(") && index($0, "\"" chart "\"") { opened = 1 }
  opened && !inPass && index($0, "openat(") && index($0, "\"/proc/meminfo\"") { inPass = 1; start = $2 }
  inPass && /poll\(.*, 0\) *=/ { looks++ }
  inPass && index($0, "openat(") && index($0, "\"" port "\"") { fd = $NF }
  inPass && fd != "" && $0 ~ ("close\\(" fd "\\)") { end = $2; exit }
  END {
    if (!end || !start) { print "dialogue_pass: the trace holds no whole pass" > "/dev/stderr"; exit 1 }
    printf "keyboard looks during the dense pass: %d in %.1f ms of the pass\n", looks, (end - start) * 1000
  }' "$work/DENSE.trace"
