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

# first_paint_ms PROGRAM ARGS...: milliseconds from just before the start of
# the process to the first paint it reports.
first_paint_ms() {
  local start line
  start=$(date +%s%N)
  line=$(WYN_TRACE_STARTUP=1 timeout 20 "$@" 2>&1 >/dev/null | grep -m1 'first paint' || true)
  [ -n "$line" ] || { echo "no first paint from $1" >&2; exit 1; }
  local painted
  painted=$(awk '{print $4}' <<<"$line")
  echo $(( (painted - start) / 1000 ))
}

median() { sort -n | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.1f", m/1000}'; }

# One warm-up of each: the first start after a build pays for the disk cache.
first_paint_ms "$app" "$bill" >/dev/null
first_paint_ms "$minimal" >/dev/null
: >"$work/app.us"
: >"$work/minimal.us"
# Each start waits 0.3 s after the previous program's end: right after a
# window closes the X server is still cleaning up, which slows whichever
# program starts next.
for _ in $(seq "$runs"); do
  sleep 0.3
  first_paint_ms "$app" "$bill" >>"$work/app.us"
  sleep 0.3
  first_paint_ms "$minimal" >>"$work/minimal.us"
done
app_ms=$(median <"$work/app.us")
minimal_ms=$(median <"$work/minimal.us")
echo "runs:                      $runs each, in turn, under Xvfb $DISPLAY"
echo "wynprint first summary:    $app_ms ms (median)"
echo "minimal window first paint: $minimal_ms ms (median)"
awk -v a="$app_ms" -v m="$minimal_ms" 'BEGIN {printf "ratio:                     %.2f (aim: within 1.20)\n", a / m}'
