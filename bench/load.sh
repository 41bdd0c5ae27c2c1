#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole `wynprint-cli summary` process on a bill of a million usage lines
# (51 MB, written by bench/make_big_bill) against `wc -l` on the same file, in
# one run: hyperfine times the two in turn, then the ratio of their means and
# the peak resident set size of each (from /usr/bin/time -v) are printed.
# Aim: at most 8 times the time of wc -l.
#
# Usage: bench/load.sh [RUNS]
#   WYN_CLI=path picks the binary to time, WYN_MAKE_BILL=path the generator
#   (default: the release build, built when missing). WYN_CALLGRIND=1 also
#   counts the instructions of one summary run under valgrind's callgrind,
#   which stay the same however busy the machine is.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-15}"

cli="${WYN_CLI:-build/release/src/cli/wynprint-cli}"
make_bill="${WYN_MAKE_BILL:-build/release/bench/make_big_bill}"
if [ ! -x "$cli" ] || [ ! -x "$make_bill" ]; then
  echo "building the release binaries ..." >&2
  cmake --preset release -DWYN_BUILD_BENCH=ON >/dev/null
  cmake --build --preset release --target wynprint-cli make_big_bill -j2 >/dev/null
fi
cli="$(realpath "$cli")"
for tool in hyperfine /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "bench/load.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bill="$work/Jul13.mbf"
"$make_bill" "$bill"
# Settings of their own, so that the user's profile does not take part.
export XDG_CONFIG_HOME="$work/config"
echo "bill: $(wc -l <"$bill") lines, $(stat -c %s "$bill") bytes; $(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"

# Read once so that both start with the file in the page cache.
cat "$bill" >/dev/null
hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/times.json" \
  -n summary "$cli summary $bill" -n "wc -l" "wc -l $bill"

peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'; }
summary_kb="$(peak_kb "$cli" summary "$bill")"
wc_kb="$(peak_kb wc -l "$bill")"

python3 - "$work/times.json" "$summary_kb" "$wc_kb" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
s, w = results["summary"], results["wc -l"]
print(f"summary: mean {s['mean']*1000:.1f} ms, median {s['median']*1000:.1f} ms, peak RSS {int(sys.argv[2])/1024:.1f} MB")
print(f"wc -l:   mean {w['mean']*1000:.1f} ms, median {w['median']*1000:.1f} ms, peak RSS {int(sys.argv[3])/1024:.1f} MB")
print(f"ratio summary / wc -l: {s['mean']/w['mean']:.1f} (means), {s['median']/w['median']:.1f} (medians); aim at most 8")
PY

if [ "${WYN_CALLGRIND:-0}" = 1 ]; then
  command -v valgrind >/dev/null || { echo "bench/load.sh: valgrind is missing" >&2; exit 1; }
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$cli" summary "$bill" 2>&1 >/dev/null |
    awk '/refs:/ {print "instructions of one summary run (callgrind): " $NF}'
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind-wc.out" wc -l "$bill" 2>&1 >/dev/null |
    awk '/refs:/ {print "instructions of one wc -l run (callgrind):   " $NF}'
fi
