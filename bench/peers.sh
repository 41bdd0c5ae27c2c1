#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times wynprint-cli render against the usual tools for the same output:
#   - the 100-page connections list to PDF, against cupsfilter's text to PDF
#     and enscript + ps2pdf typesetting the same rows as plain text;
#   - the month graph to PDF, against gnuplot (pdfcairo) drawing the same
#     stacked bars of cheap, peak and internet minutes per day;
#   - the month graph to a PNG page at 150 dpi, against gnuplot (pngcairo)
#     drawing the same chart at the same pixel size.
# Runs alternate between the commands, each started about 0.3 s after the
# previous one ended (a start right after another program's end is slowed
# by the system still cleaning up after it). Prints the median time of each
# and the ratio of wynprint-cli's time to the peer's (below 1: faster).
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
for tool in enscript ps2pdf gnuplot python3 cupsfilter; do
  command -v "$tool" >/dev/null || { echo "bench/peers.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A July 2013 bill of 5000 lines: 100 full pages of 50 rows.
python3 bench/list_bill.py "$work/Jul13.mbf"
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

# The same chart as a page of 297 x 210 mm at 150 dpi.
sed -e 's/^set terminal pdfcairo size 29.7cm,21cm/set terminal pngcairo size 1754,1240/' \
  -e "s|peer-month.pdf|peer-month.png|" "$work/month.gp" >"$work/month-png.gp"

# Median seconds of each command, in order. Each is started straight from
# the timer, with no shell in between whose own start would count in both
# times; the pipe of enscript into ps2pdf is set up by the timer too. The
# first run of each checks that it works and makes what is compared.
python3 - "$runs" "$cli" "$work" >"$work/medians" <<'EOF'
import statistics, subprocess, sys, time
runs, cli, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
settings = ['--settings', f'{work}/billing.ini']
# Each command: its stages, piped one into the next, and where the last
# one's output goes.
cmds = [
    ([[cli, *settings, 'render', f'{work}/Jul13.mbf', '--report', 'connections', '-o', f'{work}/ours-list.pdf']], None),
    ([['cupsfilter', '-i', 'text/plain', '-m', 'application/pdf', f'{work}/rows.txt']], f'{work}/cups-list.pdf'),
    ([['enscript', '-q', '-B', '-L', '50', '-f', 'Courier10', '-o', '-', f'{work}/rows.txt'],
      ['ps2pdf', '-', f'{work}/peer-list.pdf']], None),
    ([[cli, *settings, 'render', f'{work}/Dec13.mbf', '--report', 'month', '-o', f'{work}/ours-month.pdf']], None),
    ([['gnuplot', f'{work}/month.gp']], None),
    ([[cli, *settings, 'render', f'{work}/Dec13.mbf', '--report', 'month', '--dpi', '150', '-o', f'{work}/ours-month.png']], None),
    ([['gnuplot', f'{work}/month-png.gp']], None),
]

def run(stages, output):
    sink = open(output, 'wb') if output else subprocess.DEVNULL
    procs, source = [], None
    for k, argv in enumerate(stages):
        last = k == len(stages) - 1
        # cupsfilter tells of each filter it runs on standard error
        quiet = subprocess.DEVNULL if argv[0] == 'cupsfilter' else None
        procs.append(subprocess.Popen(argv, stdin=source, stdout=sink if last else subprocess.PIPE, stderr=quiet))
        if source is not None:
            source.close()
        source = procs[-1].stdout
    codes = [p.wait() for p in procs]
    if output:
        sink.close()
    return codes

for stages, output in cmds:  # check and warm-up
    if any(run(stages, output)):
        sys.exit(f'bench/peers.sh: {" | ".join(s[0] for s in stages)} failed')
times = [[] for _ in cmds]
for _ in range(runs):
    for k, (stages, output) in enumerate(cmds):
        time.sleep(0.3)
        start = time.perf_counter()
        run(stages, output)
        times[k].append(time.perf_counter() - start)
for t in times:
    print(f"{statistics.median(t):.4f}")
EOF
pages() { python3 -c 'import re,sys; d=open(sys.argv[1],"rb").read(); print(len(re.findall(rb"/Type\s*/Page[^s]", d)))' "$1"; }
echo "connections list: wynprint-cli $(pages "$work/ours-list.pdf") pages, cupsfilter $(pages "$work/cups-list.pdf") pages, enscript + ps2pdf $(pages "$work/peer-list.pdf") pages"
mapfile -t med <"$work/medians"
awk -v n="$runs" -v a="${med[0]}" -v c="${med[1]}" -v e="${med[2]}" -v m="${med[3]}" -v g="${med[4]}" \
  -v p="${med[5]}" -v q="${med[6]}" 'BEGIN {
  printf "median of %d alternating runs (ratio = wynprint-cli / peer):\n", n
  printf "  100-page connections list to PDF: wynprint-cli %.1f ms, cupsfilter %.1f ms: ratio %.2f\n", a * 1000, c * 1000, a / c
  printf "                                    enscript + ps2pdf %.1f ms: ratio %.2f\n", e * 1000, a / e
  printf "  month graph to PDF:               wynprint-cli %.1f ms, gnuplot pdfcairo %.1f ms: ratio %.2f\n", m * 1000, g * 1000, m / g
  printf "  month graph to PNG at 150 dpi:    wynprint-cli %.1f ms, gnuplot pngcairo %.1f ms: ratio %.2f\n", p * 1000, q * 1000, p / q
}'
