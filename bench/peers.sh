#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times wynprint-cli render against the usual tools for the same output:
#   - the 100-page connections list to PDF, against enscript + ps2pdf
#     typesetting the same rows as plain text;
#   - the month graph to PDF, against gnuplot (pdfcairo) drawing the same
#     stacked bars of cheap, peak and internet minutes per day.
# Prints the mean time of each and how many times faster wynprint-cli is.
# Uses hyperfine when installed, else repeated runs timed with date.
#
# Usage: bench/peers.sh [RUNS]   (WYN_CLI=path picks the binary to time)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"

cli="${WYN_CLI:-build/release/src/cli/wynprint-cli}"
if [ ! -x "$cli" ]; then
  echo "building $cli ..." >&2
  cmake --preset release >/dev/null
  cmake --build --preset release --target wynprint-cli >/dev/null
fi
cli="$(realpath "$cli")"
for tool in enscript ps2pdf gnuplot python3; do
  command -v "$tool" >/dev/null || { echo "bench/peers.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A July 2013 bill of 5000 lines: 100 full pages of 50 rows.
python3 - "$work/Jul13.mbf" <<'EOF'
import sys, datetime
days = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']
rows = ["Forums bill produced by the admin program Thu Aug 01 06:00:00 2013"]
for i in range(5000):
    d = datetime.datetime(2013, 7, 1 + i % 31, 7 + (i * 7) % 16, (i * 13) % 60)
    mins = 1 + (i * 37) % 58
    rate = 'peak' if d.weekday() < 5 and 8 <= d.hour <= 16 else 'cheap'
    cost = mins * (0.05 if rate == 'peak' else 0.5 / 30)
    rows.append(f"{days[d.weekday()]} {d.day:02d} Jul 13 {d.hour:02d}:{d.minute:02d} {mins:5d} "
                f"{'dialup':<8} {rate:<9} {cost:4.2f}")
open(sys.argv[1], 'w').write('\n'.join(rows) + '\n')
EOF
printf '[File]\nPath=%s\n[ZANIP]\nEnable=1\n' "$work" >"$work/billing.ini"

# The month graph's bill: the busiest sample month with its internet use.
cp examples/Dec13.mbf "$work/Dec13.mbf"
"$cli" make-archive examples/src/Dec13.csv "$work/Dec13.iuf" >/dev/null

# The peers' inputs, taken from what wynprint-cli prints.
"$cli" --settings "$work/billing.ini" render "$work/Jul13.mbf" --report connections -o "$work/list.trace" >/dev/null
python3 - "$work/list.trace" "$work/rows.txt" <<'EOF'
import json, re, sys
# text X Y ALIGN BKMODE "FACE" HEIGHT WEIGHT ESCAPEMENT "TEXT"
record = re.compile(r'text -?\d+ (-?\d+) \w+ \w+ ("(?:[^"\\]|\\.)*") (\d+) \d+ -?\d+ (".*")$')
rows, row, y = [], [], None
for line in open(sys.argv[1], encoding='utf-8'):
    m = record.match(line.rstrip('\n'))
    # the rows are the body text (Courier New 40); each row has its own y
    if not m or json.loads(m.group(2)) != 'Courier New' or m.group(3) != '40':
        continue
    if y is not None and m.group(1) != y:
        rows.append(' '.join(row))
        row = []
    y = m.group(1)
    row.append(json.loads(m.group(4)))
if row:
    rows.append(' '.join(row))
open(sys.argv[2], 'w', encoding='latin-1').write('\n'.join(rows) + '\n')
EOF
"$cli" --settings "$work/billing.ini" dump "$work/Dec13.mbf" | python3 -c '
import json, sys, time
bill = json.load(sys.stdin)
days = {d: [0, 0, 0] for d in range(1, 32)}
for line in bill["lines"]:
    day = time.localtime(line["time"]).tm_mday
    if line["kind"] == 1: days[day][0] += line["span"]
    if line["kind"] == 2: days[day][1] += line["span"]
    if line["kind"] == 5: days[day][2] += -(-line["span"] // 60) * 60
for d in range(1, 32):
    print(d, days[d][0] // 60, days[d][1] // 60, days[d][2] // 60)
' >"$work/days.dat"
cat >"$work/month.gp" <<EOF
set terminal pdfcairo size 29.7cm,21cm font "Liberation Sans,10"
set output "$work/peer-month.pdf"
set title "Graph of Connections for December 2013"
set xlabel "Date"
set ylabel "Time (Mins)"
set style data histograms
set style histogram rowstacked
set style fill solid noborder
set boxwidth 1
set yrange [0:*]
plot "$work/days.dat" using 2:xtic(1) title "Cheap" lc rgb "blue", \
     "" using 3 title "Peak" lc rgb "red", \
     "" using 4 title "Internet" lc rgb "green"
EOF

ours_list="'$cli' --settings '$work/billing.ini' render '$work/Jul13.mbf' --report connections -o '$work/ours-list.pdf'"
peer_list="enscript -q -B -L 50 -f Courier10 -o - '$work/rows.txt' | ps2pdf - '$work/peer-list.pdf'"
ours_month="'$cli' --settings '$work/billing.ini' render '$work/Dec13.mbf' --report month -o '$work/ours-month.pdf'"
peer_month="gnuplot '$work/month.gp'"

# Check that every command works and makes what is compared.
for cmd in "$ours_list" "$peer_list" "$ours_month" "$peer_month"; do
  bash -c "$cmd" >/dev/null
done
pages() { python3 -c 'import re,sys; d=open(sys.argv[1],"rb").read(); print(len(re.findall(rb"/Type\s*/Page[^s]", d)))' "$1"; }
echo "connections list: wynprint-cli $(pages "$work/ours-list.pdf") pages, enscript + ps2pdf $(pages "$work/peer-list.pdf") pages"

# Mean seconds per run of each command, in order.
declare -a means
if command -v hyperfine >/dev/null; then
  # One comparison per pair, so that each summary is the ratio of the pair.
  hyperfine --warmup 1 --runs "$runs" --export-json "$work/list.json" "$ours_list" "$peer_list" >&2
  hyperfine --warmup 1 --runs "$runs" --export-json "$work/month.json" "$ours_month" "$peer_month" >&2
  mapfile -t means < <(python3 -c 'import json,sys
for f in sys.argv[1:]:
    for r in json.load(open(f))["results"]:
        print(r["mean"])' "$work/list.json" "$work/month.json")
else
  # Runs alternate between the commands, so that a change in the machine's
  # load touches all of them alike.
  cmds=("$ours_list" "$peer_list" "$ours_month" "$peer_month")
  sums=(0 0 0 0)
  for cmd in "${cmds[@]}"; do bash -c "$cmd" >/dev/null; done # warm-up
  for ((i = 0; i < runs; i++)); do
    for k in 0 1 2 3; do
      start=$(date +%s.%N)
      bash -c "${cmds[$k]}" >/dev/null
      end=$(date +%s.%N)
      sums[$k]=$(awk -v t="${sums[$k]}" -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", t + e - s }')
    done
  done
  for k in 0 1 2 3; do
    means+=("$(awk -v t="${sums[$k]}" -v n="$runs" 'BEGIN { printf "%.6f", t / n }')")
  done
fi

awk -v a="${means[0]}" -v b="${means[1]}" -v c="${means[2]}" -v d="${means[3]}" -v n="$runs" 'BEGIN {
  printf "mean of %d runs:\n", n
  printf "  100-page connections list to PDF: wynprint-cli %.3f s, enscript + ps2pdf %.3f s: %.1f times faster\n", a, b, b / a
  printf "  month graph to PDF:               wynprint-cli %.3f s, gnuplot %.3f s: %.1f times faster\n", c, d, d / c
}'
