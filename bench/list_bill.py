#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a July 2013 bill of LINES connections (default 5000) to OUT.

With the default 5000 lines its connections list renders as 100 full pages
of 50 rows. The lines come from fixed arithmetic, not chance, so every run
writes the same bytes and the benchmarks' figures stay comparable.

Usage: bench/list_bill.py OUT [LINES]
"""
import datetime
import sys


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[-1])
    out = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) == 3 else 5000
    days = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']
    rows = ["Forums bill produced by the admin program Thu Aug 01 06:00:00 2013"]
    for i in range(lines):
        d = datetime.datetime(2013, 7, 1 + i % 31, 7 + (i * 7) % 16, (i * 13) % 60)
        mins = 1 + (i * 37) % 58
        # peak on weekdays from 08:00 to 16:59, cheap otherwise
        rate = 'peak' if d.weekday() < 5 and 8 <= d.hour <= 16 else 'cheap'
        cost = mins * (0.05 if rate == 'peak' else 0.5 / 30)
        rows.append(f"{days[d.weekday()]} {d.day:02d} Jul 13 {d.hour:02d}:{d.minute:02d} {mins:5d} "
                    f"{'dialup':<8} {rate:<9} {cost:4.2f}")
    with open(out, 'w') as f:
        f.write('\n'.join(rows) + '\n')


if __name__ == '__main__':
    main()
