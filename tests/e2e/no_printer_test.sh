#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A desk whose print system has no printer, as at most homes: a Print
# command brings up the toolkit's print dialog offering a PDF file in the
# documents folder; Enter writes the report there, Escape writes nothing, an
# existing file is only replaced when the person says so. First with no CUPS
# server at all, then with a private scheduler that has no queue.
#
# no_printer_test.sh WYNPRINT SOURCE_DIR OUTDIR
source "$(dirname "$0")/lib.sh"

E2E_DIR="$(cd "$(dirname "$0")" && pwd)"
WYNPRINT=$1
SOURCE_DIR=$2
e2e_setup "$3"

bills="$E2E_TMP/bills"
mkdir -p "$bills"
cp "$SOURCE_DIR/examples/Jul13.mbf" "$bills/"
write_settings "$bills"
docs="$HOME/Documents"

has_text() { pdftotext -layout "$1" - | grep -qF -- "$2"; }
pdf_title() { pdfinfo "$1" | sed -n 's/^Title: *//p'; }
visible_windows() { xdotool search --onlyvisible --name '.' 2>/dev/null | sort | tr '\n' ' '; }

start_app() {
  "$WYNPRINT" "$1" >>"$E2E_TMP/app.out" 2>&1 &
  app=$!
  E2E_PIDS+=($app)
  main=$(wait_window '^Jul13.mbf - WYN Print$') || { echo "FAILED: main window"; exit 1; }
  sleep 0.3
}

quit_app() {
  keys "$main" alt+e
  timeout 10 tail --pid=$app -f /dev/null || kill "$app"
  local rc=0
  wait "$app" || rc=$?
  check "program ends with 0" test "$rc" -eq 0
}

# print_dialog NAME KEYS...: chooses a report by the menu mnemonics; sets
# DIALOG to the print dialog's window and keeps a screenshot of it.
print_dialog() {
  local name=$1
  shift
  keys "$main" "$@"
  if DIALOG=$(wait_window '^Print$' 20); then
    check "$name: print dialog shown" true
    sleep 0.5
    import -window "$DIALOG" "$E2E_OUT/print-dialog-$name.png" || true
  else
    check "$name: print dialog shown" false
    DIALOG=
  fi
}

# --- no CUPS server to ask at all
start_app "$bills/Jul13.mbf"
windows_before=$(visible_windows)
print_dialog invoice alt+p b i
if [ -n "$DIALOG" ]; then
  keys "$DIALOG" Return
  check "invoice: dialog closes on Enter" wait_gone '^Print$' 10
  check "invoice: written to the documents folder" wait_for 20 test -s "$docs/Jul13-invoice.pdf"
  sleep 0.5
  cp "$docs/Jul13-invoice.pdf" "$E2E_OUT/no-printer-invoice.pdf" || true
  check "invoice: one page" test "$(pdf_pages "$docs/Jul13-invoice.pdf")" = 1
  check "invoice: portrait" pdf_portrait "$docs/Jul13-invoice.pdf"
  check "invoice: title" has_text "$docs/Jul13-invoice.pdf" "Invoice for July 2013"
  check "invoice: total" has_text "$docs/Jul13-invoice.pdf" "23.49"
  check "invoice: document title" test "$(pdf_title "$docs/Jul13-invoice.pdf")" = "Invoice for July 2013"
  check "invoice: creator" bash -c "pdfinfo '$docs/Jul13-invoice.pdf' | grep -qx 'Creator: *WYN Print 2.1'"
  check "invoice: carries the bill" bash -c "pdfdetach -list '$docs/Jul13-invoice.pdf' | grep -qx '1: Jul13.json'"
  # A file to keep, as every PDF file the programs write.
  check "invoice: PDF/A-3b to the validator" bash -c \
    "'$E2E_DIR/preflight.sh' '$docs/Jul13-invoice.pdf' | grep -qx 'Jul13-invoice.pdf: '"
  check "invoice: PDF/A-3b structure" python3 "$E2E_DIR/pdfa_check.py" "$docs/Jul13-invoice.pdf" \
    /usr/share/color/icc/sRGB.icc Jul13.json
fi
check "invoice: no window left behind" wait_for 5 test "$(visible_windows)" = "$windows_before"

# Escape: nothing written, nothing shown.
print_dialog receipt-escape alt+p b r
if [ -n "$DIALOG" ]; then
  keys "$DIALOG" Escape
  check "Escape closes the dialog" wait_gone '^Print$' 10
fi
sleep 1.5
check "Escape: nothing written" test ! -e "$docs/Jul13-receipt.pdf"
check "Escape: no message" test "$(visible_windows)" = "$windows_before"
check "Escape: only the invoice in the documents folder" test "$(ls -A "$docs")" = "Jul13-invoice.pdf"

# The invoice again: the file is there, so the dialog asks first; No keeps it.
sum_before=$(md5sum <"$docs/Jul13-invoice.pdf")
print_dialog invoice-again alt+p b i
if [ -n "$DIALOG" ]; then
  keys "$DIALOG" Return
  # The question has the dialog's own title.
  if wait_for 10 test "$(xdotool search --onlyvisible --name '^Print$' 2>/dev/null | wc -l)" -ge 2; then
    check "existing file: the dialog asks before replacing it" true
    question=$(xdotool search --onlyvisible --name '^Print$' | grep -vx "$DIALOG" | head -1)
    import -window "$question" "$E2E_OUT/replace-question.png" || true
    # No is the question's default answer.
    keys "$question" Return
    check "existing file: No goes back to the dialog" \
      wait_for 5 test "$(xdotool search --onlyvisible --name '^Print$' 2>/dev/null | wc -l)" -eq 1
  else
    check "existing file: the dialog asks before replacing it" false
  fi
  keys "$DIALOG" Escape
  wait_gone '^Print$' 10 || true
fi
sleep 1
check "existing file: kept after No" test "$(md5sum <"$docs/Jul13-invoice.pdf")" = "$sum_before"
check "existing file: no temporary file left" test "$(ls -A "$docs")" = "Jul13-invoice.pdf"
quit_app

# --- a private scheduler with no queue: the month graph on a landscape page
start_cups
lpadmin -x test
check "the scheduler has no printer" bash -c '! lpstat -d 2>/dev/null | grep -q test'
start_app "$bills/Jul13.mbf"
print_dialog month alt+p g m
if [ -n "$DIALOG" ]; then
  keys "$DIALOG" Return
  check "month graph: written to the documents folder" wait_for 20 test -s "$docs/Jul13-month.pdf"
  sleep 0.5
  cp "$docs/Jul13-month.pdf" "$E2E_OUT/no-printer-month.pdf" || true
  check "month graph: one page" test "$(pdf_pages "$docs/Jul13-month.pdf")" = 1
  check "month graph: landscape" pdf_landscape "$docs/Jul13-month.pdf"
  check "month graph: title" has_text "$docs/Jul13-month.pdf" "Graph of Connections for July 2013"
  check "month graph: document title" \
    test "$(pdf_title "$docs/Jul13-month.pdf")" = "Graph of Connections for July 2013"
fi
check "nothing reached a queue" test -z "$(ls -A "$E2E_JOBS")"
quit_app

check "the program printed nothing on its terminal" bash -c "! grep -v -e '^QStandardPaths' '$E2E_TMP/app.out'"
e2e_finish
