#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs the main job on a bill (the
# shipped sample by default): its summary and totals, then the five reports
# rendered as PDF files into out/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null

bill="${1:-examples/Jul13.mbf}"
settings=()
[ -z "${1:-}" ] && settings=(--settings examples/billing.ini)
cli=build/release/src/cli/wynprint-cli
"$cli" "${settings[@]}" summary "$bill"
echo
"$cli" "${settings[@]}" totals "$bill"
echo

mkdir -p out
base=$(basename "$bill")
base=${base%.*}
for report in $("$cli" reports); do
  # render prints the path of each file it writes
  "$cli" "${settings[@]}" render "$bill" --report "$report" -o "out/$base-$report.pdf"
done
