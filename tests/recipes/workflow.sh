#!/usr/bin/env bash
# Runs the climatology workflow of the README ("One example per tool": its
# climbase and anomfold commands, taken from the README as it prints them)
# on a dated series of 1979 to 2012, and checks each file against the cdo
# commands that the README names beside them, value by value as ncdump
# prints them (the Python tests compare the same operators bit for bit).
#
# Usage: workflow.sh <climbase> <anomfold> <source directory>
set -euo pipefail
climbase=$(realpath "$1")
anomfold=$(realpath "$2")
src=$(realpath "$3")
command -v cdo >/dev/null || { echo "cdo is not installed (scripts/test.sh installs it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# shellcheck source=../support/checks.sh
source "$src/tests/support/checks.sh"

# The README's commands of the climatology workflow, in its order.
awk '/^## One example per tool/ { on = 1 } on && /^```sh/ { block = 1; next }
     block && /^```/ { exit } block && /^(climbase|anomfold) / { print }' \
  "$src/README.md" >workflow.txt
[ "$(grep -c . workflow.txt)" -ge 3 ] ||
  bad "the README holds no climatology workflow: $(cat workflow.txt)"

# 34 years of a monthly series on 2 x 3 cells, dated mid-month, with a
# missing cell now and then.
awk 'BEGIN {
  print "netcdf tas { dimensions: lat = 2 ; lon = 3 ; time = UNLIMITED ;"
  print "variables: float lat(lat) ; lat:units = \"degrees_north\" ;"
  print "float lon(lon) ; lon:units = \"degrees_east\" ;"
  print "double time(time) ; time:units = \"days since 1979-01-01\" ;"
  print "time:calendar = \"360_day\" ;"
  print "float tas(time, lat, lon) ; tas:_FillValue = -999.f ;"
  print "data: lat = -30, 30 ; lon = 0, 120, 240 ;"
  printf "time = "
  for (t = 0; t < 408; t++) printf "%s%d", (t ? ", " : ""), 30 * t + 15
  print " ;"
  printf "tas = "
  for (t = 0; t < 408; t++)
    for (c = 0; c < 6; c++) {
      v = (t * 7 + c * 13) % 23 == 0 ? -999 : 280 + 10 * sin(t / 1.9) + c / 3 + t / 97
      printf "%s%.6g", (t || c ? ", " : ""), v
    }
  print " ; }"
}' >tas.cdl
ncgen -k classic -o tas.nc tas.cdl

mkdir bin
ln -s "$climbase" bin/climbase
ln -s "$anomfold" bin/anomfold
while IFS= read -r line; do
  PATH="$work/bin:$PATH" bash -c "$line" >/dev/null ||
    bad "the README's '$line' failed"
done <workflow.txt

# The same with cdo, as the README's table gives it.
cdo -s -O ymonmean -selyear,1981/2010 tas.nc cdo_base.nc
cdo -s -O ymonsub tas.nc cdo_base.nc cdo_anom.nc
cdo -s -O ymonadd cdo_anom.nc cdo_base.nc cdo_again.nc
for pair in "base.nc cdo_base.nc" "anom.nc cdo_anom.nc" \
            "tas_again.nc cdo_again.nc"; do
  read -r ours theirs <<<"$pair"
  same "values of tas in $ours" "$(values tas "$theirs")" "$(values tas "$ours")"
done

[ "$failures" -eq 0 ] || exit 1
echo "the README's climatology workflow gives cdo's values"
