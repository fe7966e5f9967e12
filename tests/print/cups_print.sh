#!/usr/bin/env bash
# qvxfax print through a real print queue: starts a private CUPS server (its
# own configuration, spool and socket in a temporary folder) with a cups-pdf
# queue, prints a 2-page fax to it by name and reads back the PDF that CUPS
# wrote: 2 pages, each with its page's bands.
# usage: cups_print.sh QVXFAX
set -euo pipefail
qvxfax=$(realpath "$1")
[ "$(id -u)" = 0 ] || { echo "cupsd must be started as root"; exit 77; }
for tool in cupsd lpadmin pdfinfo pdftotext pdftoppm python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (see scripts/packages.txt)"; exit 1; }
done
[ -x /usr/lib/cups/backend/cups-pdf ] || { echo "missing printer-driver-cups-pdf"; exit 1; }

tmp=$(mktemp -d /tmp/qvxcups.XXXXXX)
instance="quorvextest$$"
instance_conf=/etc/cups/cups-pdf-$instance.conf  # cups-pdf reads its instance's settings only there
cupsd_pid=
cleanup() {
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null || true
  rm -f "$instance_conf"
  rm -rf "$tmp"
}
trap cleanup EXIT
chmod 755 "$tmp"
mkdir -p "$tmp"/{conf/ppd,spool/tmp,cache,state,log,pdf,work}
cat >"$tmp/conf/cups-files.conf" <<CONF
ServerRoot $tmp/conf
RequestRoot $tmp/spool
TempDir $tmp/spool/tmp
CacheDir $tmp/cache
StateDir $tmp/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $tmp/log/access_log
ErrorLog $tmp/log/error_log
PageLog $tmp/log/page_log
FileDevice No
SystemGroup root
User lp
Group lp
CONF
cat >"$tmp/conf/cupsd.conf" <<CONF
Listen $tmp/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$instance_conf" <<CONF
Out $tmp/pdf
AnonDirName $tmp/pdf
Grp root
Log $tmp/log
CONF

cupsd -f -c "$tmp/conf/cupsd.conf" -s "$tmp/conf/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER=$tmp/cups.sock
for _ in $(seq 100); do [ -S "$CUPS_SERVER" ] && break; sleep 0.1; done
[ -S "$CUPS_SERVER" ] || { echo "cupsd did not start"; cat "$tmp/log/error_log" 2>/dev/null; exit 1; }
lpadmin -p QuorvexTestPDF -v "cups-pdf:/$instance" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -E 2>/dev/null
lpstat -p QuorvexTestPDF

# A 2-page fax: page 1 with one black band, page 2 with two.
cd "$tmp/work"
python3 - <<'PY'
import struct
def bmp(name, bands):
    w, h = 1728, 2200
    row_bytes = w // 8
    rows = []
    for y in range(h):
        black = any(200 + 120 * b <= y < 260 + 120 * b for b in range(bands))
        rows.append(bytes([0x00 if black else 0xFF]) * row_bytes)  # palette 0 black, 1 white
    data = b"".join(reversed(rows))
    header = struct.pack("<2sIHHI", b"BM", 62 + len(data), 0, 0, 62)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 1, 0, len(data), 7874, 7874, 2, 2)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    open(name, "wb").write(header + info + palette + data)
bmp("page1.bmp", 1)
bmp("page2.bmp", 2)
PY
"$qvxfax" convert page1.bmp -o page1.apf --fine >/dev/null
"$qvxfax" convert page2.bmp -o page2.apf --fine >/dev/null
"$qvxfax" join TWO.APF page1.apf page2.apf >/dev/null
"$qvxfax" print "$tmp/work/TWO.APF" --printer QuorvexTestPDF

pdf=
for _ in $(seq 600); do
  pdf=$(find "$tmp/pdf" -name '*.pdf' -size +0 | head -n 1)
  [ -n "$pdf" ] && ! lpstat -o QuorvexTestPDF | grep -q . && break
  sleep 0.1
done
[ -n "$pdf" ] || { echo "CUPS wrote no PDF"; tail -n 30 "$tmp/log/error_log"; exit 1; }
echo "CUPS wrote $pdf"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" = 2 ] || { echo "expected 2 pages, got $pages"; exit 1; }
pdftoppm -gray -r 30 "$pdf" sheet
python3 - sheet-1.pgm sheet-2.pgm <<'PY'
import sys
def read(name):
    data = open(name, "rb").read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    pixels = parts[4]
    return w, h, [pixels[y * w:(y + 1) * w] for y in range(h)]
for expected, name in enumerate(sys.argv[1:], start=1):
    w, h, rows = read(name)
    # the page's bands, counted down the middle of the sheet
    x = w // 2
    bands, inside = 0, False
    for y in range(h):
        dark = rows[y][x] < 128
        bands += dark and not inside
        inside = dark
    print(f"{name}: {bands} band(s)")
    if bands != expected:
        sys.exit(f"{name}: expected {expected} band(s)")
PY
echo "printed through CUPS: 2 pages with the fax's content"
