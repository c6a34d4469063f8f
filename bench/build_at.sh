#!/usr/bin/env bash
# Builds the whole-pass driver (and picpress) of an earlier commit, for a before-and-after
# batch: the commit's tree is exported into OUTDIR/src, this tree's driver is put in its bench/,
# and the build goes to OUTDIR/build, with 2 jobs unless JOBS says otherwise.
#   Usage: bench/build_at.sh COMMIT OUTDIR [JOBS]
set -euo pipefail
commit=$1
out=$(realpath -m "$2")
jobs=${3:-2}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out/src"
mkdir -p "$out/src" "$out/build"
git -C "$here/.." archive "$commit" | tar -x -C "$out/src"
cp "$here/pass_driver.cpp" "$out/src/bench/"
cat >"$out/src/bench/CMakeLists.txt" <<'CMAKE'
add_executable(picpress-bench-pass pass_driver.cpp)
target_link_libraries(picpress-bench-pass PRIVATE picpress_testing)
set_target_properties(picpress-bench-pass PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
CMAKE
cmake -S "$out/src" -B "$out/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICPRESS_BENCH=ON >/dev/null
cmake --build "$out/build" -j"$jobs" --target picpress-bench-pass picpress >/dev/null
echo "$out/build/picpress-bench-pass"
