"""The netCDF-4 outputs of the tools as other software reads them.

meshfit onto the 0.5 degree grid, climbase and anomfold (on climbase's
base, which it reads in the netCDF-4 format) write a series of a 10 degree
grid with dates and missing cells once as classic files and once with
--format=netcdf4 or --deflate. Each netCDF-4 output must:

- show its chunks of whole grids, the shuffle filter and the deflate level
  in ``ncdump -hs``;
- be read by ``cdo sinfo`` as a compressed netCDF-4 file, and be equal to
  the classic output for ``cdo diffn``;
- be identical to the classic output for xarray (values bit for bit,
  coordinates, attributes), with the encoding that it was written with;
- have the layout that xarray writes with the encoding that docs/files.md
  gives (zlib, complevel, shuffle, chunksizes), taken from the guide for
  its 0.5 degree example and with the job's own chunks and level for the
  others.

Usage: netcdf4.py <meshfit> <climbase> <anomfold> <docs/files.md>
"""
import ast
import os
import re
import subprocess
import sys
import tempfile

import netCDF4
import numpy as np
import xarray as xr

meshfit, climbase, anomfold, guide = sys.argv[1:5]
failures = []

# The guide's encoding of the data variable, as its example writes it.
with open(guide) as f:
    GUIDE_ENCODING = ast.literal_eval(
        re.search(r'encoding=(\{"tas": \{.*?\}\})\)', f.read(), re.S).group(1)
    )["tas"]


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def write_series(path, records=30):
    """A 10 degree global series, monthly dates, a third of a band missing."""
    with netCDF4.Dataset(path, "w", format="NETCDF3_CLASSIC") as nc:
        nc.createDimension("lat", 18)
        nc.createDimension("lon", 36)
        nc.createDimension("time", None)
        lat = nc.createVariable("lat", "f4", ("lat",))
        lat.units = "degrees_north"
        lat[:] = np.arange(-85, 90, 10)
        lon = nc.createVariable("lon", "f4", ("lon",))
        lon.units = "degrees_east"
        lon[:] = np.arange(0, 360, 10)
        time = nc.createVariable("time", "f8", ("time",))
        time.units = "days since 2000-01-01"
        time.calendar = "360_day"
        time[:] = 30.0 * np.arange(records) + 15
        tas = nc.createVariable("tas", "f4", ("time", "lat", "lon"))
        tas.units = "K"
        values = np.random.default_rng(36).normal(280, 10, (records, 18, 36))
        values[:, 3, :12] = -999.0
        tas[:] = values.astype("f4")


# The storage that ncdump -hs shows for the data variable.
STORAGE = re.compile(r"\t\ttas:(_ChunkSizes|_Shuffle|_DeflateLevel) = (.*) ;")


def storage_of(path):
    return dict(STORAGE.findall(run("ncdump", "-hs", path)))


def same_for_xarray(classic, packed, what):
    with xr.open_dataset(classic) as a, xr.open_dataset(packed) as b:
        check(a.identical(b), what + ": xarray reads the same dataset")
        check(
            np.array_equal(a.tas.values.view("u4"), b.tas.values.view("u4")),
            what + ": the same values bit for bit",
        )
        return dict(b.tas.encoding)


with tempfile.TemporaryDirectory() as work:
    os.chdir(work)
    write_series("in.nc")
    jobs = [
        # name, tool and arguments before the output, options of netCDF-4,
        # the chunks and deflate level that ncdump must show
        ("meshfit", [meshfit, "0.5", "in.nc", "tas"], ["--deflate=1"], (4, 360, 720), 1),
        ("climbase", [climbase, "in.nc", "tas"], ["--format=netcdf4"], (12, 18, 36), 1),
        ("anomfold", [anomfold, "--by-date", "base.nc", "in.nc", "tas"],
         ["--deflate=5"], (30, 18, 36), 5),
    ]
    for name, command, options, chunks, level in jobs:
        classic, packed = name + ".nc", name + "4.nc"
        if name == "climbase":
            classic, packed = "base.nc", "base4.nc"
        packed_command = [command[0]] + options + command[1:]
        if name == "anomfold":
            # anomfold reads climbase's netCDF-4 base for its netCDF-4 run.
            packed_command[packed_command.index("base.nc")] = "base4.nc"
        run(*command, classic)
        run(*packed_command, packed)

        storage = storage_of(packed)
        check(
            storage.get("_ChunkSizes") == ", ".join(map(str, chunks)),
            f"{name}: ncdump -hs chunks {storage.get('_ChunkSizes')}, not {chunks}",
        )
        check(storage.get("_Shuffle") == '"true"', f"{name}: ncdump -hs shuffle")
        check(storage.get("_DeflateLevel") == str(level), f"{name}: deflate level")

        sinfo = run("cdo", "-s", "sinfo", packed)
        check("NetCDF4 zip" in sinfo, f"{name}: cdo sinfo says {sinfo.splitlines()[0]}")
        diff = subprocess.run(["cdo", "-s", "diffn", classic, packed],
                              capture_output=True, text=True)
        check(diff.returncode == 0 and "differ" not in diff.stdout,
              f"{name}: cdo diffn found differences: {diff.stdout}")

        encoding = same_for_xarray(classic, packed, name)
        check(encoding.get("zlib") is True and encoding.get("shuffle") is True
              and encoding.get("complevel") == level
              and tuple(encoding.get("chunksizes")) == chunks,
              f"{name}: the encoding xarray reads {encoding}")

        # xarray writes the same layout from the guide's encoding.
        encoding = dict(GUIDE_ENCODING)
        if name != "meshfit":
            encoding.update(complevel=level, chunksizes=chunks)
        with xr.open_dataset(classic) as ds:
            ds.to_netcdf(name + "_xr.nc", format="NETCDF4",
                         unlimited_dims=["time"], encoding={"tas": encoding})
        check(storage_of(name + "_xr.nc") == storage,
              f"{name}: xarray writes {storage_of(name + '_xr.nc')}, the tool {storage}")

if failures:
    sys.exit(1)
print("netCDF-4 outputs: ncdump -hs, cdo sinfo and diffn, xarray agree")
