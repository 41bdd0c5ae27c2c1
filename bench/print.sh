#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times `wynprint-cli print` of the 100-page connections list (the 5000-line
# July 2013 bill bench/list_bill.py writes, as for bench/peers.sh) on a CUPS
# scheduler of the run's own: from just before the command starts until the
# scheduler reports its job completed. The scheduler is the end-to-end tests'
# (start_cups of tests/e2e/lib.sh): it lives in the run's temporary folder
# with its own configuration, spool and logs, listens on a local socket only
# (nothing leaves the machine, the machine's own CUPS is neither read nor
# changed) and has one raw queue "test", made the default, whose backend
# writes each job's PDF to a file in that folder (a backend of its own: the
# scheduler sends a raw job to a file: device without writing it). It ends
# by itself after 15 minutes, which bounds the number of runs. The first
# run of each binary checks its job: a PDF with as many pages as the command
# reported (99 with the baseline: a printed page holds 51 of the list's rows
# where a rendered one holds 50).
#
# Runs are RUNS (default 7), each started about 0.3 s after the previous
# job completed; prints the median. With WYN_CLI_BEFORE, the two binaries
# are timed alternately in the same run, and both medians and the ratio
# (WYN_CLI / WYN_CLI_BEFORE, below 1: faster) are printed.
#
# Usage: bench/print.sh [RUNS]
#   WYN_CLI=path         the binary to time (default: the release build,
#                        built when missing)
#   WYN_CLI_BEFORE=path  a second binary to time against it
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"

# The binaries, by their full paths (the runs start them from elsewhere).
# Only the default one is built here: a binary named in WYN_CLI or
# WYN_CLI_BEFORE must be there already.
release=build/release/src/cli/wynprint-cli
if [ -z "${WYN_CLI:-}" ] && [ ! -x "$release" ]; then
  echo "building $release ..." >&2
  cmake --preset release >/dev/null
  cmake --build --preset release --target wynprint-cli -j2 >/dev/null
fi
binary() {  # binary VARIABLE PATH
  [ -x "$2" ] || { echo "bench/print.sh: $1=$2 is not an executable" >&2; exit 1; }
  realpath "$2"
}
cli="$(binary WYN_CLI "${WYN_CLI:-$release}")"
before=""
if [ -n "${WYN_CLI_BEFORE:-}" ]; then
  before="$(binary WYN_CLI_BEFORE "$WYN_CLI_BEFORE")"
