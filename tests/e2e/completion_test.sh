#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion of wynprint-cli, driven as bash-completion drives it:
# the line typed so far in COMP_LINE, COMP_POINT, COMP_WORDS and COMP_CWORD
# (split where bash splits it, "=" among the word breaks), the function that
# `complete -p wynprint-cli` names called with the command, the word and the
# word before it, and what it leaves in COMPREPLY. Each line is typed in the
# source folder, so the sample bills are there to complete.
#
# completion_test.sh COMPLETION WYNPRINT_CLI SOURCE_DIR OUTDIR
source "$(dirname "$0")/lib.sh"

COMPLETION=$1
CLI=$2
SOURCE_DIR=$3
E2E_OUT=$4
mkdir -p "$E2E_OUT"
BASH_COMPLETION=/usr/share/bash-completion/bash_completion
[ -r "$BASH_COMPLETION" ] || e2e_skip "bash-completion is not installed (scripts/install-deps.sh)"
e2e_private_session wyn-completion

# CUPS's lpstat, standing in for a print system with three destinations (an
# instance among them), and a folder of programs without it.
mkdir -p "$E2E_TMP/bin" "$E2E_TMP/no-lpstat"
cat >"$E2E_TMP/bin/lpstat" <<'EOF'
#!/bin/sh
[ "$1" = -e ] && printf 'office\nlabels\noffice/duplex\n'
EOF
chmod +x "$E2E_TMP/bin/lpstat"

