#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every kind of PDF file wynprint-cli writes is PDF/A-3b: the five reports,
# a long connections list, a report without the bill attached, a statement,
# and files dated in zones east and west of Greenwich. Each is checked by
# PDFBox's preflight, a PDF/A-1b validator, which may report only what
# PDF/A-1 alone forbids (embedded files 1.4.7 and 1.2.9, transparency groups
# 2.2.1, the CIDSet 3.1.11, part 3 in the XMP 7.11.2); by pdfa_check.py for
# what PDF/A-3 asks beyond that (from qpdf's JSON); and by qpdf --check. A
# spoilt copy shows that both checks fail a file that is not PDF/A.
#
# pdfa_test.sh WYNPRINT_CLI SOURCE_DIR OUTDIR
source "$(dirname "$0")/lib.sh"

CLI=$1
SOURCE_DIR=$2
E2E_OUT=$3
mkdir -p "$E2E_OUT"
HERE="$(cd "$(dirname "$0")" && pwd)"
SRGB=/usr/share/color/icc/sRGB.icc
for tool in java qpdf python3 pdftotext pdfdetach; do
  command -v "$tool" >/dev/null || e2e_skip "$tool is not installed (scripts/install-deps.sh)"
done
[ -r $SRGB ] || e2e_skip "$SRGB is not installed (scripts/install-deps.sh)"
e2e_private_session wyn-pdfa
cd "$SOURCE_DIR"
out="$E2E_TMP/out"
mkdir -p "$out"

# Each file, with the names of the files it carries.
declare -A carries
cli() { "$CLI" --settings examples/billing.ini "$@" >>"$E2E_TMP/cli.out" 2>&1; }
cli render examples/Jul13.mbf --report all -o "$out/"
for kind in invoice receipt connections month year; do
  carries[$out/Jul13-$kind.pdf]=Jul13.json
done
cli render examples/Jul13.mbf --report invoice --no-attachment -o "$out/bare-invoice.pdf"
carries[$out/bare-invoice.pdf]=""
python3 "$HERE/make_bill.py" 1500 "$E2E_TMP/Jul13.mbf"
cli render "$E2E_TMP/Jul13.mbf" --report connections -o "$out/long-connections.pdf"
carries[$out/long-connections.pdf]=Jul13.json
TZ=America/New_York cli render examples/Aug13.mbf --report month -o "$out/west-month.pdf"
carries[$out/west-month.pdf]=Aug13.json
TZ=Asia/Kolkata cli render examples/Aug13.mbf --report receipt -o "$out/east-receipt.pdf"
carries[$out/east-receipt.pdf]=Aug13.json
cli statement examples/*.mbf -o "$out/statement-2013.pdf"
carries[$out/statement-2013.pdf]=statement-2013.json
check "the long list has many pages" bash -c "pdfinfo '$out/long-connections.pdf' | grep -qE '^Pages: +[2-9][0-9]*$'"

# A copy whose catalog's metadata is null (written over in place, so that
# the cross-reference table still holds).
spoilt="$out/spoilt-invoice.pdf"
python3 - "$out/Jul13-invoice.pdf" "$spoilt" <<'PY'
import re, sys
pdf = open(sys.argv[1], "rb").read()
pdf = re.sub(rb"/Metadata (\d+ \d+ R)", lambda m: b"/Metadata " + b"null".ljust(len(m.group(1))), pdf, count=1)
open(sys.argv[2], "wb").write(pdf)
PY

files=("${!carries[@]}" "$spoilt")
for file in "${files[@]}"; do
  check "$(basename "$file") is written" test -s "$file"
done
rc=0
"$HERE/preflight.sh" "${files[@]}" >"$E2E_TMP/preflight.codes" || rc=$?
[ $rc -ne 77 ] || e2e_skip "PDFBox's preflight is not installed (scripts/install-deps.sh)"
check "preflight ran" test $rc -eq 0
cat "$E2E_TMP/preflight.codes"
for file in "${!carries[@]}"; do
  name=$(basename "$file")
  check "$name: preflight finds nothing PDF/A-3 forbids" grep -qx "$name: " "$E2E_TMP/preflight.codes"
  # shellcheck disable=SC2086 # the names carried, none for a bare file
  check "$name: PDF/A-3b structure" python3 "$HERE/pdfa_check.py" "$file" "$SRGB" ${carries[$file]}
  check "$name: qpdf --check is clean" bash -c "qpdf --check '$file' | grep -q '^No syntax or stream encoding errors found'"
  cp "$file" "$E2E_OUT/pdfa-$name"
done
check "the spoilt copy fails preflight" grep -qE "^spoilt-invoice.pdf: .+" "$E2E_TMP/preflight.codes"
check "the spoilt copy fails the structure check" \
  bash -c "! python3 '$HERE/pdfa_check.py' '$spoilt' '$SRGB' Jul13.json >/dev/null"

# The attached file is the bill as dump prints it.
(cd "$E2E_TMP" && pdfdetach -saveall "$out/Jul13-month.pdf")
"$CLI" --settings examples/billing.ini dump examples/Jul13.mbf >"$E2E_TMP/dump.json"
check "the attached file is what dump prints" cmp -s "$E2E_TMP/Jul13.json" "$E2E_TMP/dump.json"
e2e_finish
