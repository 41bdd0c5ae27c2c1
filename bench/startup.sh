#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up time of wynprint on the sample bill, from the start of the process
# to its first painted summary, against a minimal Qt Widgets program that
# opens an empty window (bench/minimal_window), in one run under a private
# X server (Xvfb). Runs the two in turn RUNS times and prints the median of
# each and their ratio (aim: within 1.2).
#
# Usage: bench/startup.sh [RUNS]
#   WYN_APP=path and WYN_MINIMAL=path pick the binaries (default: the release
#   build, built when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-21}"

app="${WYN_APP:-build/release/src/app/wynprint}"
minimal="${WYN_MINIMAL:-build/release/bench/minimal_window}"
if [ ! -x "$app" ] || [ ! -x "$minimal" ]; then
  echo "building the release binaries ..." >&2
  cmake --preset release -DWYN_BUILD_BENCH=ON >/dev/null
  cmake --build --preset release --target wynprint minimal_window >/dev/null
fi
app="$(realpath "$app")"
minimal="$(realpath "$minimal")"
command -v Xvfb >/dev/null || { echo "bench/startup.sh: Xvfb is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 5>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

# A home of the run's own: settings for the sample, no CUPS, no desktop.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" TZ=Europe/London LC_ALL=C.UTF-8
unset XDG_CONFIG_HOME XDG_DATA_HOME QT_QPA_PLATFORM
mkdir -p "$HOME/.config/ZAN" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[File]\nPath=%s/examples/\n[ZANIP]\nEnable=1\n' "$PWD" >"$HOME/.config/ZAN/billing.ini"
bill="$PWD/examples/Jul13.mbf"

# Each program is started straight from the timer, with no shell or timeout
# wrapper in between whose own start would count in both times: the time
# is from just before the process starts to the first paint it reports.
# One warm-up of each first: the first start after a build pays for the
# disk cache. Each start waits 0.3 s after the previous program's end:
# right after a window closes the X server is still cleaning up, which
# slows whichever program starts next.
python3 - "$runs" "$app" "$bill" -- "$minimal" <<'EOF'
import os, statistics, subprocess, sys, threading, time
runs = int(sys.argv[1])
cut = sys.argv.index('--')
app, minimal = sys.argv[2:cut], sys.argv[cut + 1:]
env = dict(os.environ, WYN_TRACE_STARTUP='1')

def first_paint_ms(argv):
    start = time.time_ns()
    with subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True) as proc:
        # A program that never quits is ended after 20 s.
        watchdog = threading.Timer(20, proc.kill)
        watchdog.start()
        painted = None
        for line in proc.stderr:
            if painted is None and 'first paint' in line:
                painted = int(line.split()[3])
        proc.wait()
        watchdog.cancel()
    if painted is None:
        sys.exit(f'bench/startup.sh: no first paint from {argv[0]}')
    return (painted - start) / 1e6

first_paint_ms(app)
first_paint_ms(minimal)
times = {'app': [], 'minimal': []}
for _ in range(runs):
    time.sleep(0.3)
    times['app'].append(first_paint_ms(app))
    time.sleep(0.3)
    times['minimal'].append(first_paint_ms(minimal))
a, m = statistics.median(times['app']), statistics.median(times['minimal'])
print(f'runs:                       {runs} each, in turn, under Xvfb {os.environ["DISPLAY"]}')
print(f'wynprint first summary:     {a:.1f} ms (median)')
print(f'minimal window first paint: {m:.1f} ms (median)')
print(f'ratio:                      {a / m:.2f} (aim: within 1.20)')
EOF
