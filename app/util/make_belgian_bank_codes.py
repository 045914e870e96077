#!/usr/bin/env python3
"""Writes belgian_bank_codes.inc from the National Bank of Belgium's list of bank
identification codes, in the form python-stdnum keeps it (stdnum/be/banks.dat: one line per
range, "000-049 bic=\"GEBABEBB\" bank=\"...\"").

    make_belgian_bank_codes.py banks.dat > belgian_bank_codes.inc

Run again when the National Bank publishes a new list; the version line of the input goes into
the header of the output. A range the list gives no BIC is left out.
"""
import re
import sys

path = sys.argv[1] if len(sys.argv) > 1 else "/usr/lib/python3/dist-packages/stdnum/be/banks.dat"
version = "unknown version"
ranges = []
with open(path, encoding="utf-8") as lines:
    for line in lines:
        if line.startswith("#"):
            found = re.match(r"#\s*Version\s+(\S+)", line)
            if found:
                version = found.group(1)
            continue
        row = re.match(r"(\d{3})-(\d{3})\s*(.*)", line)
        if not row:
            continue
        bic = re.search(r'bic="([A-Z0-9]{8}(?:[A-Z0-9]{3})?)"', row.group(3))
        if not bic:
            continue
        first, last = int(row.group(1)), int(row.group(2))
        if ranges and ranges[-1][2] == bic.group(1) and ranges[-1][1] + 1 == first:
            ranges[-1][1] = last
        else:
            ranges.append([first, last, bic.group(1)])

count = sum(last - first + 1 for first, last, _ in ranges)
print("// Belgian bank identification codes (the first three digits of an account) and the BIC of")
print("// the bank that owns each: the National Bank of Belgium's published list")
print("// (https://www.nbb.be/doc/be/be/protocol/current_codes.xls), version %s, as" % version)
print("// python-stdnum carries it in stdnum/be/banks.dat. %d codes; those the list gives no BIC" % count)
print("// are left out. Written by make_belgian_bank_codes.py: run it again, do not edit by hand.")
for first, last, bic in ranges:
    print('{%d, %d, "%s"},' % (first, last, bic))
