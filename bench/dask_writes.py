"""Writing a regridded Dask result to netCDF, run after run, each in a fresh
process with a timeout: how often each way of writing finishes, hangs or
fails. Not a timed test and not part of the test command; run it by hand
with Debian's Python and the package of a build:

    PYTHONPATH=build/python /usr/bin/python3 bench/dask_writes.py \
        [runs] [form ...]

(default 200 runs of the two documented forms). The forms:

  computed-threads      the documented way: Regridder(...)(source)
                        .compute(), then to_netcdf; threaded scheduler
  computed-distributed  the same on a local cluster of one worker process
                        with four threads
  lazy-threads          to_netcdf of the lazy result, which Dask computes
                        as it writes; threaded scheduler
  lazy-distributed      the same on the cluster above
  lazy-synchronous      the lazy write on the synchronous scheduler
  lazy-interp-threads   xarray's own interp in place of the Regridder,
                        written lazily; threaded scheduler

The source is read from a netCDF file in chunks of two records, as
open_dataset(..., chunks=...) gives it. A fresh process draws new
addresses for xarray's netCDF locks; the line of each form also counts the
runs whose process drew a reading and a writing order of those locks that
are opposite (docs/python.md), and how many of those hung (for the cluster
forms, the draw of the process that starts the cluster; its worker draws
its own).
"""

import os
import subprocess
import sys
import tempfile

import numpy as np
import xarray as xr

FORMS = ("computed-threads", "computed-distributed", "lazy-threads",
         "lazy-distributed", "lazy-synchronous", "lazy-interp-threads")

# One run, in its own process: argv is the form, the source and the output.
RUN = r'''
import sys, threading
import dask
import numpy as np
import xarray as xr
import monthgrid.xarray as mgx
from xarray.backends import locks, netCDF4_


def opposite_orders():
    """Whether this process reads netCDF files under xarray's two locks in
    one order and writes them under those two and a file lock in the
    other."""
    reader = netCDF4_.NETCDF4_PYTHON_LOCK
    if not isinstance(reader, locks.CombinedLock):
        return False
    writer = locks.combine_locks([reader, threading.Lock()])
    return [l for l in writer.locks if l in reader.locks] != list(reader.locks)


def main():
    form, source, output = sys.argv[1:4]
    print("opposite" if opposite_orders() else "same", flush=True)
    da = xr.open_dataset(source, chunks={"time": 2})["tas"]
    if "interp" in form:
        result = da.interp(lat=np.arange(-89.75, 90, 1.0),
                           lon=np.arange(0, 360, 1.0))
    else:
        result = mgx.Regridder(da, 1.0, extrapolate=True)(da)

    def write():
        if form.startswith("computed"):
            result.compute().to_netcdf(output)
        else:
            result.to_netcdf(output)

    if form.endswith("distributed"):
        from dask.distributed import Client, LocalCluster
        with LocalCluster(n_workers=1, threads_per_worker=4,
                          host="127.0.0.1", dashboard_address=None) as c, \
                Client(c):
            write()
    else:
        scheduler = "synchronous" if "synchronous" in form else "threads"
        with dask.config.set(scheduler=scheduler):
            write()


if __name__ == "__main__":
    main()
'''


def write_source(path):
    rng = np.random.default_rng(0)
    lat = np.arange(-88.75, 90, 2.5)
    lon = np.arange(0, 360, 2.5)
    values = rng.normal(280, 10, (24, lat.size, lon.size)).astype(np.float32)
    xr.Dataset({"tas": (("time", "lat", "lon"), values)},
               coords={"time": np.arange(24.0), "lat": lat,
                       "lon": lon}).to_netcdf(path)


def last_error(text):
    lines = [l for l in text.splitlines() if "Error" in l]
    return lines[-1].strip() if lines else "no error line"


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    forms = sys.argv[2:] or ["computed-threads", "computed-distributed"]
    timeout = float(os.environ.get("DASK_WRITES_TIMEOUT", "60"))
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "run.py")
        with open(script, "w") as f:
            f.write(RUN)
        source = os.path.join(work, "source.nc")
        write_source(source)
        for form in forms:
            if form not in FORMS:
                sys.exit(f"unknown form {form}; the forms: {', '.join(FORMS)}")
            finished = hung = failed = opposite = opposite_hung = 0
            errors = {}
            for k in range(runs):
                output = os.path.join(work, f"out_{k}.nc")
                run = subprocess.Popen(
                    [sys.executable, script, form, source, output],
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    text=True, cwd=work)
                try:
                    out, err = run.communicate(timeout=timeout)
                    status = "finished" if run.returncode == 0 else "failed"
                except subprocess.TimeoutExpired:
                    run.kill()
                    out, err = run.communicate()
                    status = "hung"
                drew_opposite = out.startswith("opposite")
                opposite += drew_opposite
                if status == "finished":
                    finished += 1
                elif status == "hung":
                    hung += 1
                    opposite_hung += drew_opposite
                else:
                    failed += 1
                    line = last_error(err)
                    errors[line] = errors.get(line, 0) + 1
                if os.path.exists(output):
                    os.remove(output)
            print(f"{form}: {runs} runs, {finished} finished, {hung} past the "
                  f"{timeout:g} s timeout, {failed} failed; {opposite} drew "
                  f"opposite lock orders, {opposite_hung} of them hung",
                  flush=True)
            for line, count in errors.items():
                print(f"    {count} x {line}", flush=True)


if __name__ == "__main__":
    main()
