#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Printing as a person does it, through a real CUPS scheduler of the test's
# own: every report from the Print menu, what reached the queue (pages,
# orientation, texts), Cancel in the middle of a long job, a printer that
# refuses jobs, no print dialog while there is a default printer, and
# wynprint-cli print on the default queue, on a queue it names and on none,
# with copies and job options, and on a queue with wide unprintable margins.
#
# print_test.sh WYNPRINT WYNPRINT_CLI SOURCE_DIR OUTDIR
source "$(dirname "$0")/lib.sh"

WYNPRINT=$1
CLI=$2
SOURCE_DIR=$3
e2e_setup "$4"
command -v python3 >/dev/null || e2e_skip "python3 is not installed"
start_cups

bills="$E2E_TMP/bills"
mkdir -p "$bills" "$E2E_TMP/medium" "$E2E_TMP/long"
cp "$SOURCE_DIR/examples/Jul13.mbf" "$bills/"
python3 "$(dirname "$0")/make_bill.py" 150 "$E2E_TMP/medium/Jul13.mbf"
python3 "$(dirname "$0")/make_bill.py" 6000 "$E2E_TMP/long/Jul13.mbf"
write_settings "$bills"

njobs=0
# print_job NAME [--menu-open] KEYS...: chooses a report by the menu
# mnemonics; sets JOB to the PDF that reached the queue.
print_job() {
  local name=$1
  shift
  if [ "$1" = --menu-open ]; then
    # A menu is already open and has the keyboard: type into it.
    shift
    for key in "$@"; do xdotool key "$key"; sleep 0.15; done
  else
    keys "$main" "$@"
  fi
  njobs=$((njobs + 1))
  if jobs_done "$njobs" 30; then
    JOB=$(ls -t "$E2E_JOBS"/*.pdf | head -1)
    cp "$JOB" "$E2E_OUT/$name.pdf"
    check "$name reached the queue" true
  else
    check "$name reached the queue" false
    JOB=/dev/null
  fi
}

# has_text FILE TEXT: the PDF's text holds TEXT.
has_text() { pdftotext -layout "$1" - | grep -qF -- "$2"; }
rows() { pdftotext -layout -f "$2" -l "$2" "$1" - | grep -cE '^[A-Z][a-z]{2} +[0-9]+ Jul 2013' || true; }

start_app() {
  "$WYNPRINT" "$1" >>"$E2E_TMP/app.out" 2>&1 &
  app=$!
  E2E_PIDS+=($app)
  main=$(wait_window '^Jul13.mbf - WYN Print$') || {
    echo "FAILED: main window"
    cat "$E2E_TMP/app.out"
    exit 1
  }
  sleep 0.3
}

quit_app() {
  keys "$main" alt+e
  # A program left stopped by a slowing down would never end.
  kill -CONT "$app" 2>/dev/null || true
  timeout 10 tail --pid=$app -f /dev/null || { kill "$app"; kill -CONT "$app"; } 2>/dev/null || true
  local rc=0
  wait "$app" || rc=$?
  check "program ends with 0" test "$rc" -eq 0
}

# --- the five reports of the sample bill
start_app "$bills/Jul13.mbf"
print_job invoice alt+p b i
check "invoice: job named after the document" grep -qx 'Jul13.mbf' "${JOB%.pdf}.title"
check "invoice: one page" test "$(pdf_pages "$JOB")" = 1
check "invoice: portrait" pdf_portrait "$JOB"
check "invoice: title" has_text "$JOB" "Invoice for July 2013"
check "invoice: total" has_text "$JOB" "23.49"

# The Print menu opened with the mouse, the rest by its mnemonics.
xdotool mousemove --window "$main" 23 9 click 1
sleep 0.3
print_job receipt --menu-open b r
check "receipt: one page" test "$(pdf_pages "$JOB")" = 1
check "receipt: title" has_text "$JOB" "Receipt for July 2013"

print_job month-graph alt+p g m
check "month graph: one page" test "$(pdf_pages "$JOB")" = 1
check "month graph: landscape" pdf_landscape "$JOB"
check "month graph: title" has_text "$JOB" "Graph of Connections for July 2013"

# After a landscape job the next portrait report is portrait again.
print_job connections alt+p b c
check "connections: one page for five lines" test "$(pdf_pages "$JOB")" = 1
check "connections: portrait after a landscape job" pdf_portrait "$JOB"
check "connections: title" has_text "$JOB" "Connection Charges for July 2013"
check "connections: every line" test "$(rows "$JOB" 1)" = 5

print_job year-graph alt+p g y
check "year graph: one page" test "$(pdf_pages "$JOB")" = 1
check "year graph: landscape" pdf_landscape "$JOB"
check "year graph: title" has_text "$JOB" "Graph of Connections for 2013"
import -window "$main" "$E2E_OUT/main-after-printing.png"
quit_app

# --- a connections list over several pages: every line once, pages full
start_app "$E2E_TMP/medium/Jul13.mbf"
print_job connections-150 alt+p b c
pages=$(pdf_pages "$JOB")
total=0
per_page=$(rows "$JOB" 1)
full=true
for p in $(seq "$pages"); do
  n=$(rows "$JOB" "$p")
  total=$((total + n))
  [ "$p" -lt "$pages" ] && [ "$n" -ne "$per_page" ] && full=false
  pdftotext -layout -f "$p" -l "$p" "$JOB" - | grep -q "Page $p\$" || full=false
done
check "connections: 150 lines over $pages pages" test "$total" = 150 -a "$pages" -ge 2
check "connections: $(( (150 + per_page - 1) / per_page )) pages of $per_page rows, numbered" \
  test "$full" = true -a "$pages" = $(( (150 + per_page - 1) / per_page ))
quit_app

# --- a long list: at most 100 pages; Cancel in the middle prints nothing
start_app "$E2E_TMP/long/Jul13.mbf"
print_job connections-long alt+p b c
check "connections: stops after 100 pages" test "$(pdf_pages "$JOB")" = 100

# The program is slowed down (stopped and continued in turn) so that a person
# has the time to press Cancel while the pages are drawn.
# It draws the hundred pages in a fraction of a second: it runs a
# fortieth of the time.
( while kill -STOP "$app" 2>/dev/null; do sleep 0.08; kill -CONT "$app" 2>/dev/null; sleep 0.002; done ) &
throttle=$!
E2E_PIDS+=($throttle)
keys "$main" alt+p b c
if progress=$(wait_window '^Printing$' 20); then
  check "printing window shows" true
  # Held still while the window is looked at and its Cancel pressed (a busy
  # machine lets a slowed-down program run more than its share): the click
  # waits for it to go on, and it reads the click before the next page.
  kill "$throttle" 2>/dev/null || true
  wait "$throttle" 2>/dev/null || true
  kill -STOP "$app" 2>/dev/null || true
  timeout 10 import -window "$progress" "$E2E_OUT/printing-window.png" || true
  read -r pw ph <<<"$(window_size "$progress" | tr x ' ')" || true
  xdotool mousemove --window "$progress" $((${pw:-0} / 2)) $((${ph:-0} - 24)) click 1 || true
  kill -CONT "$app" 2>/dev/null || true
  check "Cancel closes the printing window" wait_gone '^Printing$' 30
else
  check "printing window shows" false
fi
kill "$throttle" 2>/dev/null || true
wait "$throttle" 2>/dev/null || true
kill -CONT "$app" 2>/dev/null || true
sleep 2
kill -CONT "$app" 2>/dev/null || true
check "cancelled job reached no printer" test "$(ls "$E2E_JOBS"/*.pdf | wc -l)" = "$njobs"
check "cancelled job left nothing queued" test -z "$(lpstat -W not-completed -o)"
# The window works again after the cancelled job.
print_job invoice-after-cancel alt+p b i
check "printing works after Cancel" has_text "$JOB" "Invoice for July 2013"
quit_app

# --- a printer that refuses jobs: the framework's message, nothing printed
cupsreject -r "tray 2 is jammed" test
start_app "$bills/Jul13.mbf"
keys "$main" alt+p b i
if box=$(wait_window '^WYN Print$' 20); then
  check "refused job: message shown" true
  import -window "$box" "$E2E_OUT/could-not-start.png"
  keys "$box" Return
  wait_gone '^WYN Print$' 5 || true
else
  check "refused job: message shown" false
fi
cupsaccept test
sleep 1
check "refused job printed nothing" test "$(ls "$E2E_JOBS"/*.pdf | wc -l)" = "$njobs"
quit_app

# --- with a default printer there is no print dialog: the job goes straight
# to the queue (the desk without a printer is no_printer_test.sh)
start_app "$bills/Jul13.mbf"
windows_before=$(xdotool search --onlyvisible --name '.' 2>/dev/null | sort | tr '\n' ' ')
print_job invoice-no-dialog alt+p b i
check "default printer: no print dialog" bash -c "! xdotool search --onlyvisible --name '^Print\$' >/dev/null 2>&1"
sleep 0.5
windows_after=$(xdotool search --onlyvisible --name '.' 2>/dev/null | sort | tr '\n' ' ')
check "default printer: no window left behind" test "$windows_before" = "$windows_after"
check "default printer: nothing written to the documents folder" test ! -e "$HOME/Documents/Jul13-invoice.pdf"
quit_app

# --- the same jobs from the command line
out=$("$CLI" print "$bills/Jul13.mbf" --report month 2>"$E2E_TMP/cli.err")
njobs=$((njobs + 1))
check "cli print: reports the job" grep -qE '^test-[0-9]+: 1 page$' <<<"$out"
if jobs_done "$njobs" 30; then
  JOB=$(ls -t "$E2E_JOBS"/*.pdf | head -1)
  check "cli print: month graph in landscape" pdf_landscape "$JOB"
else
  check "cli print: job reached the queue" false
fi
rc=0
CUPS_SERVER="$E2E_TMP/nowhere.sock" "$CLI" print "$bills/Jul13.mbf" --report invoice \
  >/dev/null 2>"$E2E_TMP/cli.err" || rc=$?
check "cli print without printer fails with 1" test "$rc" -eq 1
check "cli print says no scheduler answers" grep -q 'no printer: no CUPS scheduler answers' "$E2E_TMP/cli.err"
check "cli print says how to get the report anyway" \
  grep -qF "wynprint-cli render $bills/Jul13.mbf --report invoice -o Jul13-invoice.pdf" "$E2E_TMP/cli.err"

# PRINTER and LPDEST name the default before CUPS's own; one that names no
# destination is said as such, not as a missing scheduler.
for variable in PRINTER LPDEST; do
  rc=0
  env "$variable=nosuch" "$CLI" print "$bills/Jul13.mbf" --report invoice >/dev/null 2>"$E2E_TMP/cli.err" || rc=$?
  check "cli print with $variable=nosuch fails with 1" test "$rc" -eq 1
  check "cli print says $variable names an unknown destination" \
    grep -q "no printer: $variable names nosuch, a destination CUPS does not know" "$E2E_TMP/cli.err"
done

# A second queue, chosen by name as lp -d does; its jobs land in a folder of
# their own.
jobs2="$E2E_TMP/jobs2"
mkdir -p "$jobs2"
chmod 777 "$jobs2"
lpadmin -p second -v "testfile:$jobs2" -E
out=$("$CLI" print "$bills/Jul13.mbf" --report receipt --printer second 2>"$E2E_TMP/cli.err")
check "cli print --printer: reports the job on that queue" grep -qE '^second-[0-9]+: 1 page$' <<<"$out"
if wait_for 30 bash -c "ls '$jobs2'/*.pdf >/dev/null 2>&1"; then
  JOB=$(ls -t "$jobs2"/*.pdf | head -1)
  cp "$JOB" "$E2E_OUT/receipt-second-queue.pdf"
  check "cli print --printer: the receipt reached the second queue" has_text "$JOB" "Receipt for July 2013"
  check "cli print --printer: the PDF is titled" \
    bash -c "pdfinfo '$JOB' | grep -qx 'Title: *Receipt for July 2013'"
else
  check "cli print --printer: the job reached the second queue" false
fi
check "cli print --printer: the default queue got no more" test "$(ls "$E2E_JOBS"/*.pdf | wc -l)" = "$njobs"
out=$("$CLI" print "$bills/Jul13.mbf" --report month -d second 2>"$E2E_TMP/cli.err")
check "cli print -d: the same" grep -qE '^second-[0-9]+: 1 page$' <<<"$out"
check "cli print: the toolkit says nothing on the terminal" test ! -s "$E2E_TMP/cli.err"
rc=0
"$CLI" print "$bills/Jul13.mbf" --report invoice --printer nosuch >/dev/null 2>"$E2E_TMP/cli.err" || rc=$?
check "cli print to an unknown printer fails with 1" test "$rc" -eq 1
check "cli print names the unknown printer" grep -q 'no printer named nosuch' "$E2E_TMP/cli.err"
sleep 1
check "unknown printer: nothing printed anywhere" \
  test "$(ls "$E2E_JOBS"/*.pdf | wc -l)" = "$njobs" -a "$(ls "$jobs2"/*.pdf | wc -l)" = 2

# Copies and job options as lp takes them reach the queue.
njobs_before=$(ls "$E2E_JOBS"/*.pdf | wc -l)
out=$("$CLI" print "$bills/Jul13.mbf" --report receipt -n 2 -o sides=two-sided-long-edge -o job-priority=60 \
  2>"$E2E_TMP/cli.err")
check "cli print -n -o: reports the job" grep -qE '^test-[0-9]+: 1 page$' <<<"$out"
if wait_for 30 bash -c "test \$(ls '$E2E_JOBS'/*.pdf | wc -l) -gt $njobs_before"; then
  JOB=$(ls -t "$E2E_JOBS"/*.pdf | head -1)
  check "cli print -n 2: two copies" grep -qx 2 "${JOB%.pdf}.copies"
  check "cli print -o sides: two-sided" grep -q 'sides=two-sided-long-edge' "${JOB%.pdf}.options"
else
  check "cli print -n -o: the job reached the queue" false
fi
rc=0
"$CLI" print "$bills/Jul13.mbf" --report receipt -o landscape >/dev/null 2>"$E2E_TMP/cli.err" || rc=$?
check "cli print -o without a value is a usage error" test "$rc" -eq 2
check "cli print -o without a value says how it is written" grep -q 'NAME=VALUE' "$E2E_TMP/cli.err"

# A queue whose driver states unprintable margins of 12.7 mm at the sides and
# 25.4 mm at the top and bottom of A4, the paper asked for: the invoice hangs
# from the printable area's corner, that much further in than on the file
# render writes (whose margins are 6 mm and 5 mm): 19.0 points right and 57.8
# points down.
jobs3="$E2E_TMP/jobs3"
mkdir -p "$jobs3"
chmod 777 "$jobs3"
lpadmin -p margins -v "testfile:$jobs3" -P "$(dirname "$0")/margins.ppd" -E
out=$("$CLI" print "$bills/Jul13.mbf" --report invoice -d margins -o media=A4 2>"$E2E_TMP/cli.err")
check "cli print on a queue with margins: reports the job" grep -qE '^margins-[0-9]+: 1 page$' <<<"$out"
"$CLI" render "$bills/Jul13.mbf" --report invoice \
  -o "$E2E_TMP/rendered-invoice.pdf" >/dev/null
# word_at FILE WORD: the left and top of WORD's first box, in points.
word_at() {
  pdftotext -bbox "$1" - | grep -m1 ">$2</word>" | sed -E 's/.*xMin="([0-9.]+)" yMin="([0-9.]+)".*/\1 \2/'
}
if wait_for 30 bash -c "ls '$jobs3'/*.pdf >/dev/null 2>&1"; then
  JOB=$(ls -t "$jobs3"/*.pdf | head -1)
  cp "$JOB" "$E2E_OUT/invoice-margins-queue.pdf"
  check "margins queue: A4 sheet" bash -c "pdfinfo '$JOB' | grep -qE 'Page size: +595\.2[0-9]* x 841\.8[0-9]* pts \(A4\)'"
  # The addressee's line is left-aligned on the printable area.
  read -r qx qy <<<"$(word_at "$JOB" Mr)"
  read -r rx ry <<<"$(word_at "$E2E_TMP/rendered-invoice.pdf" Mr)"
  check "margins queue: the invoice is 19.0 pt further right and 57.8 pt further down ($qx $qy against $rx $ry)" \
    python3 -c "import sys; dx, dy = $qx - $rx, $qy - $ry; sys.exit(0 if abs(dx - 19.0) < 0.1 and abs(dy - 57.8) < 0.1 else 1)"
  check "margins queue: fonts embedded and subset" bash -c "pdffonts '$JOB' | tail -n +3 | awk '{print \$(NF-4), \$(NF-3)}' | grep -qvx 'yes yes' && exit 1 || exit 0"
  check "margins queue: titled" bash -c "pdfinfo '$JOB' | grep -qx 'Title: *Invoice for July 2013'"
  check "margins queue: the creator" bash -c "pdfinfo '$JOB' | grep -qx 'Creator: *WYN Print 2.1'"
else
  check "margins queue: the job arrived" false
fi

# --- the paper of each kind of queue: the job's page is the queue's paper,
# nothing on it is scaled, and the report hangs from the corner of the
# queue's printable area. The PPD queues pass their jobs through the print
# system's own PDF filter, which would fit a page of another size into the
# printable area (and shrink it).
# queue NAME PPD|raw: a queue whose jobs land in $E2E_TMP/q-NAME.
queue() {
  mkdir -p "$E2E_TMP/q-$1"
  chmod 777 "$E2E_TMP/q-$1"
  if [ "$2" = raw ]; then
    lpadmin -p "$1" -v "testfile:$E2E_TMP/q-$1" -E
  else
    lpadmin -p "$1" -v "testfile:$E2E_TMP/q-$1" -P "$(dirname "$0")/$2" -E 2>/dev/null
  fi
}
queue a4wide a4-wide.ppd
queue letter letter.ppd
queue saved a4-wide.ppd
lpoptions -p saved -o media=Letter >/dev/null
queue raw raw
# count_pdfs FOLDER: the number of jobs that landed there.
count_pdfs() { find "$1" -maxdepth 1 -name '*.pdf' | wc -l; }
# last_job NAME [COUNT]: waits for the queue's COUNTth job (1); sets JOB.
last_job() {
  local n=${2:-1}
  JOB=/dev/null
  wait_for 30 bash -c "test \$(find '$E2E_TMP/q-$1' -maxdepth 1 -name '*.pdf' | wc -l) -ge $n" || return 1
  JOB=$(ls -t "$E2E_TMP/q-$1"/*.pdf | head -1)
}
placement() { python3 "$(dirname "$0")/placement.py" "$@"; }
rendered="$E2E_TMP/rendered-invoice.pdf"
# render's A4 has margins of 6 mm at the sides and 5 mm at the top (17.01
# and 14.17 points): a queue's margins of L and T points put the invoice
# L - 17.01 points further right and T - 14.17 further down.
A4="595.28 841.89"
LETTER="612 792"
while IFS='|' read -r name queue options size margins; do
  [ -z "$name" ] && continue
  read -r left top <<<"$margins"
  n=$(( $(count_pdfs "$E2E_TMP/q-$queue") + 1 ))
  # shellcheck disable=SC2086 # the options are words
  out=$("$CLI" print "$bills/Jul13.mbf" --report invoice -d "$queue" $options 2>"$E2E_TMP/cli.err") || true
  check "paper: $name: reports the job" grep -qE "^$queue-[0-9]+: 1 page\$" <<<"$out"
  if last_job "$queue" "$n"; then
    cp "$JOB" "$E2E_OUT/invoice-$name.pdf"
    dx=$(python3 -c "print(round($left - 17.0079, 2))")
    dy=$(python3 -c "print(round($top - 14.1732, 2))")
    check "paper: $name: ${!size} pts, unscaled, $dx and $dy pts from render's place" \
      placement "$JOB" "$rendered" ${!size} "$dx" "$dy"
  else
    check "paper: $name: the job arrived" false
  fi
done <<'CASES'
A4 default with wide margins|a4wide||A4|36 72
Letter default|letter||LETTER|18 36
lpoptions media=Letter|saved||LETTER|36 72
raw queue: A4 with 10 pt margins|raw||A4|10 10
media named by the job|a4wide|-o media=Letter|LETTER|36 72
the job's paper before lpoptions|saved|-o media=A4|A4|36 72
PageSize named by the job|letter|-o PageSize=A4|A4|18 36
a PWG name with a tray|a4wide|-o media=na_letter_8.5x11in,tray-1|LETTER|36 72
the job's paper on a raw queue|raw|-o media=Letter|LETTER|10 10
CASES
# The measure for a person: scale and offset of the invoice on the A4 queue.
echo "a4wide: page, scale and offset against render: $(placement "$E2E_TMP/q-a4wide/$(ls -tr "$E2E_TMP/q-a4wide" | grep -m1 '\.pdf$')" "$rendered")"
# lpoptions go with the job, as lp sends them.
check "lpoptions media=Letter goes with the job" \
  grep -q 'media=Letter' "$(ls -tr "$E2E_TMP"/q-saved/*.options | head -1)"

# --- options as lp reads them: several in one -o, copies as lp counts them;
# what lp would not take is a usage error and makes no job.
count_jobs() { count_pdfs "$E2E_TMP/q-raw"; }
while IFS='|' read -r name args want; do
  [ -z "$name" ] && continue
  before=$(count_jobs)
  rc=0
  eval "\"\$CLI\" print \"\$bills/Jul13.mbf\" --report receipt $args" >"$E2E_TMP/cli.out" 2>"$E2E_TMP/cli.err" || rc=$?
  sleep 0.5
  case $want in
  usage:*)
    check "options: $name: usage error" test "$rc" -eq 2
    check "options: $name: says why" grep -qF -- "${want#usage:}" "$E2E_TMP/cli.err"
    check "options: $name: no job" test "$(count_jobs)" -eq "$before" -a -z "$(lpstat -W not-completed -o raw)"
    ;;
  fails:*)
    check "options: $name: fails with 1" test "$rc" -eq 1
    check "options: $name: names the queue, the report and CUPS's reason" \
      grep -qF -- "wynprint-cli: the printer raw refused the job \"Receipt for July 2013\": ${want#fails:}" "$E2E_TMP/cli.err"
    check "options: $name: never says Success" bash -c "! grep -q Success '$E2E_TMP/cli.err'"
    check "options: $name: no job" test "$(count_jobs)" -eq "$before" -a -z "$(lpstat -W not-completed -o raw)"
    ;;
  *)
    check "options: $name: prints" test "$rc" -eq 0
    if last_job raw $((before + 1)); then
      check "options: $name: $want" eval "$want"
    else
      check "options: $name: the job arrived" false
    fi
    ;;
  esac
done <<'CASES'
-n 010 is ten copies|-d raw -n 010|grep -qx 10 "${JOB%.pdf}.copies"
-n 0|-d raw -n 0|usage:-n 0: the number of copies is a whole number from 1 to 999
-n -3|-d raw -n -3|usage:the number of copies is a whole number
-n 0x10|-d raw -n 0x10|usage:-n 0x10: the number of copies
-n abc|-d raw -n abc|usage:-n abc: the number of copies
-n 1000|-d raw -n 1000|usage:-n 1000: the number of copies
two options in one -o|-d raw -o 'sides=two-sided-long-edge media=Letter'|grep -qE '(^| )sides=two-sided-long-edge( |$)' "${JOB%.pdf}.options" && pdfinfo "$JOB" | grep -qE 'Page size: +612 x 792 pts'
a quoted value|-d raw -o "page-label='July bill' sides=two-sided-short-edge"|grep -qE '(^| )sides=two-sided-short-edge( |$)' "${JOB%.pdf}.options" && grep -qF 'page-label=July\ bill ' "${JOB%.pdf}.options"
a switch is not NAME=VALUE|-d raw -o landscape|usage:NAME=VALUE
a word without a name|-d raw -o 'sides=one-sided =x'|usage:NAME=VALUE
an empty destination|-d ''|usage:-d: the destination's name is empty
an option CUPS refuses|-d raw -o number-up=7|fails:Bad number-up value 7.
an option too long to send|-d raw -o "x=$(python3 -c 'print("a" * 40000)')"|fails:the option x is longer than a print job's option can be (32767 bytes)
CASES

# --- interrupted after its job was made: the job is cancelled at the
# scheduler and the command ends as the signal ends it.
# slow_down PID: stops and continues PID in turn, so that it runs a
# fraction of the time, until interrupt.
slow_down() {
  ( while kill -STOP "$1" 2>/dev/null; do sleep 0.08; kill -CONT "$1" 2>/dev/null; sleep 0.002; done ) &
  THROTTLE=$!
  E2E_PIDS+=($THROTTLE)
}
# interrupt PID QUEUE SIGNAL: once PID (slowed down) has made its job at
# QUEUE, stops it, sends SIGNAL and lets it go on, so that the signal comes
# in the middle of the job; waits for PID to end. Sets MADE.
interrupt() {
  local pid=$1 queue=$2 signal=$3
  MADE=false
  wait_for 30 bash -c "test -n \"\$(lpstat -W not-completed -o $queue)\"" && MADE=true
  kill "$THROTTLE" 2>/dev/null || true
  wait "$THROTTLE" 2>/dev/null || true
  kill -STOP "$pid" 2>/dev/null || true
  kill -"$signal" "$pid" 2>/dev/null || true
  kill -CONT "$pid" 2>/dev/null || true
  sleep 0.2
  kill -CONT "$pid" 2>/dev/null || true
  # One that does not end is stopped for good, not waited for for ever.
  timeout 30 tail --pid="$pid" -f /dev/null || kill -KILL "$pid" 2>/dev/null || true
}
for signal in INT TERM HUP; do
  before=$(count_jobs)
  # A background command of a script ignores SIGINT: it is started with the
  # signal's default action, as from a terminal.
  python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
    "$CLI" print "$E2E_TMP/long/Jul13.mbf" --report connections -d raw >/dev/null 2>"$E2E_TMP/cli.err" &
  pid=$!
  E2E_PIDS+=($pid)
  slow_down "$pid"
  interrupt "$pid" raw "$signal"
  check "SIG$signal: the job was made before the signal" test "$MADE" = true
  rc=0
  wait "$pid" || rc=$?
  check "SIG$signal: ends as the signal ends it ($rc)" test "$rc" -eq $((128 + $(kill -l "$signal")))
  check "SIG$signal: no job left at the scheduler" wait_for 10 bash -c "test -z \"\$(lpstat -W not-completed -o raw)\""
  check "SIG$signal: nothing printed" test "$(count_jobs)" -eq "$before"
done

# --- the window prints on the queue's paper too, and says a refusal with
# the queue's own words. The person's default (lpoptions, which saved the
# default of the time with the options above) goes before the server's.
lpoptions -d a4wide >/dev/null
start_app "$bills/Jul13.mbf"
n=$(( $(count_pdfs "$E2E_TMP/q-a4wide") + 1 ))
keys "$main" alt+p b i
if last_job a4wide "$n"; then
  cp "$JOB" "$E2E_OUT/window-invoice-a4wide.pdf"
  check "window: the invoice on the A4 queue, unscaled, 19.0 and 57.8 pts from render's place" \
    placement "$JOB" "$rendered" $A4 18.99 57.83
else
  check "window: the invoice reached the A4 queue" false
fi
cupsreject -r "tray 2 is jammed" a4wide
keys "$main" alt+p b r
if box=$(wait_window '^WYN Print$' 20); then
  import -window "$box" "$E2E_OUT/refused-with-reason.png"
  keys "$box" Return
  wait_gone '^WYN Print$' 5 || true
fi
cupsaccept a4wide
check "window: the refusal names the queue, the report and the queue's words" \
  grep -qx 'wynprint: the printer a4wide refused the job "Receipt for July 2013": .*not accepting jobs.* The queue says: tray 2 is jammed\.' \
  "$E2E_TMP/app.out"
quit_app

# The window interrupted in the middle of a job: the job is cancelled.
start_app "$E2E_TMP/long/Jul13.mbf"
before=$(count_pdfs "$E2E_TMP/q-a4wide")
slow_down "$app"
keys "$main" alt+p b c
interrupt "$app" a4wide TERM
check "window SIGTERM: the job was made before the signal" test "$MADE" = true
rc=0
wait "$app" || rc=$?
check "window SIGTERM: ends as the signal ends it ($rc)" test "$rc" -eq 143
check "window SIGTERM: no job left at the scheduler" wait_for 10 bash -c "test -z \"\$(lpstat -W not-completed -o a4wide)\""
check "window SIGTERM: nothing printed" test "$(count_pdfs "$E2E_TMP/q-a4wide")" -eq "$before"
lpoptions -d test >/dev/null

# Only the refused job's message, which names the printer, the report, CUPS's
# reason and the queue's own words, on the terminal too.
check "refused job: printer and reason on the terminal" \
  grep -qx 'wynprint: the printer test refused the job "Invoice for July 2013": .*not accepting jobs.* The queue says: tray 2 is jammed\.' "$E2E_TMP/app.out"
check "the program printed nothing else on its terminal" bash -c "! grep -v -e '^QStandardPaths' \
  -e '^wynprint: Could not start print job\.\$' -e '^wynprint: the printer [a-z0-9]* refused the job ' '$E2E_TMP/app.out'"
e2e_finish
