#!/usr/bin/env bash
# Counts the keyboard looks of the real dialogue binary during one pass: picpress runs in tmux
# under strace, answers LaserJet, HiRes, LPT1 (mapped to a file), the chart, Full and eject Y,
# and ends; each look is a poll of the terminal. The looks of an empty chart's pass are taken
# away, which leaves the looks the drawing and the printing made.
#   bench/key_looks.sh PICPRESS [BUILD_DIR]      (BUILD_DIR holds picpress-make-samples)
set -euo pipefail
picpress=$(realpath "$1")
build=$(realpath "${2:-$(dirname "$0")/../build}")
work=$(mktemp -d "${TMPDIR:-/tmp}/picpress-looks.XXXXXX")
socket=picpress-looks-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
"$build/picpress-make-samples" --bench "$work" >/dev/null
printf '\x01\x00\x00\x00\x01\x00\x08\x00\x44\x00\x00\x00\x00\x0c\x7f\x09\x06\x60' >"$work/EMPTY.PIC"

# Waits until the pane shows `text` at least `times` times.
wait_for() {
  for _ in $(seq 400); do
    [ "$(tmux -L "$socket" capture-pane -p -t looks | grep -c "$1")" -ge "$2" ] && return 0
    sleep 0.05
  done
  echo "key_looks: the pane never showed \"$1\"" >&2
  tmux -L "$socket" capture-pane -p -t looks >&2
  exit 1
}

looks() {
  local chart=$1
  tmux -L "$socket" new-session -d -s looks -x 100 -y 30 \
    "cd '$work' && PICPRESS_LPT1='$work/out.prn' strace -f -qq -e trace=poll,ppoll -o '$work/$chart.trace' '$picpress'; sleep 30"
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
  for _ in $(seq 200); do
    tmux -L "$socket" capture-pane -p -t looks | grep -q "Enter PIC filename" || break
    [ -s "$work/$chart.trace" ] && grep -q "+++ exited" "$work/$chart.trace" 2>/dev/null && break
    sleep 0.05
  done
  sleep 0.5
  tmux -L "$socket" kill-session -t looks
  # A look without waiting is a poll with a timeout of 0.
  grep -cE 'poll\(.*, 0\)' "$work/$chart.trace" || true
}
empty=$(looks EMPTY)
dense=$(looks DENSE)
echo "looks without waiting: empty chart $empty, dense chart $dense, the dense pass's own $((dense - empty))"
