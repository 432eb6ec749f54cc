#!/usr/bin/env bash
# The benchmark of the Python package (bench/python_bench.py): its
# wrap-around regridding of a (1200, 72, 144) stack against C++ doing the
# same work, monthgrid.xarray.to_grid in memory (beside xarray's interp)
# and file to file beside meshfit, and the same stack through
# monthgrid.xarray on a local Dask cluster of 1, 2 and 4 workers. Not a
# timed test; run it by hand:
#
#   bench/python.sh [rounds]      (default 5, or BENCH_RUNS)
#
# Builds the suite with the benchmarks in build-bench/ (or BENCH_BUILD) and
# uses Debian's Python, which holds numpy, xarray and Dask. Needs about 6 GB
# of memory and 4 GB in TMPDIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${1:-${BENCH_RUNS:-5}}
build=${BENCH_BUILD:-$root/build-bench}

scripts/deps.sh libbenchmark-dev
echo "Building in $build ..."
scripts/build.sh "$build" -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
python=$(sed -n 's/^Python3_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt")
echo "Machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1)"
PYTHONPATH=$build/python PYTHONDONTWRITEBYTECODE=1 \
  "$python" bench/python_bench.py "$build/bench/stackregrid" \
  "$build/tools/meshfit" "$rounds"
