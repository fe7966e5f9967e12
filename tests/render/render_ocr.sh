#!/usr/bin/env bash
# A two-page letter rendered by qvxfax render into an APF file, each page
# exported as PNG and read by tesseract: at least 98 % of the words must come
# back. Usage: render_ocr.sh QVXFAX WORKDIR
set -euo pipefail
qvxfax=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"

python3 - <<'EOF'
paragraphs = [
    "Dear Mr Lindqvist,",
    "Thank you for your enquiry of last week about our range of office furniture. We are pleased to enclose "
    "our current catalogue together with a price list, and we hope that you will find the information useful.",
    "All the desks and cabinets shown in the catalogue are made in our own workshops from solid timber, and "
    "each piece is finished by hand before it leaves the factory. We can also supply matching chairs and "
    "shelves on request, and our designers will gladly advise you on the layout of a new office.",
    "Orders received before the end of the month are delivered within three weeks. For larger orders we "
    "offer a discount of eight percent, and delivery to any address in the country is free of charge.",
    "Should you wish to see the furniture for yourself, our showroom is open every weekday from nine in the "
    "morning until six in the evening, and on Saturdays until one o'clock.",
]
closing = [
    "We would also like to draw your attention to our maintenance service, which keeps furniture in good "
    "condition for many years at a modest yearly charge.",
    "Please do not hesitate to contact us if you have any further questions about our products or services.",
    "We look forward to hearing from you.",
    "Yours faithfully,",
    "Margaret Holloway, Sales Department",
]
text = paragraphs * 3 + closing
with open("letter.rtf", "w") as f:
    f.write("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Serif;}}\\f0\\fs22\\sa240 ")
    for p in text:
        f.write(p.replace("\\", "\\\\") + "\\par ")
    f.write("}")
with open("expected.txt", "w") as f:
    f.write(" ".join(text))
EOF

out=$("$qvxfax" render --doc letter.rtf -o letter.apf 2>/dev/null)
echo "$out"
[ "$out" = "letter.apf: 2 pages" ] || { echo "expected a two-page fax"; exit 1; }
for n in 1 2; do
  "$qvxfax" export letter.apf --page $n -o page$n.png >/dev/null 2>&1
  OMP_THREAD_LIMIT=1 tesseract --dpi 200 page$n.png stdout 2>/dev/null >>read.txt
done

python3 - <<'EOF'
import re, collections, sys
words = lambda s: re.findall(r"[a-z]+", s.lower())
seen = collections.Counter(words(open("read.txt").read()))
wanted = words(open("expected.txt").read())
found = 0
for w in wanted:
    if seen[w] > 0:
        seen[w] -= 1
        found += 1
print(f"tesseract read {found} of {len(wanted)} words")
sys.exit(0 if found >= 0.98 * len(wanted) else 1)
EOF
