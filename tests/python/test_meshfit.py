"""The Python package against the meshfit tool, bit for bit:
monthgrid.regrid_circular_x on a grid from 0, and monthgrid.xarray.to_grid
on every source layout that meshfit takes and in each missing mode, on the
DataArray as xarray.open_dataset gives it."""

import os
import subprocess

import netCDF4
import numpy as np
import pytest
import xarray as xr

import monthgrid as mg
import monthgrid.xarray as mgx

MESHFIT = os.environ.get("MONTHGRID_MESHFIT")
needs_meshfit = pytest.mark.skipif(MESHFIT is None,
                                   reason="MONTHGRID_MESHFIT names no tool")
MISSING = -999.0


def write_monthly(path, lat, lon, data, lat_type="f4", lon_type="f4",
                  missing=False):
    """A monthly grid file; with missing, "tas" declares -999.0 as its
    _FillValue and missing_value, so that xarray decodes it to NaN."""
    with netCDF4.Dataset(path, "w", format="NETCDF3_CLASSIC") as nc:
        nc.createDimension("lat", len(lat))
        nc.createDimension("lon", len(lon))
        nc.createDimension("time", None)
        nc.createVariable("lat", lat_type, ("lat",))[:] = lat
        nc.createVariable("lon", lon_type, ("lon",))[:] = lon
        nc.createVariable("time", "i4", ("time",))[:] = np.arange(
            1, len(data) + 1)
        var = nc.createVariable("tas", "f4", ("time", "lat", "lon"),
                                fill_value=MISSING if missing else None)
        if missing:
            var.missing_value = np.float32(MISSING)
        var.set_auto_maskandscale(False)
        var[:] = data


def read(path, name):
    with netCDF4.Dataset(path) as nc:
        nc.set_auto_maskandscale(False)
        return nc[name][:]


