#!/usr/bin/env bash
# meshfit of this build against a reference build of meshfit, byte for byte:
# every source layout that meshfit takes (latitudes either way, longitudes
# from 0, from -180, from 1.25, from 30 beyond 360, the seam meridian stored
# twice, int and double coordinates, uneven latitudes), each with cells
# holding -999.0, at both resolutions, and the refused grids. For every run
# the output file (cmp), standard output and the exit status must be the
# reference's; so must the output of --missing=blend. Standard error is the
# reference's except for the note on blended -999.0 cells, which this build
# adds exactly when the source holds such cells.
#
#   bench/meshfit_same.sh <reference meshfit> [meshfit of this build]
#
# Writes its small inputs with netCDF4 of Debian's own Python (python3-netcdf4)
# into a temporary directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
reference=$(realpath "$1")
tool=$(realpath "${2:-$root/build/tools/meshfit}")
work=$(mktemp -d "${TMPDIR:-/tmp}/meshfit_same.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

/usr/bin/python3 - <<'EOF'
import numpy as np, netCDF4

def write(name, lat, lon, lat_type="f4", lon_type="f4", holes=True):
    lat = np.asarray(lat, dtype=np.float64)
    lon = np.asarray(lon, dtype=np.float64)
    with netCDF4.Dataset(name + ".nc", "w", format="NETCDF3_CLASSIC") as f:
        f.createDimension("lat", len(lat))
        f.createDimension("lon", len(lon))
        f.createDimension("time", None)
        f.createVariable("lat", lat_type, ("lat",))[:] = lat
        f.createVariable("lon", lon_type, ("lon",))[:] = lon
        f.createVariable("time", "i4", ("time",))[:] = [1, 2, 3]
        v = f.createVariable("tmp", "f4", ("time", "lat", "lon"))
        y, x = np.meshgrid(np.radians(lat), np.radians(lon), indexing="ij")
        for t in range(3):
            field = 15 + 10 * np.cos(y) * np.sin(x + t) + 0.01 * (t + 1) * np.arange(x.size).reshape(x.shape) % 7
            if holes:
                land = np.sin(2 * x + 1) * np.cos(3 * y) + 0.4 * np.sin(5 * x - 2 * y) > 0.25
                field[land] = -999.0
                if t == 2:
                    field[:, 0] = -999.0
                    field[0, :] = -999.0
            v[t] = field.astype(np.float32)

def ramp(n, a, step):
    return a + step * np.arange(n)

sn = ramp(72, -88.75, 2.5)
ns = ramp(73, 90, -2.5)
write("from_0", sn, ramp(144, 0, 2.5))
write("from_0_dry", sn, ramp(144, 0, 2.5), holes=False)
write("from_m180", sn, ramp(144, -180, 2.5))
write("seam_m180", sn, ramp(145, -180, 2.5))
write("quarter_m180", ramp(12, -82.5, 15), ramp(720, -179.75, 0.5))
write("from_1p25", sn, ramp(144, 1.25, 2.5))
write("seam_1p25", sn, ramp(145, 1.25, 2.5))
write("seam_30", sn, ramp(145, 30, 2.5))
write("north_south", ns, ramp(144, 0, 2.5))
write("north_south_m180", ns, ramp(144, -180, 2.5))
write("int_reversed", ramp(19, 90, -10), ramp(36, -180, 10), "i4", "i4")
write("uneven_double", 88.6 * np.cos(np.pi * (np.arange(64) + 0.5) / 64),
      ramp(128, -180, 2.8125), "f8", "f8")
write("one_lat", [10.0], ramp(144, 0, 2.5))
write("lon_down", sn, ramp(144, 357.5, -2.5))
write("lon_wide", sn, ramp(146, 0, 2.5))
write("lat_nan", list(sn[:-1]) + [float("nan")], ramp(144, 0, 2.5))
EOF

failures=0
runs=0
for input in *.nc; do
  name=${input%.nc}
  for res in 0.5 1.0; do
    for options in "" "--missing=blend"; do
      runs=$((runs + 1))
      ref_status=0
      "$reference" $res "$input" tmp ref.nc >ref.out 2>ref.err || ref_status=$?
      status=0
      "$tool" $options $res "$input" tmp new.nc >new.out 2>new.err || status=$?
      what="$name $res ${options:-(no option)}"
      fault() {
        echo "DIFFERENT: $what: $*"
        failures=$((failures + 1))
      }
      [ "$status" -eq "$ref_status" ] || fault "status $status, reference $ref_status"
      cmp -s ref.out new.out || fault "standard output differs"
      if [ -f ref.nc ] || [ -f new.nc ]; then
        cmp -s ref.nc new.nc || fault "output files differ"
      fi
      cmp -s ref.err new.err || grep -q '^meshfit: [0-9]* of [0-9]* source cells hold -999.0' new.err ||
        fault "standard error differs"
      [ "$name" != from_0_dry ] || [ ! -s new.err ] || fault "a note without -999.0 cells"
      rm -f ref.nc new.nc
    done
  done
done
echo "$runs runs, $failures differences"
[ "$failures" -eq 0 ]
