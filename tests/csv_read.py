#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads CSV files as a spreadsheet user would in Python: the csv module with
its default dialect and no options, the files opened as UTF-8. Prints, as one
JSON array, each file's header, records and the sum of its cost column.
Exits non-zero when a file is not UTF-8 or not CSV."""
import csv
import json
import sys
from decimal import Decimal

out = []
for path in sys.argv[1:]:
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, strict=True))
    header, records = rows[0], rows[1:]
    cost = header.index("cost")
    total = sum((Decimal(r[cost]) for r in records), Decimal("0.00"))
    out.append({"path": path, "header": header, "records": records, "costSum": str(total)})
json.dump(out, sys.stdout)
