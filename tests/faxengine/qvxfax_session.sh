#!/bin/bash
# qvxfax send and receive through the test fax modem: a page goes out to the
# software fax machine, and a page from it comes in. Usage:
#   qvxfax_session.sh QVXFAX QVX-FAXMODEM QVX-FAXPAGES
set -u
qvxfax=$1 modem=$2 pages=$3
dir=$(mktemp -d)
export QUORVEX_HOME=$dir
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; for f in "$dir"/*.out; do echo "== $f"; cat "$f"; done; exit 1; }

wait_ready() {  # the modem prints READY once its device exists
  for _ in $(seq 50); do grep -q READY "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

# Sending: one page at 9600 bps to the fax machine.
"$pages" apf "$dir/out.apf" 1 || fail "making the page"
"$modem" --link "$dir/modem1" --receive "$dir/rx.tif" --exit-when-done --timeout 120 > "$dir/sim1.out" 2>&1 &
sim=$!
wait_ready "$dir/sim1.out" || fail "modem did not start"
start=$(date +%s.%N)
"$qvxfax" send --device "$dir/modem1" --number 5551234 --class 1 --bps 9600 --station-id "qvxfax test" \
  "$dir/out.apf" > "$dir/send.out" 2>&1
rc=$?
end=$(date +%s.%N)
[ $rc -eq 0 ] || fail "send exited $rc"
grep -q "^Dialing$" "$dir/send.out" || fail "no progress lines"
grep -q "^Fax sent$" "$dir/send.out" || fail "no result line"
wait $sim
grep -q "RESULT finished=1 code=0 pages=1 bps=9600" "$dir/sim1.out" || fail "fax machine did not get the page"
"$pages" check-tiff "$dir/rx.tif" 1 8 || fail "received page differs"
echo "send: one fine page at 9600 bps in $(echo "$end - $start" | bc) s"

# Receiving: one page from the fax machine into the receive folder.
"$pages" tiff "$dir/tx.tif" 1 || fail "making the page"
"$modem" --link "$dir/modem2" --send "$dir/tx.tif" --call-after-ms 3000 --ident "+1 555 0100" \
  --exit-when-done --timeout 120 > "$dir/sim2.out" 2>&1 &
sim=$!
wait_ready "$dir/sim2.out" || fail "modem did not start"
"$qvxfax" receive --device "$dir/modem2" --one --class 1 > "$dir/receive.out" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "receive exited $rc"
grep -q "^Waiting for incoming call$" "$dir/receive.out" || fail "no progress lines"
grep -q "^Received .*/receive/FAX0001.APF" "$dir/receive.out" || fail "no file reported"
wait $sim
"$pages" check-apf "$dir/receive/FAX0001.APF" 1 || fail "stored page differs"

# A send to a device that does not exist fails cleanly.
"$qvxfax" send --device "$dir/none" --number 1 --class 1 "$dir/out.apf" > "$dir/bad.out" 2>&1 && fail "send to no modem succeeded"
# A header font of an impossible size is refused before any modem work.
"$qvxfax" send --device "$dir/none" --number 1 --header-font "DejaVu Sans,300" "$dir/out.apf" > "$dir/font.out" 2>&1 \
  && fail "send took a 300-point font"
grep -q -- "--header-font takes FAMILY\[,SIZE\]" "$dir/font.out" || fail "no font usage message"
echo "PASS"
