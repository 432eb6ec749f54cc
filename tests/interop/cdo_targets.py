"""meshfit onto the target forms against Debian's cdo remapbil onto the same
grids: r360x180, r1440x720, the Gaussian grid of 96 latitudes (meshfit reads
a gaussian description of ysize = 96, cdo its grid name n48), a regional box
across the source's seam written from north to south, another file's grid
from north to south and from -180, and the descriptions that cdo griddes
writes of n48 and of a box cut out of r360x180. Each on the source layouts that
meshfit takes. meshfit and cdo must give the same coordinates and, on every
target row within the source rows (beyond them meshfit extrapolates and cdo
does not), values that differ by no more than the rounding of single
precision: 2 units in the last place of the larger of the two.

Usage: cdo_targets.py <path of meshfit>
"""

import os
import shutil
import subprocess
import sys
import tempfile

import netCDF4
import numpy as np

MESHFIT = os.path.realpath(sys.argv[1])
ULPS = 2


def ramp(n, first, step):
    return first + step * np.arange(n)


def write(path, lat, lon, kind="f4", records=2):
    with netCDF4.Dataset(path, "w", format="NETCDF3_CLASSIC") as f:
        f.createDimension("lat", len(lat))
        f.createDimension("lon", len(lon))
        f.createDimension("time", None)
        v = f.createVariable("lat", kind, ("lat",))
        v[:] = lat
        v.units = "degrees_north"
        v = f.createVariable("lon", kind, ("lon",))
        v[:] = lon
        v.units = "degrees_east"
        t = f.createVariable("time", "f8", ("time",))
        t.units = "days since 2000-01-01"
        t.calendar = "standard"
        t[:] = 30.0 * np.arange(records)
        data = f.createVariable("tas", "f4", ("time", "lat", "lon"))
        y, x = np.meshgrid(np.radians(np.asarray(lat, float)),
                           np.radians(np.asarray(lon, float)), indexing="ij")
        for k in range(records):
            data[k] = (280 + 20 * np.cos(y) * np.sin(x + k) +
                       5 * np.sin(3 * y) * np.cos(2 * x)).astype(np.float32)


def read(path):
    with netCDF4.Dataset(path) as f:
        f.set_auto_maskandscale(False)
        return (np.asarray(f["lat"][:], np.float32),
                np.asarray(f["lon"][:], np.float32),
                np.asarray(f["tas"][:], np.float32))


SN = ramp(72, -88.75, 2.5)
NS = ramp(73, 90, -2.5)
SOURCES = {
    "0 .. 357.5": (SN, ramp(144, 0, 2.5), "f4"),
    "-180 .. 177.5": (SN, ramp(144, -180, 2.5), "f4"),
    "-180 .. 180, the seam twice": (SN, ramp(145, -180, 2.5), "f4"),
    "1.25 .. 358.75": (SN, ramp(144, 1.25, 2.5), "f4"),
    "90 .. -90": (NS, ramp(144, 0, 2.5), "f4"),
    "90 .. -90, -180 .. 177.5": (NS, ramp(144, -180, 2.5), "f4"),
    "double, 90 .. -90, -180 .. 170": (ramp(19, 90, -10),
                                       ramp(36, -180, 10), "f8"),
    "1.25 .. 361.25, the seam twice": (SN, ramp(145, 1.25, 2.5), "f4"),
    "30 .. 390, the seam twice": (SN, ramp(145, 30, 2.5), "f4"),
    "double, uneven, -180 .. 177.1875": (
        88.6 * np.cos(np.pi * (np.arange(64) + 0.5) / 64),
        ramp(128, -180, 2.8125), "f8"),
}

BOX = """gridtype = lonlat
xsize = 60
ysize = 40
xfirst = -29.5
xinc = 1
yfirst = 69.75
yinc = -1.5
"""
GAUSSIAN = """gridtype = gaussian
xsize = 192
ysize = 96
"""


def main():
    if shutil.which("cdo") is None:
        print("cdo is not installed (scripts/test.sh installs it)")
        return 1
    work = tempfile.mkdtemp()
    try:
        os.chdir(work)
        with open("box.txt", "w") as f:
            f.write(BOX)
        with open("gaussian.txt", "w") as f:
            f.write(GAUSSIAN)
        # Another file's grid: 1.5 degrees from north to south, from -180.
        write("other.nc", ramp(120, 89.25, -1.5), ramp(240, -180, 1.5))
        # Descriptions as cdo griddes writes them: its Gaussian n48 (with
        # its yvals over many lines) and a European box cut out of
        # r360x180.
        for name, grid in (("n48.txt", "-const,1,n48"),
                           ("europe.txt",
                            "-sellonlatbox,-20,40,30,70 -const,1,r360x180")):
            with open(name, "w") as f:
                subprocess.run(["cdo", "-s", "griddes", *grid.split()],
                               check=True, stdout=f)
        targets = [("r360x180", "r360x180"), ("r1440x720", "r1440x720"),
                   ("gaussian.txt", "n48"), ("box.txt", "box.txt"),
                   ("other.nc", "other.nc"), ("n48.txt", "n48"),
                   ("europe.txt", "europe.txt")]
        failures = 0
        print(f"{'target':>14} {'source':>32} {'cells':>9} {'max ulps':>8}")
        for name, (lat, lon, kind) in SOURCES.items():
            write("in.nc", lat, lon, kind)
            inside = (min(lat), max(lat))
            for ours, theirs in targets:
                subprocess.run([MESHFIT, ours, "in.nc", "tas", "m.nc"],
                               check=True, stdout=subprocess.DEVNULL)
                subprocess.run(["cdo", "-s", "-P", "1", f"remapbil,{theirs}",
                                "in.nc", "c.nc"], check=True)
                mlat, mlon, m = read("m.nc")
                clat, clon, c = read("c.nc")
                what = f"{ours:>14} {name:>32}"
                if not (np.array_equal(mlat, clat) and
                        np.array_equal(mlon, clon)):
                    print(f"{what}: coordinates differ")
                    failures += 1
                    continue
                rows = (mlat >= inside[0]) & (mlat <= inside[1])
                a, b = m[:, rows], c[:, rows]
                ulp = np.spacing(np.maximum(np.abs(a), np.abs(b)))
                worst = float(np.max(np.abs(a - b) / ulp))
                print(f"{what} {a.size:>9} {worst:>8.1f}")
                if worst > ULPS:
                    failures += 1
        print(f"{failures} failures")
        return 0 if failures == 0 else 1
    finally:
        shutil.rmtree(work)


sys.exit(main())
