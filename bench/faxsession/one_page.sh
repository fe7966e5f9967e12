#!/bin/bash
# One fine page sent with qvxfax at 9600 bps to the software fax machine
# through the test modem: wall time end to end and the CPU time qvxfax (the
# engine, the serial layer and the component) used, beside the CPU time of
# the modem simulator that carries the same call.
#   one_page.sh BUILD-DIR [PAGE-HEIGHT]
set -eu
build=$1 height=${2:-2156}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/tests/support/faxmodem/qvx-faxpages" apf "$dir/page.apf" 1 "$height"
/usr/bin/time -f "%U %S" -o "$dir/sim.time" "$build/tests/support/faxmodem/qvx-faxmodem" \
  --link "$dir/modem" --receive "$dir/rx.tif" --exit-when-done --timeout 300 > "$dir/sim.out" &
sleep 1
QUORVEX_HOME=$dir /usr/bin/time -f "%e %U %S" -o "$dir/send.time" "$build/src/cli/qvxfax" send \
  --device "$dir/modem" --number 1 --class 1 --bps 9600 "$dir/page.apf" > "$dir/send.out"
wait
"$build/tests/support/faxmodem/qvx-faxpages" check-tiff "$dir/rx.tif" 1 8 "h=$height" || { echo "page differs"; exit 1; }
read -r wall user sys < "$dir/send.time"
read -r suser ssys < "$dir/sim.time"
echo "one fine page ($height rows, $(stat -c %s "$dir/page.apf") bytes) at 9600 bps:"
echo "  wall ${wall} s; qvxfax CPU user ${user} s + system ${sys} s; modem simulator CPU ${suser} s + ${ssys} s"
