#!/usr/bin/env bash
# Installs what the build needs, builds the suite, makes sample data in demo/
# and runs the tools on it: a 1 degree global base climatology plus five
# years of monthly anomalies, folded into absolute values by anomfold, capped
# at 21.2 by capfield, and regridded to 0.5 degree by meshfit, once blending
# the missing cells (the default) and once keeping them missing
# (--missing=fill); then draws a map of the first record of each file with
# scripts/quicklook.py.
set -euo pipefail
cd "$(dirname "$0")/.."
# The maps need matplotlib and netCDF4 of Debian's own Python.
scripts/deps.sh python3-matplotlib python3-netcdf4
scripts/build.sh build >/dev/null
bin=build/tools
mkdir -p demo
build/sample/makesample base demo/base.nc tas 1.0
build/sample/makesample anom demo/anom.nc tas 1.0 60

echo "\$ anomfold demo/base.nc demo/anom.nc tas demo/tas.nc"
"$bin/anomfold" demo/base.nc demo/anom.nc tas demo/tas.nc
echo "\$ cp demo/tas.nc demo/tas_capped.nc && capfield demo/tas_capped.nc tas max 21.2"
cp demo/tas.nc demo/tas_capped.nc
"$bin/capfield" demo/tas_capped.nc tas max 21.2
echo "\$ meshfit 0.5 demo/tas_capped.nc tas demo/tas_half.nc"
"$bin/meshfit" 0.5 demo/tas_capped.nc tas demo/tas_half.nc
echo "\$ meshfit --missing=fill 0.5 demo/tas_capped.nc tas demo/tas_half_fill.nc"
"$bin/meshfit" --missing=fill 0.5 demo/tas_capped.nc tas demo/tas_half_fill.nc

echo
echo "Header of demo/tas.nc:"
ncdump -h demo/tas.nc
echo "The first ten cells of a row in January of the first year (-999 is missing):"
for f in demo/base.nc demo/anom.nc demo/tas.nc demo/tas_capped.nc demo/tas_half.nc \
         demo/tas_half_fill.nc; do
  build/sample/makesample show "$f" tas 0 30.5
done
ls -l demo/*.nc

echo
echo "Maps of January of the first year (grey is missing; tas_half blends the"
echo "missing cells into rims along every coast, tas_half_fill keeps them):"
for f in base anom tas tas_capped tas_half tas_half_fill; do
  /usr/bin/python3 scripts/quicklook.py "demo/$f.nc" tas 0 -o "demo/$f.png"
done
