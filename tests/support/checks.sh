# Helpers of the test scripts, sourced by them: a count of failed checks,
# the comparison of two texts, and the values of a variable as ncdump
# prints them. The caller runs in a temporary directory of its own (same
# writes diff.txt there) and ends with a failure when $failures is not 0.

failures=0
# bad MESSAGE...: reports a failed check and counts it.
bad() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# same WHAT EXPECTED ACTUAL: compares two texts, showing the difference.
same() {
  local what=$1 expected=$2 actual=$3
  if ! diff -u <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >diff.txt; then
    bad "$what"
    head -n 40 diff.txt
  fi
}

# values VAR FILE: the values of VAR in FILE as ncdump prints them, one per
# line ("_" for a cell holding the variable's fill value).
values() {
  ncdump -v "$1" "$2" | awk -v var="$1" '
    /^data:/ { data = 1; next }
    data && !inside && $1 == var && $2 == "=" { inside = 1; sub(/^[^=]*=/, "") }
    inside {
      last = sub(/;.*/, "")
      n = split($0, parts, ",")
      for (k = 1; k <= n; k++) {
        v = parts[k]
        gsub(/[ \t]/, "", v)
        if (v != "") print v
      }
      if (last) exit
    }'
}
