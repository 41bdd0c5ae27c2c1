# SPDX-License-Identifier: MIT
# Shared by the end-to-end tests: a private X server (Xvfb), a private CUPS
# scheduler in a temporary folder, and a user home of the test's own. Nothing
# of the machine's own X or CUPS set-up is read or changed.
#
# Source it, then call e2e_setup; everything started is ended by the EXIT trap.

set -euo pipefail

E2E_PIDS=()
E2E_FAILURES=0
E2E_CHECKS=0

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${E2E_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "${E2E_TMP:-}" ] && [ -z "${E2E_KEEP:-}" ]; then
    rm -rf "$E2E_TMP"
  fi
}

# e2e_skip MESSAGE: the test cannot run on this machine.
e2e_skip() {
  echo "SKIP: $*"
  exit 77
}

# check NAME COMMAND...: runs COMMAND; counts a failure when it fails.
check() {
  local name=$1
  shift
  E2E_CHECKS=$((E2E_CHECKS + 1))
  if "$@"; then
    echo "ok: $name"
  else
    echo "FAILED: $name"
    E2E_FAILURES=$((E2E_FAILURES + 1))
  fi
}

e2e_finish() {
  echo "$((E2E_CHECKS - E2E_FAILURES)) passed, $E2E_FAILURES failed"
  [ "$E2E_FAILURES" -eq 0 ]
}

# e2e_private_session PREFIX: a temporary folder /tmp/PREFIX-XXXXXX (removed
# at exit) holding a home and a runtime folder of the test's own, the time
# zone and locale of the tests, and no printer or print server.
e2e_private_session() {
  E2E_TMP=$(mktemp -d "/tmp/$1-XXXXXX")
  chmod 755 "$E2E_TMP"
  trap e2e_cleanup EXIT

  export HOME="$E2E_TMP/home"
  export XDG_RUNTIME_DIR="$E2E_TMP/run"
  mkdir -p "$HOME/.config/ZAN" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset XDG_CONFIG_HOME XDG_DATA_HOME PRINTER LPDEST
  export TZ=Europe/London LC_ALL=C.UTF-8
  export CUPS_SERVER="$E2E_TMP/no-cups.sock"
}

