#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# PDFBox's preflight, Debian's PDF/A validator, over PDF files in one run:
# prints "NAME: CODE..." for each file, the codes of the errors it found
# beyond those only PDF/A-1 makes (embedded files 1.4.7 and 1.2.9,
# transparency groups 2.2.1, the CIDSet 3.1.11, a pdfaid:part other than 1
# 7.11.2), so "NAME: " alone for a file PDF/A-3 takes; "NAME: not
# validated" when it could not read the file. Exits 77 when the validator
# is not installed (scripts/install-deps.sh installs it).
#
# preflight.sh FILE.pdf...
set -euo pipefail
jars=/usr/share/java
classpath="$jars/preflight.jar:$jars/pdfbox2.jar:$jars/fontbox2.jar:$jars/xmpbox.jar"
# What Debian's preflight needs and its package does not bring.
classpath+=":$jars/commons-logging.jar:$jars/javax.activation.jar:$jars/jaxb-api.jar"
command -v java >/dev/null || { echo "java is not installed" >&2; exit 77; }
for jar in ${classpath//:/ }; do
  [ -r "$jar" ] || { echo "$jar is not installed" >&2; exit 77; }
done
work=$(mktemp -d /tmp/wyn-preflight-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '%s\n' "$@" >"$work/files"
# Group mode writes one report for the whole list: files.preflight.xml.
java -cp "$classpath" org.apache.pdfbox.preflight.Validator_A1b xml group "$work/files" \
  >"$work/out" 2>&1 || true
[ -s "$work/files.preflight.xml" ] || { cat "$work/out" >&2; exit 1; }
python3 - "$work/files.preflight.xml" <<'PY'
import sys
import xml.etree.ElementTree as ET
pdfa1_only = {"1.4.7", "1.2.9", "2.2.1", "3.1.11", "7.11.2"}
for result in ET.parse(sys.argv[1]).getroot().iter("preflight"):
    if result.find("isValid") is None:
        print(result.get("name") + ": not validated")
        continue
    codes = sorted({e.findtext("code") for e in result.iter("error")} - pdfa1_only)
    print(result.get("name") + ": " + " ".join(codes))
PY
