#!/usr/bin/env bash
# Reads what a tool writes with the netCDF utilities (ncgen makes the inputs
# from the CDL fixtures beside this script, ncdump reads the results back),
# as any other netCDF software would see it.
#
# Usage: run.sh <tool> <path of the tool> <directory of this script>
set -euo pipefail
tool=$1
exe=$(realpath "$2")
here=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# shellcheck source=../support/checks.sh
source "$here/../support/checks.sh"

# Makes <name>.nc in the classic format from the fixture <name>.cdl.
make_input() {
  ncgen -k classic -o "$1.nc" "$here/$1.cdl"
}

# Runs the tool, which must end with status 0 and print exactly `expected`.
run_tool() {
  local expected=$1
  shift
  local out status=0
  out=$("$exe" "$@") || status=$?
  [ "$status" -eq 0 ] || bad "$tool $* ended with status $status: $out"
  [ "$out" = "$expected" ] || bad "$tool $* printed '$out', not '$expected'"
}

# Checks the format, the header against expected/<tool>.cdl (or the text
# given) and the values of some variables, each given as "var=v1 v2 ...".
check_file() {
  local file=$1 header=$2
  shift 2
  same "$file is not in the classic format" classic "$(ncdump -k "$file")"
  same "header of $file" "$header" "$(ncdump -h "$file")"
  local check
  for check in "$@"; do
    same "values of ${check%%=*} in $file" "$(tr ' ' '\n' <<<"${check#*=}")" \
      "$(values "${check%%=*}" "$file")"
  done
}

case $tool in
  anomfold)
    # One complete year is added; the thirteenth month is never written and
    # reads as the fill value, as do the cells missing in either input. The
    # time axis is a month count, not the anomaly file's days.
    make_input base
    make_input anom
    run_tool "Applying anomalies for tas" base.nc anom.nc tas tas.nc
    check_file tas.nc "$(cat "$here/expected/anomfold.cdl")" \
      "lat=10.5" "lon=0 180" "time=$(seq -s ' ' 1 13)" \
      "tas=_ 10 2.5 _ 3.5 28 4.5 37 5.5 46 6.5 55 7.5 64 8.5 73 9.5 82 10.5 91 11.5 100 12.5 109 _ _"
    ;;

  meshfit)
    # Record 0 is lat + 90 plus a longitude ramp that wraps back to 0 at 360;
    # record 1 blends -999 and -819 like any other values, and the output
    # declares no fill value, so ncdump prints them as numbers.
    make_input grid
    run_tool "Regridding grid.nc" 1.0 grid.nc tmp tmp.nc
    expected_tmp=$(awk 'BEGIN {
      for (j = 0; j < 180; j++)
        for (i = 0; i < 360; i++)
          print j + 0.25 + (i <= 270 ? i : 1080 - 3 * i)
      for (j = 0; j < 180; j++)
        for (i = 0; i < 360; i++)
          print j - 998.75
    }')
    check_file tmp.nc "$(cat "$here/expected/meshfit.cdl")" \
      "lat=$(awk 'BEGIN { for (j = 0; j < 180; j++) printf "%s ", j - 89.75 }')" \
      "lon=$(seq -s ' ' 0 359)" "time=1 2"
    same "values of tmp in tmp.nc" "$expected_tmp" "$(values tmp tmp.nc)"

    run_tool "Regridding grid.nc" 0.5 grid.nc tmp half.nc
    check_file half.nc \
      "$(sed -e 's/^netcdf tmp/netcdf half/' -e 's/lat = 180/lat = 360/' \
             -e 's/lon = 360/lon = 720/' "$here/expected/meshfit.cdl")" \
      "lat=$(awk 'BEGIN { for (j = 0; j < 360; j++) printf "%s ", 0.5 * (j - 179.5) }')" \
      "lon=$(awk 'BEGIN { for (i = 0; i < 720; i++) printf "%s ", 0.25 + 0.5 * i }')"
    ;;

  climbase)
    # The thirteen dated anomalies give each month its mean: January of two
    # records, the other months of one; February's second cell is missing.
    make_input anom
    run_tool "Making the base climatology of tas" anom.nc tas tas.nc
    check_file tas.nc "$(cat "$here/expected/climbase.cdl")" \
      "lat=10.5" "lon=0 180" "time=$(seq -s ' ' 1 12)" \
      "tas=0.5 -6 0.5 _ 0.5 -2 0.5 -3 0.5 -4 0.5 -5 0.5 -6 0.5 -7 0.5 -8 0.5 -9 0.5 -10 0.5 -11"
    ;;

  capfield)
    # The file is changed in place: its header, the other variable and the
    # missing cells stay as they were.
    make_input field
    mkdir original
    (cd original && make_input field)
    header=$(cd original && ncdump -h field.nc)
    run_tool "" field.nc tas max 30
    check_file field.nc "$header" \
      "tas=12.5 30 _ 30 30 -3 _ 0 2 29.5 30 30 30 _ 30 _ _ _ _ _" \
      "pr=$(seq -s ' ' 31 40) $(seq -s ' ' 1 10)"
    run_tool "" field.nc tas min 0
    check_file field.nc "$header" \
      "tas=12.5 30 _ 30 30 0 _ 0 2 29.5 30 30 30 _ 30 _ _ _ _ _"
    ;;

  *)
    echo "unknown tool $tool"
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "$tool: outputs read back as expected"
