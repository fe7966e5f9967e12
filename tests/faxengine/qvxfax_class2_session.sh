#!/bin/bash
# qvxfax send and receive in Class 2 and Class 2.0 through the Class 2/2.0
# test modem: a page goes out to the software fax machine behind it, and a
# page from that machine comes in. Usage:
#   qvxfax_class2_session.sh QVXFAX QVX-CLASS2MODEM QVX-FAXPAGES
set -u
qvxfax=$1 modem=$2 pages=$3
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; for f in "$dir"/*.out; do echo "== $f"; cat "$f"; done; exit 1; }

wait_ready() {  # the modem prints READY once its device exists
  for _ in $(seq 50); do grep -q READY "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

# Short pages (100 rows) keep the real-time sessions short.
"$pages" apf "$dir/out.apf" 1 100 || fail "making the page"
"$pages" tiff "$dir/tx.tif" 1 100 || fail "making the page"

for cls in 2 2.0; do
  export QUORVEX_HOME=$dir/home$cls
  mkdir -p "$QUORVEX_HOME"

  # Sending: one fine page (no header line: 8 blank rows above it).
  "$modem" --link "$dir/modem" --receive "$dir/rx$cls.tif" --exit-when-done --timeout 120 \
    > "$dir/sim-send$cls.out" 2>&1 &
  sim=$!
  wait_ready "$dir/sim-send$cls.out" || fail "modem did not start"
  start=$(date +%s.%N)
  "$qvxfax" send --device "$dir/modem" --number 5551234 --class $cls --bps 9600 --station-id "qvxfax test" \
    "$dir/out.apf" > "$dir/send$cls.out" 2>&1
  rc=$?
  end=$(date +%s.%N)
  [ $rc -eq 0 ] || fail "Class $cls send exited $rc"
  grep -q "^Fax sent$" "$dir/send$cls.out" || fail "Class $cls: no result line"
  wait $sim
  grep -q "RESULT finished=1 code=0 pages=1 bps=9600" "$dir/sim-send$cls.out" \
    || fail "Class $cls: the fax machine did not get the page"
  "$pages" check-tiff "$dir/rx$cls.tif" 1 8 h=100 || fail "Class $cls: received page differs"
  echo "Class $cls send: one fine page at 9600 bps in $(echo "$end - $start" | bc) s"

  # Receiving: one page from the fax machine into the receive folder.
  "$modem" --link "$dir/modem" --send "$dir/tx.tif" --call-after-ms 3000 --ident "+1 555 0100" \
    --exit-when-done --timeout 120 > "$dir/sim-receive$cls.out" 2>&1 &
  sim=$!
  wait_ready "$dir/sim-receive$cls.out" || fail "modem did not start"
  start=$(date +%s.%N)
  "$qvxfax" receive --device "$dir/modem" --one --class $cls > "$dir/receive$cls.out" 2>&1
  rc=$?
  end=$(date +%s.%N)
  [ $rc -eq 0 ] || fail "Class $cls receive exited $rc"
  grep -q "^Received .*/receive/FAX0001.APF from \"+1 555 0100\"$" "$dir/receive$cls.out" \
    || fail "Class $cls: no file reported"
  wait $sim
  grep -q "RESULT finished=1 code=0 pages=1" "$dir/sim-receive$cls.out" || fail "Class $cls: the fax machine failed"
  "$pages" check-apf "$QUORVEX_HOME/receive/FAX0001.APF" 1 h=100 || fail "Class $cls: stored page differs"
  echo "Class $cls receive: one page in $(echo "$end - $start" | bc) s"
done
echo "PASS"