# offered LINE [PATH]: the words the completion offers with the cursor at
# the end of LINE, sorted, one a line; what it says on standard error goes
# to $E2E_TMP/stderr.
offered() {
  (cd "$SOURCE_DIR" && COMPLETION_PATH=${2:-$E2E_TMP/bin:$PATH} bash --norc --noprofile -c '
    source "$1"
    source "$2"
    PATH=$COMPLETION_PATH
    COMP_LINE=$3
    COMP_POINT=${#COMP_LINE}
    set -f
    COMP_WORDS=(${COMP_LINE//=/ = })
    set +f
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    registered=$(complete -p wynprint-cli) || exit 1
    function=${registered#*-F }
    function=${function%% *}
    "$function" wynprint-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"
  ' _ "$BASH_COMPLETION" "$COMPLETION" "$1" 2>>"$E2E_TMP/stderr" | sort)
}

# offers NAME LINE WORD...: LINE is offered exactly the words WORD... (none:
# nothing).
offers() {
  local name=$1 line=$2
  shift 2
  local want got
  want=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
  got=$(offered "$line" | sed '/^$/d')
  if [ "$got" != "$want" ]; then
    echo "  '$line<Tab>' offered:"
    sed 's/^/    /' <<<"$got"
    echo "  wanted:"
    sed 's/^/    /' <<<"$want"
    return 1
  fi
}

kinds=(invoice receipt connections month year)
# The commands as the tool's --help lists them.
mapfile -t commands < <("$CLI" --help | sed -n '/^Subcommands:/,$s/^  \([a-z-]*\) .*/\1/p')
check "wynprint-cli --help lists twelve commands" test ${#commands[@]} -eq 12
cases=(
  "commands|wynprint-cli |${commands[*]}"
  "commands by their start|wynprint-cli re|render reports"
  "a command after --settings|wynprint-cli --settings examples/billing.ini s|summary settings statement"
  "options of the tool|wynprint-cli -|--settings -h --help -V --version"
  "the settings file|wynprint-cli --settings examples/bill|examples/billing.ini"
  "report names of render, and all|wynprint-cli render examples/Jul13.mbf --report |${kinds[*]} all"
  "report names of print, without all|wynprint-cli print examples/Jul13.mbf --report |${kinds[*]}"
  "a report name by its start|wynprint-cli render examples/Jul13.mbf --report m|month"
  "a report name after --report=|wynprint-cli render examples/Jul13.mbf --report=re|receipt"
  "a report name in a list|wynprint-cli render examples/Jul13.mbf --report invoice,r|invoice,receipt"
  "printers after -d|wynprint-cli print examples/Jul13.mbf -d |office labels office/duplex"
  "printers after --printer|wynprint-cli print examples/Jul13.mbf --report invoice --printer of|office office/duplex"
  "job options after print's -o|wynprint-cli print examples/Jul13.mbf -o s|sides="
  "sides= values|wynprint-cli print examples/Jul13.mbf -o sides=two-sided-l|two-sided-long-edge"
  "nothing after --copies|wynprint-cli print examples/Jul13.mbf -n |"
  "render formats|wynprint-cli render examples/Jul13.mbf --format |pdf png svg trace"
  "statement formats|wynprint-cli statement examples/Jul13.mbf --format p|pdf png"
  "papers|wynprint-cli render examples/Jul13.mbf --paper |a4 letter"
  "nothing after --dpi|wynprint-cli render examples/Jul13.mbf --dpi |"
  "the bill of a month|wynprint-cli summary examples/Jul1|examples/Jul13.mbf"
  "both files of a month|wynprint-cli totals examples/Jan13|examples/Jan13.iuf examples/Jan13.mbf"
  "folders on the way to a bill|wynprint-cli dump examples/s|examples/src"
  "not the settings file as a bill|wynprint-cli dump examples/bil|"
  "not a CSV table as a bill|wynprint-cli summary examples/src/Jan|"
  "bills after options|wynprint-cli check --json examples/Au|examples/Aug13.iuf examples/Aug13.mbf"
  "bills after --report's value|wynprint-cli render --report month examples/Ma|examples/Mar13.iuf examples/Mar13.mbf examples/May13.iuf examples/May13.mbf"
  "bills after --settings's value|wynprint-cli statement --settings examples/billing.ini examples/Oc|examples/Oct13.iuf examples/Oct13.mbf"
  "an output after -o|wynprint-cli render examples/Jul13.mbf --report all -o examples/s|examples/src"
  "the command's options once its bill is there|wynprint-cli export examples/Jul13.mbf -|-o --output --raw --settings -h --help"
  "make-archive's table|wynprint-cli make-archive examples/src/Ja|examples/src/Jan13.csv"
  "make-archive's archive|wynprint-cli make-archive examples/src/Jan13.csv examples/Ja|examples/Jan13.iuf"
  "dump-archive's archive|wynprint-cli dump-archive examples/Fe|examples/Feb13.iuf"
  "nothing for reports|wynprint-cli reports |"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name line words <<<"$row"
  # shellcheck disable=SC2086
  check "completes $name" offers "$name" "$line" $words
done

# Without lpstat (no CUPS client), -d offers nothing and says nothing.
: >"$E2E_TMP/stderr"
check "no printers without lpstat" test -z "$(offered 'wynprint-cli print examples/Jul13.mbf -d ' "$E2E_TMP/no-lpstat")"
check "completion says nothing on standard error" test ! -s "$E2E_TMP/stderr"
cat "$E2E_TMP/stderr"

# The report names are the tool's own, each command's options are those its
# --help lists, and an option's values those its --help lists for it.
check "report names are wynprint-cli reports and all" offers "report names" \
  "wynprint-cli render x.mbf --report " $("$CLI" reports) all
for command in "${commands[@]}"; do
  options=$("$CLI" "$command" --help | { grep -oE '^ +(-[a-zA-Z], ?)?--[a-z-]+' || true; } |
    tr -d ' ,' | sed -E 's/^(-[a-zA-Z])(--)/\1 \2/')
  # shellcheck disable=SC2086
  check "$command offers the options its --help lists" offers "$command options" \
    "wynprint-cli $command x.mbf -" $options --settings
  while read -r option values; do
    # shellcheck disable=SC2086
    check "$command $option offers the values its --help lists" offers "$command $option" \
      "wynprint-cli $command x.mbf $option " ${values//,/ }
  done < <("$CLI" "$command" --help | sed -nE 's/^ +(-[a-zA-Z],)?(--[a-z-]+) TEXT:\{([^}]*)\}.*/\2 \3/p')
done
e2e_finish
