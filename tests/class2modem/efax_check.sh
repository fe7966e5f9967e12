#!/bin/bash
# Drives the Class 2/2.0 test modem with efax, an independent fax program:
#   efax_check.sh MODEM PAGES CLASS DIRECTION
# MODEM is qvx-class2modem, PAGES qvx-faxpages; CLASS is 2 or 2.0; DIRECTION send (efax sends two pages to the spandsp fax
# machine behind the modem) or receive (the fax machine calls and sends two
# pages, efax answers). Every page must arrive pixel for pixel.
set -u
modem=$1 pages=$2 cls=$3 direction=$4
command -v efax >/dev/null || { echo "efax is not installed"; exit 1; }
work=$(mktemp -d)
modem_pid=
cleanup() {
  [ -n "$modem_pid" ] && kill "$modem_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- efax log"; grep -av 'waiting [0-9.]* s' "$work/efax.log" 2>/dev/null | tail -60
  echo "--- modem"; cat "$work/modem.out" 2>/dev/null; tail -60 "$work/modem.err" 2>/dev/null
  exit 1
}
class_option=-o2
[ "$cls" = 2.0 ] && class_option=-o0

start_modem() {
  "$modem" --link "$work/modem" --trace --timeout 170 "$@" >"$work/modem.out" 2>"$work/modem.err" &
  modem_pid=$!
  for _ in $(seq 1 50); do
    grep -q READY "$work/modem.out" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the modem did not start"
}
stop_modem() {
  kill "$modem_pid"
  wait "$modem_pid"
  modem_pid=
}

cd "$work" || exit 1
if [ "$direction" = send ]; then
  "$pages" pbm p1.pbm 1 && "$pages" pbm p2.pbm 2 || fail "cannot make pages"
  start_modem --receive "$work/far.tif"
  # -h "": efax's page header would otherwise cover rows of the page.
  timeout 160 efax -d "$work/modem" $class_option -v ewinchmarx -h "" -l "QVX TEST" -t 5551234 p1.pbm p2.pbm \
    >efax.log 2>&1
  rc=$?
  stop_modem
  [ $rc -eq 0 ] || fail "efax exited with $rc"
  grep -q 'RESULT finished=1 code=0 pages=2' modem.out || fail "the fax machine did not get two pages"
  grep -q 'remote="QVX TEST"' modem.out || fail "the fax machine did not get efax's identifier"
  # efax puts 20 rows of its own above each page (blank with -h "").
  "$pages" check-tiff far.tif 2 20 || fail "the pages differ"
else
  "$pages" tiff send.tif 2 || fail "cannot make pages"
  start_modem --send "$work/send.tif" --call-after-ms 3000
  # -w -iS0=1: efax waits for the call and the modem answers on the first ring.
  timeout 160 efax -d "$work/modem" $class_option -v ewinchmarx -l "QVX RX" -r rx -w -iS0=1 >efax.log 2>&1
  rc=$?
  stop_modem
  [ $rc -eq 0 ] || fail "efax exited with $rc"
  grep -q 'RESULT finished=1 code=0 pages=2' modem.out || fail "the fax machine did not send two pages"
  "$pages" check-tiff rx.001 1 0 last || fail "page 1 differs"
  "$pages" check-tiff rx.002 2 0 last || fail "page 2 differs"
fi
echo "--- efax's own account"
grep -a 'remote ID\|session\|sent\|received\|failed\|done, returning' efax.log
echo "--- modem dialogue"
grep -v inner modem.err
echo PASS
