#!/usr/bin/env bash
# Instructions per page of each codec, counted by callgrind around the coding
# or decoding of one page alone (no set-up, no container). Usage:
#   bench/faximage/callgrind.sh BUILD-DIR
# BUILD-DIR is a build with -DQUORVEX_BENCH=ON (faximage_bench in it).
set -euo pipefail
bench="$1/bench/faximage/faximage_bench"
[ -x "$bench" ] || { echo "no $bench: build with -DQUORVEX_BENCH=ON" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
declare -A count
for what in $("$bench" --list); do
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/cg" "$bench" --count "$what" \
    >/dev/null 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
  count[$what]=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/cg")
done
printf "%-6s %-14s %12s %12s %12s %10s\n" "" page quorvex libtiff spandsp "ours/best"
for what in $("$bench" --list | grep /quorvex$); do
  base=${what%/quorvex}
  q=${count[$base/quorvex]} l=${count[$base/libtiff]} s=${count[$base/spandsp]}
  best=$(( l < s ? l : s ))
  printf "%-6s %-14s %12d %12d %12d %10s\n" "${base%%/*}" "${base#*/}" "$q" "$l" "$s" \
    "$(awk -v q="$q" -v b="$best" 'BEGIN { printf "%.3f", q / b }')"
done