def meshfit(tmp_path, source, res, *options):
    output = tmp_path / f"out{os.path.basename(res)}{''.join(options)}.nc"
    run = subprocess.run([MESHFIT, *options, res, str(source), "tas",
                          str(output)], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    return read(output, "tas")


def bits(a):
    return np.ascontiguousarray(a, np.float32).view(np.uint32)


@needs_meshfit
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
    data[rng.random(data.shape) < 0.1] = MISSING
    source = tmp_path / "in.nc"
    write_monthly(source, lat, lon, data)

    expected = meshfit(tmp_path, source, res)
    with netCDF4.Dataset(tmp_path / f"out{res}.nc") as nc:
        dst_lon, dst_lat = nc["lon"][:], nc["lat"][:]
    result = mg.regrid_circular_x(read(source, "tas"), lon, lat, dst_lon,
                                  dst_lat, 360.0)
    assert result.shape == expected.shape == (3, rows, columns)
    np.testing.assert_array_equal(bits(result), bits(expected))


def ramp(n, first, step):
    return first + step * np.arange(n)


def uneven_north_to_south():
    # The rows of a Gaussian grid lie unevenly.
    return 88.6 * np.cos(np.pi * (np.arange(64) + 0.5) / 64)


SOUTH_NORTH = ramp(72, -88.75, 2.5)
NORTH_SOUTH = ramp(73, 90, -2.5)

# The source layouts of meshfit's own layout tests: (latitudes, longitudes,
# their netCDF types).
LAYOUTS = {
    "0 .. 357.5": (SOUTH_NORTH, ramp(144, 0, 2.5), "f4"),
    "-180 .. 177.5": (SOUTH_NORTH, ramp(144, -180, 2.5), "f4"),
    "-180 .. 180, the seam twice": (SOUTH_NORTH, ramp(145, -180, 2.5), "f4"),
    "-179.75 .. 179.75": (ramp(12, -82.5, 15), ramp(720, -179.75, 0.5), "f4"),
    "1.25 .. 358.75": (SOUTH_NORTH, ramp(144, 1.25, 2.5), "f4"),
    "1.25 .. 361.25, the seam twice": (SOUTH_NORTH, ramp(145, 1.25, 2.5),
                                       "f4"),
    "30 .. 390, the seam twice": (SOUTH_NORTH, ramp(25, 30, 15), "f4"),
    "90 .. -90": (NORTH_SOUTH, ramp(144, 0, 2.5), "f4"),
    "90 .. -90, -180 .. 177.5": (NORTH_SOUTH, ramp(144, -180, 2.5), "f4"),
    "int, 90 .. -90, -180 .. 170": (ramp(19, 90, -10), ramp(36, -180, 10),
                                    "i4"),
    "int, -180 .. 180, the seam twice": (ramp(19, -90, 10),
                                         ramp(37, -180, 10), "i4"),
    "1.8 .. 358.2": (SOUTH_NORTH, ramp(100, 1.8, 3.6), "f8"),
    "double, uneven, -180 .. 177.1875": (uneven_north_to_south(),
                                         ramp(128, -180, 2.8125), "f8"),
}


def stored_values(records, nlat, nlon):
    # No two cells alike, so that a cell taken from the wrong place shows;
    # the seam column holds values of its own, which must not show.
    t, j, i = np.meshgrid(np.arange(records), np.arange(nlat),
                          np.arange(nlon), indexing="ij")
    return (100.0 * t + np.sin(0.7 * j) + 0.01 * ((i * 37) % 1009)).astype(
        np.float32)


@needs_meshfit
@pytest.mark.parametrize("res", ["0.5", "1.0"])
@pytest.mark.parametrize("layout", sorted(LAYOUTS))
def test_to_grid_equals_meshfit_on_every_layout(tmp_path, layout, res):
    lat, lon, kind = LAYOUTS[layout]
    source = tmp_path / "in.nc"
    write_monthly(source, lat, lon, stored_values(2, lat.size, lon.size),
                  kind, kind)
    expected = meshfit(tmp_path, source, res)
    with xr.open_dataset(source) as ds:
        result = mgx.to_grid(ds["tas"], float(res))
        assert result.dtype == np.float32
        np.testing.assert_array_equal(bits(result), bits(expected))
        with xr.open_dataset(tmp_path / f"out{res}.nc") as out:
            np.testing.assert_array_equal(result.lat, out.lat)
            np.testing.assert_array_equal(result.lon, out.lon)


def field_with_holes(lat, lon):
    """Three records: a smooth field with a land-like mask, a missing first
    and last column, a band of missing rows and single holes; then a record
    wholly missing."""
    records = 3
    data = stored_values(records, lat.size, lon.size)
    data += 20 * np.cos(np.radians(lat))[None, :, None].astype(np.float32)
    la, lo = np.meshgrid(lat, lon, indexing="ij")
    land = np.sin(np.radians(2 * lo)) * np.cos(np.radians(3 * la)) > 0.4
    data[0][land] = MISSING
    data[1, :, 0] = data[1, :, -1] = MISSING
    data[1, 5:8] = MISSING
    data[1, 20, 30] = data[1, 0, 10] = data[1, -1, 50] = MISSING
    data[2] = MISSING
    return data


MISSING_LAYOUTS = ["-180 .. 177.5", "90 .. -90, -180 .. 177.5",
                   "1.25 .. 358.75"]


@needs_meshfit
@pytest.mark.parametrize("res", ["0.5", "1.0"])
@pytest.mark.parametrize("layout", MISSING_LAYOUTS)
@pytest.mark.parametrize("mode, extrapolate",
                         [("propagate", True), ("fill", True),
                          ("blend", True), ("propagate", False),
                          ("fill", False)])
def test_missing_modes_equal_meshfit(tmp_path, layout, res, mode,
                                     extrapolate):
    lat, lon, _ = LAYOUTS[layout]
    source = tmp_path / "in.nc"
    write_monthly(source, lat, lon, field_with_holes(lat, lon), missing=True)
    options = [f"--missing={mode}"] + ([] if extrapolate else
                                       ["--no-extrapolate"])
    expected = meshfit(tmp_path, source, res, *options)
    missing = expected == MISSING
    assert missing[0].any() and not missing[0].all() and missing[2].all()

    # Undecoded, -999.0 is a value of the data, and missing cells stay
    # -999.0: the whole result is meshfit's, bit for bit.
    with xr.open_dataset(source, mask_and_scale=False) as ds:
        raw = mgx.to_grid(ds["tas"], float(res), missing=mode,
                          extrapolate=extrapolate)
        np.testing.assert_array_equal(bits(raw), bits(expected))
    if mode == "blend":
        return  # decoded, NaN spreads as the other modes' missing cells do
    # Decoded, missing cells are NaN: NaN where meshfit writes -999.0.
    with xr.open_dataset(source) as ds:
        decoded = mgx.to_grid(ds["tas"], float(res), missing=mode,
                              extrapolate=extrapolate)
        np.testing.assert_array_equal(np.isnan(decoded), missing)
        np.testing.assert_array_equal(bits(decoded.values[~missing]),
                                      bits(expected[~missing]))


# Regional sources: a box of 120 degrees, a box across the prime meridian
# and a window of 2 degrees round an island.
REGIONAL = {
    "box 190 .. 310": (ramp(25, 15, 2.5), ramp(49, 190, 2.5), 190, 310),
    "box -10 .. 10, north to south": (ramp(11, 5, -1), ramp(21, -10, 1),
                                      350, 10),
    "island window 204 .. 206": (ramp(3, 19, 0.5), ramp(201, 204, 0.01),
                                 204, 206),
}


@needs_meshfit
@pytest.mark.parametrize("res", ["0.5", "1.0", "r1440x720"])
@pytest.mark.parametrize("region", sorted(REGIONAL))
@pytest.mark.parametrize("options", [(), ("--missing=propagate",),
                                     ("--missing=fill", "--no-extrapolate")])
def test_regional_sources_are_missing_outside_their_box(tmp_path, region,
                                                        res, options):
    lat, lon, west, east = REGIONAL[region]
    source = tmp_path / "in.nc"
    data = stored_values(2, lat.size, lon.size)
    data[0, 1, 3] = MISSING
    write_monthly(source, lat, lon, data, "f8", "f8", missing=True)
    expected = meshfit(tmp_path, source, res, *options)
    with netCDF4.Dataset(tmp_path / f"out{res}{''.join(options)}.nc") as nc:
        assert nc["tas"].missing_value == nc["tas"]._FillValue == MISSING
        out_lat, out_lon = nc["lat"][:], nc["lon"][:]
    inside_lon = ((out_lon >= west) & (out_lon <= east) if west < east else
                  (out_lon >= west) | (out_lon <= east))
    inside_lat = (out_lat >= lat.min()) & (out_lat <= lat.max())
    inside = inside_lat[:, None] & inside_lon[None, :]
    assert (expected[:, ~inside] == MISSING).all()
    assert (expected[1][inside] != MISSING).all()

    mode = options[0].split("=")[1] if options else "blend"
    extrapolate = "--no-extrapolate" not in options
    with xr.open_dataset(source, mask_and_scale=False) as ds:
        raw = mgx.to_grid(ds["tas"], res, missing=mode,
                          extrapolate=extrapolate)
        np.testing.assert_array_equal(bits(raw), bits(expected))
    with xr.open_dataset(source) as ds:
        decoded = mgx.to_grid(ds["tas"], res, missing=mode,
                              extrapolate=extrapolate)
        assert np.isnan(decoded.values[:, ~inside]).all()
        np.testing.assert_array_equal(bits(decoded.values[1][inside]),
                                      bits(expected[1][inside]))


# The target forms of meshfit's <res>, each as meshfit takes it and as
# to_grid takes it (text, number or path): grid names, resolutions, a
# Gaussian description, a regional box from north to south across the
# source's seam, and another file's grid from north to south and from -180.
GAUSSIAN = "gridtype = gaussian\nxsize = 48\nysize = 32\n"
BOX = ("gridtype = lonlat\nxsize = 30\nysize = 20\nxfirst = -14.5\n"
       "xinc = 1\nyfirst = 69.75\nyinc = -1.5\n")
TARGET_FORMS = {
    "r360x180": lambda d: ("r360x180", "r360x180"),
    "r1440x720, in bands of rows": lambda d: ("r1440x720", "r1440x720"),
    "0.25, a number": lambda d: ("0.25", 0.25),
    "2.5, a text": lambda d: ("2.5", "2.5"),
    "gaussian description": lambda d: _file(d / "gaussian.txt", GAUSSIAN),
    "regional box": lambda d: _file(d / "box.txt", BOX),
    "another file's grid": lambda d: _other_file(d / "other.nc"),
}


def _file(path, text):
    path.write_text(text)
    return str(path), path


def _other_file(path):
    lat, lon = ramp(60, 88.5, -3), ramp(120, -180, 3)
    write_monthly(path, lat, lon, np.zeros((1, lat.size, lon.size)))
    return str(path), path


@needs_meshfit
@pytest.mark.parametrize("form", sorted(TARGET_FORMS))
@pytest.mark.parametrize("layout", ["-180 .. 177.5", "90 .. -90"])
@pytest.mark.parametrize("options", [(), ("--missing=fill",),
                                     ("--missing=propagate",
                                      "--no-extrapolate")])
def test_every_target_form_equals_meshfit(tmp_path, form, layout, options):
    lat, lon, kind = LAYOUTS[layout]
    source = tmp_path / "in.nc"
    write_monthly(source, lat, lon, field_with_holes(lat, lon), kind, kind,
                  missing=True)
    res, grid = TARGET_FORMS[form](tmp_path)
    expected = meshfit(tmp_path, source, res, *options)
    output = tmp_path / f"out{os.path.basename(res)}{''.join(options)}.nc"
    mode = options[0].split("=")[1] if options else "blend"
    extrapolate = "--no-extrapolate" not in options
    with xr.open_dataset(source, mask_and_scale=False) as ds, \
            xr.open_dataset(output) as out:
        result = mgx.to_grid(ds["tas"], grid, missing=mode,
                             extrapolate=extrapolate)
        np.testing.assert_array_equal(bits(result), bits(expected))
        np.testing.assert_array_equal(bits(result.lat), bits(out.lat))
        np.testing.assert_array_equal(bits(result.lon), bits(out.lon))
        again = mgx.Regridder(ds["tas"], grid, missing=mode,
                              extrapolate=extrapolate)(ds["tas"])
        np.testing.assert_array_equal(bits(again), bits(expected))
    if form == "regional box":
        # Only the box, in the description's order.
        assert expected.shape[1:] == (20, 30)
        np.testing.assert_array_equal(out.lat[[0, -1]], [69.75, 41.25])
        np.testing.assert_array_equal(out.lon[[0, -1]], [-14.5, 14.5])
    if form == "another file's grid":
        np.testing.assert_array_equal(out.lat, ramp(60, 88.5, -3))
        np.testing.assert_array_equal(out.lon, ramp(120, -180, 3))


def _target_file(path, dims, names, attrs, lat, lon):
    """A netCDF file of one grid: its axes along `dims`, held by variables
    `names` with `attrs`, and one data variable on them."""
    with netCDF4.Dataset(path, "w", format="NETCDF4") as nc:
        for dim, n in zip(dims, (lat.size, lon.size)):
            nc.createDimension(dim, n)
        for name, dim, a, values in zip(names, dims, attrs, (lat, lon)):
            v = nc.createVariable(name, "f8", (dim,))
            v.setncatts(a)
            v[:] = values
        nc.createVariable("mask", "i1", dims)[:] = 1


# netCDF target files whose axes are found as the Python package finds an
# object's: by the dimension names in any case, or by the CF attributes of
# the variables along unnamed dimensions.
TARGET_FILES = {
    "LATITUDE, LONGITUDE": (("LATITUDE", "LONGITUDE"),
                            ("LATITUDE", "LONGITUDE"), ({}, {})),
    "y, x by units and axis": (("y", "x"), ("y", "x"),
                               ({"units": "degrees_north"}, {"axis": "X"})),
    "rows, cols by standard_name": (("rows", "cols"), ("nav_lat", "nav_lon"),
                                    ({"standard_name": "latitude"},
                                     {"standard_name": "longitude"})),
}


@needs_meshfit
@pytest.mark.parametrize("kind", sorted(TARGET_FILES))
def test_target_files_axes_are_found_as_the_package_finds_them(tmp_path,
                                                               kind):
    lat, lon, _ = LAYOUTS["-180 .. 177.5"]
    source = tmp_path / "in.nc"
    write_monthly(source, lat, lon, stored_values(1, lat.size, lon.size))
    target_lat, target_lon = ramp(30, 87, -6), ramp(40, -175.5, 9)
    target = tmp_path / "target.nc"
    _target_file(target, *TARGET_FILES[kind], target_lat, target_lon)
    expected = meshfit(tmp_path, source, str(target))
    with xr.open_dataset(source) as ds, \
            xr.open_dataset(tmp_path / "outtarget.nc.nc") as out:
        np.testing.assert_array_equal(out.lat, target_lat.astype(np.float32))
        np.testing.assert_array_equal(out.lon, target_lon.astype(np.float32))
        result = mgx.to_grid(ds["tas"], target, missing="blend")
        np.testing.assert_array_equal(bits(result), bits(expected))
