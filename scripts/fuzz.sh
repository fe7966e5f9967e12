#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehavior-
# Sanitizer) into build-fuzz/ and runs each for SECONDS (default 60) from its
# seed corpus fuzz/corpus/TARGET/. New interesting inputs are kept in
# build-fuzz/corpus/TARGET/ and used again by the next run; crashes are
# written to build-fuzz/artifacts/. Exits 1 when a target found a crash.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET ...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
"$top/scripts/install-deps.sh"
out="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEX_FUZZ=ON -DQUORVEX_TESTS=OFF >/dev/null
cmake --build "$out" -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$top"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

failed=()
for target in "${targets[@]}"; do
  binary=$(find "$out/fuzz" -type f -executable -name "$target" | head -n 1)
  seeds="$top/fuzz/corpus/$target"
  if [ -z "$binary" ] || [ ! -d "$seeds" ]; then
    echo "fuzz.sh: no target $target with a corpus in fuzz/corpus/$target" >&2
    failed+=("$target")
    continue
  fi
  work="$out/corpus/$target"
  mkdir -p "$work" "$out/artifacts"
  echo "== $target for $seconds s"
  # fuzz/lsan.supp keeps caches system libraries hold until exit (fontconfig)
  # out of the leak report.
  if ! (cd "$out" && LSAN_OPTIONS="suppressions=$top/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
        "$binary" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$target-" "$work" "$seeds" 2>"$out/$target.log"); then
    failed+=("$target")
  fi
  grep -E "stat::number_of_executed_units|^==[0-9]+==ERROR|SUMMARY" "$out/$target.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]} (see build-fuzz/*.log and build-fuzz/artifacts/)" >&2
  exit 1
fi
echo "fuzz.sh: no crash in ${#targets[@]} target(s)"