fi
for tool in cupsd lpadmin lpstat pdfinfo python3; do
  command -v "$tool" >/dev/null || { echo "bench/print.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

# The end-to-end tests' helpers; only their scheduler is used here (their
# e2e_setup would start an X server the command does not need).
source tests/e2e/lib.sh

work="$(mktemp -d /tmp/wyn-print-bench-XXXXXX)"
# The scheduler's filters run as its own user when it runs as root: they
# must reach the spool below.
chmod 755 "$work"
# start_cups builds the scheduler in E2E_TMP and adds what it starts to
# E2E_PIDS; e2e_cleanup ends those and removes E2E_TMP.
E2E_TMP="$work"
E2E_PIDS=()
bench_pid=""
cleanup() {
  if [ -n "$bench_pid" ]; then
    kill "$bench_pid" 2>/dev/null || true
    wait "$bench_pid" 2>/dev/null || true
  fi
  e2e_cleanup
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A home of the run's own: no lpoptions of the user, no default printer from
# the environment, the scheduler of the run and nothing else.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" TZ=Europe/London LC_ALL=C.UTF-8
unset XDG_CONFIG_HOME XDG_DATA_HOME PRINTER LPDEST QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# A July 2013 bill of 5000 lines, as bench/peers.sh uses: 100 full pages of
# 50 rows when rendered.
python3 bench/list_bill.py "$work/Jul13.mbf"
printf '[File]\nPath=%s\n[ZANIP]\nEnable=1\n' "$work" >"$work/billing.ini"

# The scheduler, with CUPS_SERVER set to it and the raw queue "test" whose
# backend writes each job to $E2E_JOBS/job-ID.pdf. What it says goes to
# standard error: standard output is for the figures.
start_cups >&2

# Median seconds from the start of each binary's print command to its job
# completed. The command is started straight from the timer; the scheduler
# is asked for the completed jobs every 5 ms once the command has said the
# job's id.
# It runs in the background so that an interrupt ends it and the scheduler
# at once, not after the last run.
python3 - "$runs" "$work" "$E2E_JOBS" "$cli" ${before:+"$before"} >"$work/medians" <<'EOF' &
import re, statistics, subprocess, sys, time
runs, work, jobs, clis = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
argv = ['print', f'{work}/Jul13.mbf', '--report', 'connections', '-d', 'test']

def completed(job):
    out = subprocess.run(['lpstat', '-W', 'completed', '-o', 'test'],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    return any(line.split(None, 1)[0] == job for line in out.splitlines() if line.strip())

def print_job(cli):
    start = time.perf_counter()
    proc = subprocess.run([cli, '--settings', f'{work}/billing.ini', *argv],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        sys.exit(f'bench/print.sh: {cli} print failed ({proc.returncode}): {proc.stderr.strip()}')
    # "test-12: 99 pages"
    m = re.match(r'(test-(\d+)): (\d+) pages?$', proc.stdout.strip())
    if not m:
        sys.exit(f'bench/print.sh: no job id from {cli}: {proc.stdout.strip()!r}')
    deadline = time.monotonic() + 120
    while not completed(m.group(1)):
        if time.monotonic() > deadline:
            sys.exit(f'bench/print.sh: job {m.group(1)} not completed after 120 s')
        time.sleep(0.005)
    return time.perf_counter() - start, m

def pages(path):
    out = subprocess.run(['pdfinfo', path], stdout=subprocess.PIPE, text=True).stdout
    m = re.search(r'^Pages:\s+(\d+)', out, re.M)
    return int(m.group(1)) if m else 0

for cli in clis:  # check and warm-up
    _, m = print_job(cli)
    n = pages(f'{jobs}/job-{m.group(2)}.pdf')
    if n != int(m.group(3)) or n < 99:
        sys.exit(f'bench/print.sh: the job of {cli} reached the queue with {n} pages; it said {m.group(3)}')
    with open(f'{work}/pages', 'a') as f:
        print(n, file=f)
times = [[] for _ in clis]
for _ in range(runs):
    for k, cli in enumerate(clis):
        time.sleep(0.3)
        times[k].append(print_job(cli)[0])
for t in times:
    print(f'{statistics.median(t):.4f}')
EOF
bench_pid=$!
wait "$bench_pid"
bench_pid=""

mapfile -t med <"$work/medians"
mapfile -t pages <"$work/pages"
echo "connections list of 5000 lines, wynprint-cli print to a file queue of a private CUPS scheduler, start to job completed"
echo "$(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -z "$before" ]; then
  awk -v n="$runs" -v a="${med[0]}" -v c="$cli" -v p="${pages[0]}" 'BEGIN {
    printf "median of %d runs: %.1f ms  (%s, %d pages)\n", n, a * 1000, c, p }'
else
  awk -v n="$runs" -v a="${med[0]}" -v b="${med[1]}" -v c="$cli" -v d="$before" \
    -v p="${pages[0]}" -v q="${pages[1]}" 'BEGIN {
    printf "median of %d alternating runs:\n", n
    printf "  WYN_CLI        %.1f ms  (%s, %d pages)\n", a * 1000, c, p
    printf "  WYN_CLI_BEFORE %.1f ms  (%s, %d pages)\n", b * 1000, d, q
    printf "  ratio WYN_CLI / WYN_CLI_BEFORE: %.2f\n", a / b
    if (p != q) printf "  the two jobs differ: %d pages against %d\n", p, q }'
fi
