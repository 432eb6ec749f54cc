"""The Python package's benchmark, run by bench/python.sh.

1. monthgrid.regrid_circular_x of a (1200, 72, 144) float32 stack of 2.5
   degree grids onto the 0.5 degree grid, in target cells per second,
   against the C++ program stackregrid doing the same work (one library call
   per grid, a newly allocated target for each); the Python rate must reach
   0.85 of the C++ rate with every target kept (as the Python result keeps
   them all). The rate against targets freed after each call is shown too.
2. monthgrid.xarray.to_grid of the same stack as a DataArray, in memory,
   against the same C++ rate (again at least 0.85 of it), also on the same
   data stored north to south from -180; a Regridder planned once and
   applied again, against to_grid on one record (the planning it saves);
   and xarray's own interp (linear, the source padded with its first column
   at 360 for the wrap, extrapolating beyond the outermost rows) on a
   tenth of the stack.
3. File to file: meshfit 0.5 on the stack as a monthly grid file, against
   xarray.open_dataset + to_grid + to_netcdf (eagerly, and lazily in chunks
   of 120 records), both writing the classic format; the outputs must hold
   the same bits.
4. The same stack through monthgrid.xarray on a local dask.distributed
   cluster of 1, 2 and 4 worker processes (one thread each), chunked along
   time, the results kept on the workers: the time and the speedup over
   one worker.

Usage: python_bench.py <stackregrid> <meshfit> <rounds>
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import monthgrid as mg

GRIDS = 1200
SRC_X = np.float32(2.5) * np.arange(144, dtype=np.float32)
SRC_Y = np.float32(-88.75) + np.float32(2.5) * np.arange(72, dtype=np.float32)
DST_X = np.float32(0.25) + np.float32(0.5) * np.arange(720, dtype=np.float32)
DST_Y = np.float32(-89.75) + np.float32(0.5) * np.arange(360, dtype=np.float32)
CELLS = GRIDS * DST_X.size * DST_Y.size
TARGET = 0.85


def stack():
    rng = np.random.default_rng(2026)
    return (280 + 20 * rng.standard_normal((GRIDS, 72, 144))).astype(np.float32)


def checksum(result):
    return int(result.view(np.uint32).sum(dtype=np.uint64))


def python_rounds(data, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        result = mg.regrid_circular_x(data, SRC_X, SRC_Y, DST_X, DST_Y, 360.0)
        times.append(time.perf_counter() - start)
        total = checksum(result)
        del result
    return times, total


def cxx_rounds(program, data, rounds):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "stack.f32")
        data.tofile(path)
        out = subprocess.run([program, path, str(GRIDS), str(rounds)],
                             check=True, capture_output=True, text=True).stdout
    times = {"kept": [], "freed": []}
    total = None
    for line in out.splitlines():
        what, value = line.split()
        if what == "checksum":
            total = int(value)
        else:
            times[what].append(float(value))
    return times, total


def rate(seconds):
    return CELLS / seconds


def dataarray(data):
    import xarray as xr

    return xr.DataArray(data, coords={"lat": SRC_Y, "lon": SRC_X},
                        dims=("time", "lat", "lon"), name="tas")


def timed(call, rounds):
    """The seconds of each of `rounds` calls, and the last result."""
    times, result = [], None
    for _ in range(rounds):
        del result
        start = time.perf_counter()
        result = call()
        times.append(time.perf_counter() - start)
    return times, result


def to_grid_section(data, rounds, cxx_kept):
    import monthgrid.xarray as mgx

    da = dataarray(data)
    # The same data stored north to south with longitudes from -180.
    turned = da.isel(lat=slice(None, None, -1)).roll(lon=72, roll_coords=True)
    turned = turned.assign_coords(lon=turned.lon.where(turned.lon < 180,
                                                       turned.lon - 360))
    print()
    print(f"{'path':44} {'seconds':>8} {'Mcells/s':>9} {'rate/C++':>10}")
    sums = []
    for label, source in (("to_grid(da, 0.5), 0 .. 357.5 south to north", da),
                          ("to_grid(da, 0.5), -180 .., north to south",
                           turned)):
        times, result = timed(lambda: mgx.to_grid(source, 0.5), rounds)
        sums.append(checksum(result.values))
        del result
        seconds = statistics.median(times)
        ratio = cxx_kept / seconds
        print(f"{label:44} {seconds:8.3f} {rate(seconds) / 1e6:9.1f} "
              f"{ratio:10.2f}   target >= {TARGET}: "
              f"{'met' if ratio >= TARGET else 'NOT MET'}")
    rg = mgx.Regridder(da, 0.5)
    times, result = timed(lambda: rg(da), rounds)
    seconds = statistics.median(times)
    print(f"{'Regridder(da, 0.5) applied again':44} {seconds:8.3f} "
          f"{rate(seconds) / 1e6:9.1f} {cxx_kept / seconds:10.2f}")
    same = checksum(result.values) == sums[0] == sums[1]
    del result
    print(f"Same values as C++, both layouts and the Regridder: "
          f"{'yes' if same else 'NO'}")

    # Planning: one record, where it weighs most; the three calls take
    # turns, so that they share the machine's state.
    one = da.isel(time=[0])
    times = {"to_grid": [], "again": [], "plan": []}
    for _ in range(20 * rounds):
        for what, call in (("to_grid", lambda: mgx.to_grid(one, 0.5)),
                           ("again", lambda: rg(one)),
                           ("plan", lambda: mgx.Regridder(one, 0.5))):
            times[what].extend(timed(call, 1)[0])
    ms = {what: statistics.median(t) * 1e3 for what, t in times.items()}
    print(f"One record: to_grid {ms['to_grid']:.2f} ms, the Regridder "
          f"applied again {ms['again']:.2f} ms; Regridder() alone (the "
          f"planning) {ms['plan']:.2f} ms")

    # xarray's own linear interpolation, padded for the wrap, on a tenth.
    part = da.isel(time=slice(0, GRIDS // 10))
    padded = xr_concat_wrap(part)
    times, result = timed(
        lambda: padded.interp(lat=DST_Y, lon=DST_X,
                              kwargs={"fill_value": "extrapolate"}).values,
        max(1, rounds // 2))
    seconds = statistics.median(times) * 10
    ours = mgx.to_grid(part, 0.5).values
    worst = float(abs(result - ours).max())
    del result, ours
    print(f"{'xarray interp, padded (per 1200 grids)':44} {seconds:8.3f} "
          f"{rate(seconds) / 1e6:9.1f} {cxx_kept / seconds:10.2f}   "
          f"largest difference to to_grid {worst:.2g}")


def xr_concat_wrap(da):
    import xarray as xr

    first = da.isel(lon=[0]).assign_coords(lon=[360.0])
    return xr.concat([da, first], dim="lon")


def write_monthly(path, data):
    import netCDF4

    with netCDF4.Dataset(path, "w", format="NETCDF3_CLASSIC") as nc:
        nc.createDimension("lat", SRC_Y.size)
        nc.createDimension("lon", SRC_X.size)
        nc.createDimension("time", None)
        nc.createVariable("lat", "f4", ("lat",))[:] = SRC_Y
        nc.createVariable("lon", "f4", ("lon",))[:] = SRC_X
        nc.createVariable("time", "i4", ("time",))[:] = np.arange(1, GRIDS + 1)
        nc.createVariable("tas", "f4", ("time", "lat", "lon"))[:] = data


def file_bits(path):
    import netCDF4

    with netCDF4.Dataset(path) as nc:
        nc.set_auto_maskandscale(False)
        return checksum(nc["tas"][:])


def file_section(meshfit, data, rounds):
    import xarray as xr

    import monthgrid.xarray as mgx

    rounds = max(1, min(rounds, 3))
    print()
    print(f"File to file, {GRIDS} records onto 0.5 degree, classic format "
          f"({GRIDS * DST_X.size * DST_Y.size * 4 / 1e9:.2f} GB written); "
          f"median of {rounds}:")
    print(f"{'path':44} {'seconds':>8} {'meshfit/path':>12}")
    with tempfile.TemporaryDirectory(dir=os.environ.get("TMPDIR")) as tmp:
        source = os.path.join(tmp, "in.nc")
        write_monthly(source, data)
        outputs = {}

        def run_meshfit():
            out = outputs["meshfit"] = os.path.join(tmp, "meshfit.nc")
            subprocess.run([meshfit, "0.5", source, "tas", out], check=True,
                           capture_output=True)

        def run_python(chunks):
            name = "eager" if chunks is None else "lazy"
            out = outputs[name] = os.path.join(tmp, name + ".nc")
            with xr.open_dataset(source, chunks=chunks) as ds:
                mgx.to_grid(ds["tas"], 0.5).to_netcdf(
                    out, format="NETCDF3_CLASSIC")

        paths = [("meshfit 0.5", run_meshfit),
                 ("open_dataset + to_grid + to_netcdf",
                  lambda: run_python(None)),
                 ("the same, chunks of 120 records (Dask)",
                  lambda: run_python({"time": 120}))]
        base = None
        for label, call in paths:
            seconds = statistics.median(timed(call, rounds)[0])
            base = base or seconds
            print(f"{label:44} {seconds:8.3f} {base / seconds:12.2f}")
        sums = {name: file_bits(path) for name, path in outputs.items()}
        print(f"Same values in the three files: "
              f"{'yes' if len(set(sums.values())) == 1 else 'NO'}")


def dask_rounds(data, workers, rounds):
    import distributed
    import xarray as xr

    import monthgrid.xarray as mgx

    da = xr.DataArray(data, coords={"lat": SRC_Y, "lon": SRC_X},
                      dims=("time", "lat", "lon"))
    times = []
    with tempfile.TemporaryDirectory() as tmp, \
            distributed.LocalCluster(
                n_workers=workers, threads_per_worker=1, processes=True,
                host="127.0.0.1", dashboard_address=None, memory_limit=0,
                local_directory=tmp) as cluster, \
            distributed.Client(cluster) as client:
        # The stack lies on the workers before the clock starts.
        source = da.chunk({"time": 25}).persist()
        distributed.wait(source)
        for _ in range(rounds):
            start = time.perf_counter()
            result = mgx.regrid_circular_x(source, lon=DST_X, lat=DST_Y,
                                           x_max=360.0).persist()
            distributed.wait(result)
            times.append(time.perf_counter() - start)
            del result
        client.cancel(source)
    return times


def main():
    program, meshfit, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    data = stack()
    print(f"Stack: {data.shape} float32 onto 360 x 720, {CELLS} target cells;"
          f" median of {rounds} rounds")

    py_times, py_sum = python_rounds(data, rounds)
    cxx_times, cxx_sum = cxx_rounds(program, data, rounds)
    py = statistics.median(py_times)
    kept = statistics.median(cxx_times["kept"])
    freed = statistics.median(cxx_times["freed"])
    ratio = kept / py
    print()
    print(f"{'path':44} {'seconds':>8} {'Mcells/s':>9} {'Python/C++':>10}")
    print(f"{'Python mg.regrid_circular_x, one call':44} {py:8.3f} "
          f"{rate(py) / 1e6:9.1f}")
    print(f"{'C++, new target per call, all kept':44} {kept:8.3f} "
          f"{rate(kept) / 1e6:9.1f} {ratio:10.2f}   target >= {TARGET}: "
          f"{'met' if ratio >= TARGET else 'NOT MET'}")
    print(f"{'C++, new target per call, freed after it':44} {freed:8.3f} "
          f"{rate(freed) / 1e6:9.1f} {freed / py:10.2f}")
    print(f"Same values: {'yes' if py_sum == cxx_sum else 'NO'} "
          f"(checksum of the bits {py_sum})")

    to_grid_section(data, rounds, kept)
    file_section(meshfit, data, rounds)

    print()
    print("monthgrid.xarray on a local Dask cluster (processes, one thread "
          "each), 48 chunks of 25 grids, results kept on the workers:")
    print(f"{'workers':>8} {'seconds':>8} {'Mcells/s':>9} {'speedup':>8}")
    one = None
    for workers in (1, 2, 4):
        seconds = statistics.median(dask_rounds(data, workers, rounds))
        one = one or seconds
        print(f"{workers:8d} {seconds:8.3f} {rate(seconds) / 1e6:9.1f} "
              f"{one / seconds:8.2f}")


if __name__ == "__main__":
    main()