# e2e_setup OUTDIR: the temporary folder, the home, Xvfb and the environment
# every program of the test runs in.
e2e_setup() {
  E2E_OUT=$1
  mkdir -p "$E2E_OUT"
  for tool in Xvfb xdotool xwininfo import pdfinfo pdftotext; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed (scripts/install-deps.sh)"
  done
  e2e_private_session wyn-e2e
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY

  # A display number that is free: the server picks it and tells us.
  exec 5>"$E2E_TMP/display"
  timeout 600 Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset \
    >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  exec 5>&-
  local i
  for i in $(seq 100); do
    [ -s "$E2E_TMP/display" ] && break
    sleep 0.1
  done
  [ -s "$E2E_TMP/display" ] || { cat "$E2E_TMP/xvfb.log"; echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(head -1 "$E2E_TMP/display")"
  echo "Xvfb on $DISPLAY, work folder $E2E_TMP"
}

# write_settings BILLFOLDER: the user's settings, internet service on.
write_settings() {
  printf '[File]\nPath=%s/\n[ZANIP]\nEnable=1\nStart Date=06/10/95\n' "$1" \
    >"$HOME/.config/ZAN/billing.ini"
}

# start_cups: a CUPS scheduler of the test's own on a socket in the work
# folder, with a raw queue "test" made the default whose backend copies each
# job into $E2E_JOBS (job-ID.pdf with job-ID.title, .copies and .options
# beside it).
start_cups() {
  command -v cupsd >/dev/null || e2e_skip "cupsd is not installed"
  command -v lpadmin >/dev/null || e2e_skip "lpadmin is not installed"
  local cups="$E2E_TMP/cups"
  E2E_JOBS="$E2E_TMP/jobs"
  mkdir -p "$cups"/{conf,spool,cache,state,log,bin/backend} "$E2E_JOBS"
  chmod 777 "$E2E_JOBS"
  local socket="$cups/cups.sock"

  # The system's filters, daemons and backends, beside our own backend.
  local entry
  for entry in /usr/lib/cups/*; do
    [ "$(basename "$entry")" = backend ] && continue
    ln -s "$entry" "$cups/bin/$(basename "$entry")"
  done
  for entry in /usr/lib/cups/backend/*; do
    ln -s "$entry" "$cups/bin/backend/$(basename "$entry")"
  done
  cat >"$cups/bin/backend/testfile" <<'BACKEND'
#!/bin/sh
# testfile:/FOLDER - writes each job's document to FOLDER/job-ID.pdf, its
# title, copies and options beside it.
[ $# -eq 0 ] && { echo 'direct testfile "Unknown" "Test file"'; exit 0; }
out=${DEVICE_URI#testfile:}
if [ $# -ge 6 ]; then cat "$6" >"$out/job-$1.part"; else cat >"$out/job-$1.part"; fi || exit 1
printf '%s\n' "$3" >"$out/job-$1.title"
printf '%s\n' "$4" >"$out/job-$1.copies"
printf '%s\n' "$5" >"$out/job-$1.options"
mv "$out/job-$1.part" "$out/job-$1.pdf"
exit 0
BACKEND
  # Owner-only backends run as root when the scheduler does; otherwise as
  # the scheduler's user.
  chmod 700 "$cups/bin/backend/testfile"

  local user_lines=""
  if [ "$(id -u)" -ne 0 ]; then
    user_lines="User $(id -un)
Group $(id -gn)"
  fi
  cat >"$cups/conf/cups-files.conf" <<FILES
ServerRoot $cups/conf
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
ServerBin $cups/bin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
FileDevice No
$user_lines
FILES
  cat >"$cups/conf/cupsd.conf" <<CONF
Listen $socket
LogLevel info
Browsing Off
WebInterface No
DefaultAuthType None
PreserveJobFiles No
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  timeout 900 cupsd -f -c "$cups/conf/cupsd.conf" -s "$cups/conf/cups-files.conf" \
    >"$cups/log/stdout" 2>&1 &
  E2E_PIDS+=($!)
  local i
  for i in $(seq 100); do
    [ -S "$socket" ] && lpstat -h "$socket" -r >/dev/null 2>&1 && break
    sleep 0.1
  done
  [ -S "$socket" ] || { cat "$cups/log/stdout" "$cups/log/error_log" 2>/dev/null; echo "cupsd did not start"; exit 1; }
  lpadmin -h "$socket" -p test -v "testfile:$E2E_JOBS" -E 2>/dev/null
  lpadmin -h "$socket" -d test
  export CUPS_SERVER="$socket"
  E2E_CUPS_LOG="$cups/log/error_log"
  echo "cupsd on $socket, default queue $(lpstat -d)"
}

# wait_window NAME [SECONDS]: prints the id of the first visible window whose
# title is NAME (a regular expression), waiting up to SECONDS (30) for it.
wait_window() {
  # A sanitized build started beside other tests can take many seconds to
  # show its first window; the checks after it are what they are.
  local name=$1 seconds=${2:-30} i id
  for i in $(seq $((seconds * 20))); do
    id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# wait_gone NAME [SECONDS]: waits until no visible window is titled NAME.
wait_gone() {
  local name=$1 seconds=${2:-10} i
  for i in $(seq $((seconds * 20))); do
    xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds within SECONDS.
wait_for() {
  local seconds=$1 i
  shift
  for i in $(seq $((seconds * 20))); do
    "$@" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# window_size ID: "WIDTHxHEIGHT" of the window.
window_size() {
  xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# window_origin ID: "X,Y" of the window's top-left corner on the screen.
window_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x "," y}'
}

# keys ID KEY...: gives the window the keyboard focus and types the keys.
keys() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  local key
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.15
  done
}

# jobs_done COUNT [SECONDS]: waits until COUNT jobs have reached the backend.
jobs_done() {
  local count=$1 seconds=${2:-30} i
  for i in $(seq $((seconds * 10))); do
    [ "$(ls "$E2E_JOBS"/*.pdf 2>/dev/null | wc -l)" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}

# pdf_pages FILE, pdf_landscape FILE: page count; true when the first page
# is wider than high.
pdf_pages() { pdfinfo "$1" | awk '/^Pages:/ {print $2}'; }
pdf_landscape() {
  pdfinfo "$1" | awk '/^Page size:/ {w=$3; h=$5} /^Page rot:/ {r=$3}
    END {if (r == 90 || r == 270) {t=w; w=h; h=t}; exit !(w > h)}'
}
pdf_portrait() { ! pdf_landscape "$1"; }
