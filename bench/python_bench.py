"""The Python package's benchmark, run by bench/python.sh.

1. monthgrid.regrid_circular_x of a (1200, 72, 144) float32 stack of 2.5
   degree grids onto the 0.5 degree grid, in target cells per second,
   against the C++ program stackregrid doing the same work (one library call
   per grid, a newly allocated target for each); the Python rate must reach
   0.85 of the C++ rate with every target kept (as the Python result keeps
   them all). The rate against targets freed after each call is shown too.
2. The same stack through monthgrid.xarray on a local dask.distributed
   cluster of 1, 2 and 4 worker processes (one thread each), chunked along
   time, the results kept on the workers: the time and the speedup over
   one worker.

Usage: python_bench.py <stackregrid> <rounds>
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
    program, rounds = sys.argv[1], int(sys.argv[2])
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
