#!/bin/bash
# An independent check of the test fax modem: Debian's efax, a fax program
# that drives Class 1 modems, sends a page through it to the software fax
# machine, which must receive that page pixel for pixel. Usage:
#   efax_check.sh QVX-FAXMODEM QVX-FAXPAGES
set -u
modem=$1 pages=$2
command -v efax > /dev/null || { echo "efax is not installed"; exit 1; }
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; cat "$dir"/*.out "$dir"/*.log 2>/dev/null | tail -40; exit 1; }
"$pages" pbm "$dir/page.pbm" 1 || fail "making the page"
"$modem" --link "$dir/modem" --receive "$dir/rx.tif" --exit-when-done --timeout 100 > "$dir/sim.out" 2>&1 &
sim=$!
for _ in $(seq 50); do grep -q READY "$dir/sim.out" && break; sleep 0.1; done
device=$(readlink "$dir/modem")
efax -d "$device" -o1 -l "EFAX CHECK" -t 5551234 "$dir/page.pbm" > "$dir/efax.log" 2>&1 || fail "efax failed"
wait $sim
grep -q 'RESULT finished=1 code=0 pages=1' "$dir/sim.out" || fail "fax machine did not take the page"
grep -q 'remote="EFAX CHECK' "$dir/sim.out" || fail "identifier not received"
# efax puts its own header rows above the image.
rows=$(sed -n 's/.*sent \([0-9]*\)+[0-9]* lines.*/\1/p' "$dir/efax.log" | head -1)
"$pages" check-tiff "$dir/rx.tif" 1 "${rows:-0}" last || fail "page differs"
echo "PASS (efax: $(grep -o 'sent [0-9+]* lines.*' "$dir/efax.log" | head -1))"
