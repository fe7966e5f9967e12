"""Reads with python3-dbf the outgoing fax table a killed writer left
behind: every record's memos must be those the writer stores for the fax
number in its subject ("Fax 123"). Prints the numbers of the faxes not
marked deleted, one a line; exits with 1 on a mismatch."""
import os
import sys

import dbf


def memos_of(number):
    cover = "{\\rtf1 cover %d}" % number
    doc = "{\\rtf1 fax %d %s}" % (number, chr(ord("a") + number % 26) * (number * 37 % 400))
    return cover, doc


def main():
    table = dbf.Table(os.path.join(sys.argv[1], "QVX.DBF"), codepage="cp1252")
    table.open(dbf.READ_ONLY)
    problems = 0
    for record in table:
        number = int(record.subject.split()[1])
        if (record.rtfcover, record.rtfdoc) != memos_of(number):
            print("fax %d: its memos differ" % number, file=sys.stderr)
            problems += 1
        if not dbf.is_deleted(record):
            print(number)
    table.close()
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
