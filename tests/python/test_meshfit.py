"""monthgrid.regrid_circular_x against the meshfit tool on the records of
a small monthly grid file: the same values, bit for bit."""

import os
import subprocess

import netCDF4
import numpy as np
import pytest

import monthgrid as mg

MESHFIT = os.environ.get("MONTHGRID_MESHFIT")


def write_monthly(path, lat, lon, data):
    with netCDF4.Dataset(path, "w", format="NETCDF3_CLASSIC") as nc:
        nc.createDimension("lat", len(lat))
        nc.createDimension("lon", len(lon))
        nc.createDimension("time", None)
        nc.createVariable("lat", "f4", ("lat",))[:] = lat
        nc.createVariable("lon", "f4", ("lon",))[:] = lon
        nc.createVariable("time", "i4", ("time",))[:] = np.arange(
            1, len(data) + 1)
        nc.createVariable("tas", "f4", ("time", "lat", "lon"))[:] = data


def read(path, name):
    with netCDF4.Dataset(path) as nc:
        nc.set_auto_maskandscale(False)
        return nc[name][:]


@pytest.mark.skipif(MESHFIT is None, reason="MONTHGRID_MESHFIT names no tool")
@pytest.mark.parametrize("res, rows, columns",
                         [("0.5", 360, 720), ("1.0", 180, 360)])
def test_regrid_circular_x_equals_meshfit(tmp_path, res, rows, columns):
    # A coarse global grid whose longitudes start at 0, with missing cells
    # (blended like any other value) and values of many magnitudes.
    lat = np.linspace(-82.5, 82.5, 12, dtype=np.float32)
    lon = np.arange(0, 360, 22.5, dtype=np.float32)
    rng = np.random.default_rng(13)
    data = (rng.normal(size=(3, lat.size, lon.size)) *
            10.0 ** rng.integers(-3, 4, size=(3, lat.size, lon.size))
            ).astype(np.float32)
    data[rng.random(data.shape) < 0.1] = -999.0
    source = tmp_path / "in.nc"
    output = tmp_path / "out.nc"
    write_monthly(source, lat, lon, data)

    run = subprocess.run([MESHFIT, res, str(source), "tas", str(output)],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr

    expected = read(output, "tas")
    result = mg.regrid_circular_x(read(source, "tas"), lon, lat,
                                  read(output, "lon"), read(output, "lat"),
                                  360.0)
    assert result.shape == expected.shape == (3, rows, columns)
    np.testing.assert_array_equal(result.view(np.uint32),
                                  expected.view(np.uint32))
