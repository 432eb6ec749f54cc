#!/usr/bin/env bash
# Checks the man page of a tool: it renders with man without a warning, its
# SYNOPSIS is the usage line that the tool prints and shows --help and
# --version, its OPTIONS are the options that --help lists from the tool's
# table, and every message that its DIAGNOSTICS list is made of texts that
# the tool's sources hold.
#
# Usage: run.sh <page> <path of the tool> <source file>...
set -euo pipefail
page=$1
exe=$2
shift 2

if ! command -v man >/dev/null; then
  echo "man is not installed (scripts/deps.sh installs it)"
  exit 1
fi
export LC_ALL=C.UTF-8

# shellcheck source=../support/checks.sh
source "$(dirname "$0")/../support/checks.sh"

warnings=$(MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null) ||
  bad "man -l $page failed"
[ -z "$warnings" ] || bad "man -l $page warns: $warnings"

# Wide enough that no line of the page is broken.
rendered=$(MANWIDTH=200 man -l "$page")

status=0
printed=$("$exe") || status=$?
[ "$status" -eq 1 ] || bad "$exe without arguments ended with status $status"
synopsis=$(awk '/^SYNOPSIS$/ { getline; sub(/^ +/, ""); sub(/ +$/, ""); print; exit }' \
  <<<"$rendered")
[ "Usage: $synopsis" = "$printed" ] ||
  bad "SYNOPSIS '$synopsis' is not the usage line '$printed'"
grep -qxF "       $printed" <<<"$rendered" ||
  bad "DIAGNOSTICS do not list '$printed'"

# --help begins with the synopsis, --version names the tool, and the
# SYNOPSIS shows both.
tool=$(basename "$exe")
help=$("$exe" --help) || bad "$exe --help ended with a failure"
[ "$(head -n 1 <<<"$help")" = "$synopsis" ] ||
  bad "--help does not begin with the synopsis '$synopsis'"
version=$("$exe" --version) || bad "$exe --version ended with a failure"
[[ $version == "$tool (monthgrid) "* ]] ||
  bad "--version prints '$version'"
for option in --help --version; do
  grep -qxF "       $tool $option" <<<"$rendered" ||
    bad "SYNOPSIS does not show '$tool $option'"
done

# The options of the page are those of --help, which prints the tool's
# table: each tag of the OPTIONS section (a line after .TP or .TQ that
# begins with the option, --help and --version aside) names an option that
# --help lists, with "=" on both when it takes a value, and none is missing.
names() { sed -e 's/ .*//' -e 's/=.*/=/' | sort -u; }
page_options=$(awk '
  /^\.SH / { in_options = ($0 == ".SH OPTIONS") }
  in_options && tag && /^\.BI? \\-\\-/ { sub(/^\.BI? /, ""); print }
  { tag = in_options && ($0 == ".TP" || $0 == ".TQ") }' "$page" |
  sed 's/\\-/-/g' | names | grep -vxE -- '--help|--version' || true)
help_options=$(grep -E '^  --[a-z]' <<<"$help" | sed 's/^  //' | names || true)
[ "$page_options" = "$help_options" ] ||
  bad "OPTIONS of $page name $(tr '\n' ' ' <<<"$page_options")but --help" \
    "lists $(tr '\n' ' ' <<<"$help_options")"

# The sources with string literals that a line break splits joined, as the
# compiler joins them (a quote escaped at the end of a literal, \"", stays).
sources=$(cat "$@" | sed -z 's/"[[:space:]]*\n[[:space:]]*"//g')
# Each message is a tag line after .TP or .TQ in the DIAGNOSTICS section,
# written as .B "text"; a <placeholder> stands for a part that the tool
# fills in, and the texts around it must stand in the sources. A double
# quote of the message, \(dq, stands there escaped as \".
messages=$(awk '
  /^\.SH / { in_diag = ($0 == ".SH DIAGNOSTICS") }
  in_diag && tag { sub(/^\.B "/, ""); sub(/"$/, ""); print }
  { tag = in_diag && ($0 == ".TP" || $0 == ".TQ") }' "$page" |
  sed -e 's/\\(aq/'"'"'/g' -e 's/\\-/-/g' -e 's/\\(dq/\\"/g')
[ -n "$messages" ] || bad "no messages found in DIAGNOSTICS of $page"
while IFS= read -r message; do
  while IFS= read -r piece; do
    [ -z "$piece" ] || grep -qF -- "$piece" <<<"$sources" ||
      bad "'$piece' of the message '$message' is in no source of the tool"
  done < <(sed 's/<[^>]*>/\n/g' <<<"$message")
done <<<"$messages"

[ "$failures" -eq 0 ] || exit 1
echo "$page: renders cleanly, synopsis, options and messages match the tool"
