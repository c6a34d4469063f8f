#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for SECONDS (default
# 12) with one worker, under AddressSanitizer and UBSan, from its committed seeds and with
# its dictionary. The seeds are copied to a temporary directory that is removed at the end,
# so the tree stays clean; a crashing input is kept in build-fuzz/artifacts/.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]     targets: whole_pass stream_decoder ...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-12}
shift || true

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz: clang++ is not installed (bash scripts/ensure-packages.sh --fuzz installs it)" >&2
  exit 1
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=${source##*/}
    targets+=("${name%_fuzz.cpp}")
  done
fi

CXX="$cxx" cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICPRESS_BENCH=OFF >/dev/null
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --build build-fuzz -j"$jobs" --target "${targets[@]/#/picpress_fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/artifacts
for target in "${targets[@]}"; do
  mkdir "$work/$target"
  cp fuzz/corpus/"$target"/* "$work/$target"/
  echo "fuzz: $target for ${seconds} s"
  # The decoder keeps one page in memory (a 300-dpi page is 1 MB): a larger allocation is a fault.
  limits=()
  [ "$target" = stream_decoder ] && limits=(-malloc_limit_mb=16)
  status=0
  build-fuzz/picpress_fuzz_"$target" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 "${limits[@]}" \
    -dict=fuzz/dict/"$target".dict -artifact_prefix=build-fuzz/artifacts/"$target"- "$work/$target" \
    >"$work/$target.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$work/$target.log" >&2
    echo "fuzz: $target failed; the input is in build-fuzz/artifacts/" >&2
    exit 1
  fi
  grep -E 'DONE' "$work/$target.log" || tail -n 3 "$work/$target.log"
done
