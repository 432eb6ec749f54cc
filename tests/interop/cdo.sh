#!/usr/bin/env bash
# meshfit --missing=propagate against Debian's cdo remapbil on a masked field
# (masked_field.awk: a smooth field with a land-like mask of -999.0 cells),
# at both resolutions. cdo reads a copy that declares missing_value -999.0,
# onto a grid description of exactly meshfit's target. On every target row
# within the source rows (-88.75 .. 88.75) the two must mark the same cells
# missing and agree on the others to 1e-5 relative. Beyond the outermost
# source rows meshfit extrapolates linearly, as its default does, and cdo
# does not, so those rows are left out.
#
# Usage: cdo.sh <path of meshfit> <directory of this script>
set -euo pipefail
exe=$(realpath "$1")
here=$(realpath "$2")
if ! command -v cdo >/dev/null; then
  echo "cdo is not installed (scripts/test.sh installs it)"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

awk -f "$here/masked_field.awk" >field.cdl
awk -v declare=1 -f "$here/masked_field.awk" >declared.cdl
ncgen -k classic -o field.nc field.cdl
ncgen -k classic -o declared.nc declared.cdl

# The values of tmp, one per line ("_" for a cell holding the fill value,
# which both outputs declare as -999.0).
# shellcheck source=../support/checks.sh
source "$here/../support/checks.sh"
# res, columns, rows, first latitude, xfirst of the grid description
for grid in "0.5 720 360 -89.75 0.25" "1.0 360 180 -89.75 0"; do
  read -r res nx ny yfirst xfirst <<<"$grid"
  cat >grid.txt <<EOF
gridtype = lonlat
xsize    = $nx
ysize    = $ny
xfirst   = $xfirst
xinc     = $res
yfirst   = $yfirst
yinc     = $res
EOF
  out=$("$exe" --missing=propagate "$res" field.nc tmp meshfit.nc)
  [ "$out" = "Regridding field.nc" ] || { echo "meshfit printed '$out'"; exit 1; }
  cdo -s -f nc "remapbil,grid.txt" declared.nc cdo.nc
  values tmp meshfit.nc >meshfit.txt
  values tmp cdo.nc >cdo.txt
  line=$(paste meshfit.txt cdo.txt | awk -v nx="$nx" -v ny="$ny" \
      -v yfirst="$yfirst" -v dy="$res" '
    {
      j = int((NR - 1) / nx) % ny
      lat = yfirst + dy * j
      if (lat < -88.75 || lat > 88.75) next
      a = $1 == "_"; b = $2 == "_"
      if (a != b) { differ++; next }
      if (a) { missing++; next }
      d = $1 - $2; if (d < 0) d = -d
      m = $1 < 0 ? -$1 : $1; if (($2 < 0 ? -$2 : $2) > m) m = $2 < 0 ? -$2 : $2
      r = m > 0 ? d / m : d
      if (r > worst) worst = r
      if (r > 1e-5) far++
      values++
    }
    END {
      printf "%d cells missing in both, %d missing in one only, %d values, " \
             "%d beyond 1e-5, largest relative difference %.2g\n",
             missing, differ, values, far, worst
      exit (differ == 0 && far == 0 && missing > 0 && values > 0) ? 0 : 1
    }') && status=0 || status=$?
  echo "meshfit --missing=propagate $res ~ cdo remapbil: $line"
  [ "$status" -eq 0 ] || failures=$((failures + 1))
done
[ "$failures" -eq 0 ]
