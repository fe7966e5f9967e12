#!/usr/bin/env bash
# Builds one libFuzzer target (clang with sanitizers) into build-fuzz/ and runs
# it on its seed corpus for a bounded time, printing libFuzzer's final
# statistics (the number of runs among them).
#   scripts/fuzz.sh TARGET [SECONDS]      e.g. scripts/fuzz.sh pdf_reader_fuzzer 180
# New inputs go to build-fuzz/corpus/TARGET; the seeds in fuzz/corpus/TARGET
# are only read. Crashes are written to build-fuzz/crashes/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-60}
build="$top/build-fuzz"
(
  # One compile at a time on a shared machine.
  exec 9>/tmp/qvx-build.lock
  flock 9
  if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DQUORVEX_FUZZ=ON -DQUORVEX_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" -j 2 --target "$target" | grep -v '^\[' || true
)
binary=$(find "$build/fuzz" -type f -name "$target" -perm -u+x | head -n 1)
[ -n "$binary" ] || { echo "no fuzz target $target" >&2; exit 2; }
mkdir -p "$build/corpus/$target" "$build/crashes"
seeds=()
[ -d "$top/fuzz/corpus/$target" ] && seeds=("$top/fuzz/corpus/$target")
LSAN_OPTIONS="suppressions=$top/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/crashes/" \
  "$build/corpus/$target" "${seeds[@]}"
