#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every example of the README's command table and of the manual pages'
# EXAMPLES sections, run exactly as written from a copy of the source folder's
# sample bills, with wynprint-cli on the PATH and a private CUPS scheduler
# whose default queue is "office". Each must succeed; check may also report
# a bill that does not add up (exit 1), which is its answer, not a failure.
#
# examples_test.sh WYNPRINT_CLI SOURCE_DIR OUTDIR
source "$(dirname "$0")/lib.sh"

CLI=$1
SOURCE_DIR=$2
e2e_setup "$3"
command -v python3 >/dev/null || e2e_skip "python3 is not installed"
start_cups
lpadmin -p office -v "testfile:$E2E_JOBS" -E

# fresh_work: the examples' own folder, what a person has after unpacking
# the sources; each document's examples start from a fresh one, in order.
work="$E2E_TMP/work"
fresh_work() {
  rm -rf "$work"
  mkdir -p "$work/bin"
  cp -r "$SOURCE_DIR/examples" "$work/"
  ln -s "$CLI" "$work/bin/wynprint-cli"
}

python3 - "$SOURCE_DIR" >"$E2E_TMP/examples" <<'PY'
import re, sys, pathlib
root = pathlib.Path(sys.argv[1])
# The README: the third column of the command table.
print("# README.md")
for line in (root / "README.md").read_text().splitlines():
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if len(cells) == 3 and cells[2].startswith("`wynprint-cli"):
        print(cells[2].strip("`"))
# The manual pages: the command under each .TP of EXAMPLES.
for page in sorted((root / "src/app/resources").glob("*.1")):
    text = page.read_text()
    section = re.search(r"^\.SH EXAMPLES\n(.*?)(?=^\.SH )", text, re.S | re.M)
    if not section:
        continue
    print("# " + page.name)
    for m in re.finditer(r"^\.TP\n\.B (.*)$", section.group(1), re.M):
        print(m.group(1).replace("\\-", "-").replace("\\e", "\\"))
PY

count=0
while IFS= read -r example; do
  if [[ "$example" == "# "* ]]; then
    fresh_work
    continue
  fi
  count=$((count + 1))
  rc=0
  (cd "$work" && PATH="$work/bin:$PATH" bash -c "$example") >"$E2E_TMP/out" 2>"$E2E_TMP/err" || rc=$?
  if [[ "$example" == *" check "* ]]; then
    check "$example (exit $rc)" test "$rc" -le 1 -a -s "$E2E_TMP/out"
  else
    check "$example (exit $rc)" test "$rc" -eq 0
  fi
  [ "$rc" -eq 0 ] || [[ "$example" == *" check "* ]] || cat "$E2E_TMP/err"
done <"$E2E_TMP/examples"
check "examples found in the README and the manual pages" test "$count" -ge 15
check "the example print reached the office queue" jobs_done 1 30
e2e_finish
