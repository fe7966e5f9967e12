"""Reads the outgoing and received fax tables Quorvex wrote with python3-dbf,
as cp1252 tables, and compares every field of every record with what the
writer says it stored."""
import json
import os
import sys

import dbf

OUTGOING = ["subject", "sent", "datesent", "timesent", "recipient", "phone",
            "pages", "lastresult", "rtfcover", "rtfdoc"]
RECEIVED = ["daterec", "timerec", "from", "pages", "faxfile", "notes"]


def date_text(value):
    return value.strftime("%Y%m%d") if value else ""


def outgoing_fields(record):
    return {
        "subject": record.subject.rstrip(),
        "sent": bool(record.sent),
        "datesent": date_text(record.datesent),
        "timesent": record.timesent.rstrip(),
        "recipient": record.recipient.rstrip(),
        "phone": record.phone.rstrip(),
        "pages": int(record.pages or 0),
        "lastresult": record.lastresult.rstrip(),
        "rtfcover": record.rtfcover,
        "rtfdoc": record.rtfdoc,
        "deleted": dbf.is_deleted(record),
    }


def received_fields(record):
    return {
        "daterec": date_text(record.daterec),
        "timerec": record.timerec.rstrip(),
        "from": record["from"].rstrip(),
        "pages": int(record.pages or 0),
        "faxfile": record.faxfile.rstrip(),
        "notes": record.notes.rstrip(),
    }


def compare(directory, name, fields, read, expected, problems):
    table = dbf.Table(os.path.join(directory, name), codepage="cp1252")
    table.open(dbf.READ_ONLY)
    # The header's own code page mark says cp1252 too.
    marked = dbf.Table(os.path.join(directory, name))
    if "1252" not in str(marked.codepage):
        problems.append("%s is marked %s, not cp1252" % (name, marked.codepage))
    if table.field_names != fields:
        problems.append("%s fields %r" % (name, table.field_names))
    if len(table) != len(expected):
        problems.append("%s: %d records, expected %d" % (name, len(table), len(expected)))
    for number, (record, want) in enumerate(zip(table, expected), start=1):
        got = read(record)
        for field, value in want.items():
            if got[field] != value:
                show = lambda v: v[:80] if isinstance(v, str) else v
                problems.append("%s record %d, %s: %r, expected %r" % (name, number, field, show(got[field]), show(value)))
    table.close()


def main():
    directory, expected_path = sys.argv[1], sys.argv[2]
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    problems = []
    compare(directory, "QVX.DBF", OUTGOING, outgoing_fields, expected["outgoing"], problems)
    compare(directory, "QVXREC.DBF", RECEIVED, received_fields, expected["received"], problems)
    for p in problems:
        print(p)
    count = len(expected["outgoing"]) + len(expected["received"])
    print("python3-dbf read %d records: %s" % (count, "OK" if not problems else "MISMATCH"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
