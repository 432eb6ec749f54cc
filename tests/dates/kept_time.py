#!/usr/bin/python3
"""What --keep-time and --keep-attributes keep of an input, for anomfold and
meshfit, read back as users read it: with netCDF4, with xarray (decoded
dates and units) and with cdo showdate.

- --keep-time: "time" is the input's, with its values, type, attributes and
  bounds variable; a netCDF-4 input's 64-bit time and string units become
  double and text.
- --keep-attributes: the data variable's descriptive attributes without
  those that no longer hold, the input's global attributes, and a history
  line "<date and time>: <command line>" put before the input's history.
  The date differs from run to run, so it is matched by its form.
- Each option keeps only its own part, and neither changes the data.

Ends with status 1 on the first failure, 77 when Debian's python3-netcdf4,
python3-xarray or cdo is missing.

Usage: kept_time.py <path of anomfold> <path of meshfit>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import netCDF4
    import numpy as np
    import xarray
except ImportError:
    print("netCDF4, numpy and xarray of Debian's Python are not installed")
    sys.exit(77)
if shutil.which("cdo") is None:
    print("cdo is not installed (scripts/test.sh installs it)")
    sys.exit(77)

ANOMFOLD = os.path.realpath(sys.argv[1])
MESHFIT = os.path.realpath(sys.argv[2])
NTIME = 14
OLD_HISTORY = "Mon Jan  1 00:00:00 2024: ncks -O a.nc b.nc"
DESCRIPTIVE = {"units": "K", "long_name": "near-surface air temperature",
               "standard_name": "air_temperature",
               "cell_methods": "time: mean"}
# Attributes that no longer hold for an output.
STALE = {"valid_range": np.array([150.0, 350.0], "f4"), "valid_min": 150.0,
         "coordinates": "height", "actual_range": np.array([1.0, 2.0], "f4"),
         "missing_value": np.float32(1e20)}
failures = 0


def bad(what):
    global failures
    failures += 1
    print("FAILED:", what)


def write(path, netcdf4=False):
    """A series of "tas" in the noleap calendar with time bounds, the
    attributes of a CF file and a history; in the netCDF-4 format with a
    64-bit time in hours and string units."""
    fmt = "NETCDF4" if netcdf4 else "NETCDF3_CLASSIC"
    with netCDF4.Dataset(path, "w", format=fmt) as f:
        f.createDimension("lat", 2)
        f.createDimension("lon", 3)
        f.createDimension("time", None)
        f.createDimension("nv", 2)
        f.createVariable("lat", "f4", ("lat",))[:] = [-45.0, 45.0]
        f.createVariable("lon", "f4", ("lon",))[:] = [0.0, 120.0, 240.0]
        lengths = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31] * 2
        end = np.cumsum(lengths[:NTIME])
        start = end - lengths[:NTIME]
        if netcdf4:
            time = f.createVariable("time", "i8", ("time",))
            time.setncattr_string("units", "hours since 1850-01-01")
            time[:] = 24 * start
        else:
            time = f.createVariable("time", "f8", ("time",))
            time.units = "days since 1850-01-01 00:00:00"
            time[:] = (start + end) / 2
        time.calendar = "noleap"
        time.standard_name = "time"
        time.bounds = "time_bnds"
        bounds = f.createVariable("time_bnds", "f8", ("time", "nv"))
        bounds[:] = np.stack([start, end], axis=1)
        tas = f.createVariable("tas", "f4", ("time", "lat", "lon"),
                               fill_value=np.float32(1e20))
        for name, value in {**DESCRIPTIVE, **STALE}.items():
            tas.setncattr(name, value)
        tas[:] = 270.0 + np.arange(NTIME * 6, dtype="f4").reshape(NTIME, 2, 3)
        f.Conventions = "CF-1.7"
        f.title = "a test series"
        f.history = OLD_HISTORY


def run(exe, args):
    r = subprocess.run([exe] + args, capture_output=True, text=True)
    if r.returncode != 0:
        bad(f"{os.path.basename(exe)} {' '.join(args)}: status "
            f"{r.returncode}, {r.stdout!r}")
    return r.returncode == 0


def show_dates(path):
    return subprocess.run(["cdo", "-s", "showdate", path], capture_output=True,
                          text=True, check=True).stdout


def check_time(what, out, inp):
    with netCDF4.Dataset(out) as o, netCDF4.Dataset(inp) as i:
        ot, it = o["time"], i["time"]
        want_type = "f8" if it.dtype == np.int64 else it.dtype
        if ot.dtype != want_type or not np.array_equal(ot[:], it[:]):
            bad(f"{what}: time {ot.dtype} {ot[:]}, not the input's")
        if {a: ot.getncattr(a) for a in ot.ncattrs()} != \
                {a: it.getncattr(a) for a in it.ncattrs()}:
            bad(f"{what}: time attributes {ot.ncattrs()}")
        ob = o.variables.get("time_bnds")
        if ob is None or ob.dimensions != ("time", "nv") or \
                not np.array_equal(ob[:], i["time_bnds"][:]):
            bad(f"{what}: time bounds not kept")
    if show_dates(out) != show_dates(inp):
        bad(f"{what}: cdo showdate gives {show_dates(out)!r}")
    with xarray.open_dataset(out) as o, xarray.open_dataset(inp) as i:
        if not (o.time.values == i.time.values).all():
            bad(f"{what}: xarray decodes {o.time.values[:3]}...")


def check_attributes(what, out, command):
    with netCDF4.Dataset(out) as o:
        tas = o["tas"]
        kept = {a: tas.getncattr(a) for a in tas.ncattrs()}
        for name, value in DESCRIPTIVE.items():
            if kept.get(name) != value:
                bad(f"{what}: tas:{name} is {kept.get(name)!r}")
        for name in STALE:
            if name in kept and not (name == "missing_value" and
                                     kept[name] == np.float32(-999.0)):
                bad(f"{what}: tas:{name} kept")
        if o.Conventions != "CF-1.7" or o.title != "a test series":
            bad(f"{what}: global attributes {o.ncattrs()}")
        line = r"[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}: "
        if not re.fullmatch(line + re.escape(command + "\n" + OLD_HISTORY),
                            o.history):
            bad(f"{what}: history {o.history!r}")
    with xarray.open_dataset(out) as o:
        if o.tas.attrs.get("units") != "K":
            bad(f"{what}: xarray reads tas units {o.tas.attrs}")


def check_layout_time(what, out):
    with netCDF4.Dataset(out) as o:
        t = o["time"]
        if t.dtype != np.int32 or t.ncattrs() != ["long_name"] or \
                not np.array_equal(t[:], np.arange(1, NTIME + 1)) or \
                "time_bnds" in o.variables:
            bad(f"{what}: time is not the layout's 1..N")


def same_data(what, a, b):
    with netCDF4.Dataset(a) as x, netCDF4.Dataset(b) as y:
        for name in ("lat", "lon", "tas"):
            x[name].set_auto_mask(False)
            y[name].set_auto_mask(False)
            if not np.array_equal(x[name][:].view("u4"),
                                  y[name][:].view("u4")):
                bad(f"{what}: {name} differs from the run without options")


def main():
    work = tempfile.mkdtemp()
    os.chdir(work)
    try:
        write("base.nc")
        for inp in ("in.nc", "in4.nc"):
            write(inp, netcdf4=inp == "in4.nc")
            tools = (("anomfold", ANOMFOLD, ["base.nc", inp, "tas"]),
                     ("meshfit", MESHFIT, ["1.0", inp, "tas"]))
            for tool, exe, args in tools:
                plain = f"{tool}_plain.nc"
                if not run(exe, args + [plain]):
                    continue
                both = ["--keep-time", "--keep-attributes"] + args + \
                    [f"{tool}_both.nc"]
                if run(exe, both):
                    what = f"{tool} on {inp} with both options"
                    check_time(what, f"{tool}_both.nc", inp)
                    check_attributes(what, f"{tool}_both.nc",
                                     " ".join([tool] + both))
                    same_data(what, f"{tool}_both.nc", plain)
                if run(exe, ["--keep-time"] + args + [f"{tool}_time.nc"]):
                    with netCDF4.Dataset(f"{tool}_time.nc") as o:
                        if o.ncattrs():
                            bad(f"{tool} --keep-time: global attributes")
                        if set(o["tas"].ncattrs()) - {"missing_value",
                                                       "_FillValue"}:
                            bad(f"{tool} --keep-time: attributes of tas")
                if run(exe, ["--keep-attributes"] + args + [f"{tool}_a.nc"]):
                    check_layout_time(f"{tool} --keep-attributes",
                                      f"{tool}_a.nc")
    finally:
        os.chdir("/")
        shutil.rmtree(work)
    print("kept time and attributes:", "failed" if failures else "as expected")
    sys.exit(1 if failures else 0)


main()
