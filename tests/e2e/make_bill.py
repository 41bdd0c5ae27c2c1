#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a July 2013 bill text with COUNT cheap one-minute calls, seven
minutes apart, for the end-to-end tests: make_bill.py COUNT OUT.mbf"""
import datetime
import sys

count, out = int(sys.argv[1]), sys.argv[2]
lines = [
    "Forums bill produced by the admin program Thu Aug 01 06:00:00 2013",
    "Mr J Smith  | Account 1234",
    "12 Acacia Avenue  | Page 1",
    "ZAN Nickname: jsmith123",
]
t = datetime.datetime(2013, 7, 1, 0, 0)
for _ in range(count):
    lines.append(t.strftime("%a %d %b %y %H:%M") + "     1 dialup   cheap     0.01")
    t += datetime.timedelta(minutes=7)
lines += [
    "  Usage Charge                            1.85",
    "  Other vattable charges                  5.00",
    "  non-vattable Charges                    0.00",
    "  Surcharge                              13.15",
    "  VAT                                     3.50",
]
with open(out, "w", encoding="ascii") as f:
    f.write("\n".join(lines) + "\n")
