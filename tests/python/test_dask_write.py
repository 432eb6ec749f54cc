"""Writing a regridded Dask result the documented way (docs/python.md,
"Writing a Dask result"): computed first, then written, on the threaded
scheduler and on a local cluster, in a process whose xarray netCDF locks
are drawn in the orders under which a lazy write deadlocks. Each run has a
timeout; bench/dask_writes.py runs the forms many times by hand."""

import importlib.util
import subprocess
import sys

import numpy as np
import xarray as xr

import monthgrid.xarray as mgx

# One process: draws xarray's reading locks until their order is the
# opposite of the order in which a write takes them (as about one process in
# ten draws them by itself), then writes the regridded source the
# documented way, ROUNDS times per scheduler, and says what it did.
RUN = r'''
import sys, threading
import dask
import xarray as xr
from dask.utils import SerializableLock
from xarray.backends import locks, netCDF4_
import monthgrid.xarray as mgx


def opposite(reader):
    writer = locks.combine_locks([reader, threading.Lock()])
    return [l for l in writer.locks if l in reader.locks] != list(reader.locks)


def draw_opposite_orders():
    """Sets xarray's reading lock to a draw whose writing order is the
    opposite; False when the installed xarray orders its locks otherwise."""
    if not isinstance(netCDF4_.NETCDF4_PYTHON_LOCK, locks.CombinedLock):
        return False
    drawn = []  # kept, so that no address is drawn twice
    for _ in range(10000):
        reader = locks.CombinedLock([SerializableLock(), SerializableLock()])
        drawn.append(reader)
        if opposite(reader):
            netCDF4_.NETCDF4_PYTHON_LOCK = reader
            return True
    return False


def main():
    source, output, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    print("opposite" if draw_opposite_orders() else "as installed")
    da = xr.open_dataset(source, chunks={"time": 2})["tas"]
    rg = mgx.Regridder(da, 1.0, extrapolate=True)
    with dask.config.set(scheduler="threads"):
        for k in range(rounds):
            rg(da).compute().to_netcdf(f"{output}.threads{k}.nc")
    print("threads")
    try:
        from dask.distributed import Client, LocalCluster
    except ImportError:
        return
    # Worker threads in this process, which drew the orders above.
    with LocalCluster(n_workers=1, threads_per_worker=4, processes=False,
                      dashboard_address=None) as cluster, Client(cluster):
        for k in range(rounds):
            rg(da).compute().to_netcdf(f"{output}.distributed{k}.nc")
    print("distributed")


if __name__ == "__main__":
    main()
'''

ROUNDS = 3


def test_the_documented_dask_write_finishes_where_a_lazy_one_deadlocks(
        tmp_path):
    rng = np.random.default_rng(3)
    lat = np.arange(-88.75, 90, 2.5)
    lon = np.arange(0, 360, 2.5)
    source = tmp_path / "source.nc"
    xr.Dataset({"tas": (("time", "lat", "lon"), rng.normal(
        280, 10, (12, lat.size, lon.size)).astype(np.float32))},
               coords={"time": np.arange(12.0), "lat": lat,
                       "lon": lon}).to_netcdf(source)
    script = tmp_path / "run.py"
    script.write_text(RUN)
    output = tmp_path / "out"
    # A deadlocked write never ends; a finished one takes a few seconds.
    run = subprocess.run(
        [sys.executable, str(script), str(source), str(output), str(ROUNDS)],
        capture_output=True, text=True, cwd=tmp_path, timeout=60)
    assert run.returncode == 0, run.stderr[-2000:]
    # With the xarray of Debian 12 the first word is "opposite": the
    # process ran under the orders in which a lazy write deadlocks (an
    # xarray that orders its locks otherwise has no such draw).
    done = run.stdout.split()
    assert done[1:] == ["threads"] + (
        ["distributed"] if importlib.util.find_spec("distributed") else [])
    with xr.open_dataset(source) as ds:
        expected = mgx.to_grid(ds["tas"].load(), 1.0, extrapolate=True)
    for name in done[1:]:
        for k in range(ROUNDS):
            with xr.open_dataset(f"{output}.{name}{k}.nc") as written:
                np.testing.assert_array_equal(written["tas"].values,
                                              expected.values)
