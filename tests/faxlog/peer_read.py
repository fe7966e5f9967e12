"""Reads the outgoing fax table Quorvex wrote with python3-dbf and compares
every field of every record with what the writer says it stored."""
import json
import os
import sys

import dbf

FIELDS = ["subject", "sent", "datesent", "timesent", "recipient", "phone",
          "pages", "lastresult", "rtfcover", "rtfdoc"]


def main():
    directory, expected_path = sys.argv[1], sys.argv[2]
    with open(expected_path) as f:
        expected = json.load(f)
    table = dbf.Table(os.path.join(directory, "QVX.DBF"))
    table.open()
    problems = []
    if table.field_names != FIELDS:
        problems.append("fields %r" % (table.field_names,))
    if len(table) != len(expected):
        problems.append("%d records, expected %d" % (len(table), len(expected)))
    for number, (record, want) in enumerate(zip(table, expected), start=1):
        got = {
            "subject": record.subject.rstrip(),
            "sent": bool(record.sent),
            "datesent": record.datesent.strftime("%Y%m%d") if record.datesent else "",
            "timesent": record.timesent.rstrip(),
            "recipient": record.recipient.rstrip(),
            "phone": record.phone.rstrip(),
            "pages": int(record.pages or 0),
            "lastresult": record.lastresult.rstrip(),
            "rtfcover": record.rtfcover,
            "rtfdoc": record.rtfdoc,
            "deleted": dbf.is_deleted(record),
        }
        for name, value in want.items():
            if got[name] != value:
                problems.append("record %d, %s: %r, expected %r" % (number, name, got[name][:80] if isinstance(got[name], str) else got[name], value[:80] if isinstance(value, str) else value))
    table.close()
    for p in problems:
        print(p)
    print("python3-dbf read %d records: %s" % (len(expected), "OK" if not problems else "MISMATCH"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
