"""monthgrid.xarray.to_grid and Regridder: axes, Datasets, targets in any
order, reuse, Dask, extrapolation, encodings and the refused arguments.
(Bit-for-bit parity with meshfit: test_meshfit.py.)"""

import doctest
import pathlib
import warnings

import netCDF4
import numpy as np
import pytest
import xarray as xr

import monthgrid
import monthgrid._regridder
import monthgrid.xarray as mgx


def bits(a):
    return np.ascontiguousarray(a, np.float32).view(np.uint32)


def field(months=3, lat=None, lon=None, dims=("time", "lat", "lon"),
          seed=5):
    """A smooth global field of 10 x 20 degree cells, north to south and
    from -180, with distinct values."""
    lat = np.arange(85, -90, -10.0) if lat is None else lat
    lon = np.arange(-180, 180, 20.0) if lon is None else lon
    rng = np.random.default_rng(seed)
    values = (280 + 10 * np.cos(np.radians(lat))[None, :, None] +
              rng.normal(size=(months, lat.size, lon.size))).astype(
                  np.float32)
    da = xr.DataArray(
        values, dims=("time", "lat", "lon"), name="tas",
        coords={"time": np.arange(1, months + 1),
                "lat": ("lat", lat, {"units": "degrees_north"}),
                "lon": ("lon", lon, {"units": "degrees_east"})},
        attrs={"units": "K", "long_name": "air temperature"})
    return da.rename({a: b for a, b in zip(da.dims, dims) if a != b})


def test_docstring_examples_run():
    for module in (mgx, monthgrid._regridder):
        assert doctest.testmod(module).failed == 0


def test_version_is_the_projects():
    assert monthgrid.__version__.count(".") == 2
    assert monthgrid.__version__ == monthgrid._monthgrid.__version__


def test_result_keeps_names_order_attributes_and_the_source_coordinates():
    da = field().transpose("lon", "time", "lat")
    out = mgx.to_grid(da, 1.0)
    assert out.dims == ("lon", "time", "lat")
    assert out.shape == (360, 3, 180)
    assert out.name == "tas" and out.attrs == da.attrs
    assert out.lat.attrs == {"units": "degrees_north"}
    np.testing.assert_array_equal(out.time, da.time)
    np.testing.assert_array_equal(out.lat, np.arange(180) - 89.75)
    same = mgx.to_grid(da.transpose("time", "lat", "lon"), 1.0)
    np.testing.assert_array_equal(
        bits(out.transpose("time", "lat", "lon")), bits(same))


def test_levels_and_other_leading_dimensions_are_taken_grid_by_grid():
    da = field().expand_dims(plev=[1000.0, 500.0], axis=1)
    da = da * xr.DataArray([1.0, 0.5], dims="plev", coords={"plev": da.plev})
    out = mgx.to_grid(da.astype(np.float32), 1.0)
    assert out.dims == ("time", "plev", "lat", "lon")
    for level in da.plev.values:
        np.testing.assert_array_equal(
            bits(out.sel(plev=level)),
            bits(mgx.to_grid(da.sel(plev=level).astype(np.float32), 1.0)))


@pytest.mark.parametrize("dims, kwargs, attrs", [
    # CF attributes name the axes of dimensions with other names.
    (("t", "y", "x"), {}, [("y", {"standard_name": "latitude"}),
                           ("x", {"standard_name": "longitude"})]),
    (("t", "y", "x"), {}, [("y", {"axis": "Y"}), ("x", {"axis": "X"})]),
    (("t", "latitude", "longitude"), {}, []),
    # Only the names given say it.
    (("t", "rows", "columns"), {"lat": "rows", "lon": "columns"},
     [("rows", {}), ("columns", {})]),
])
def test_axes_are_found_by_name_attributes_or_argument(dims, kwargs, attrs):
    da = field(dims=dims)
    for name, a in attrs:
        da[name].attrs = a
    out = mgx.to_grid(da, 1.0, **kwargs)
    assert out.dims == dims
    expected = mgx.to_grid(field(), 1.0)
    np.testing.assert_array_equal(bits(out), bits(expected))


def test_a_coordinate_with_cf_attributes_along_an_unnamed_dimension():
    da = field().rename(lat="y")
    da = da.drop_vars("y").assign_coords(
        nav_lat=("y", da.y.values, {"units": "degrees_north"}))
    out = mgx.to_grid(da, 1.0)
    assert "nav_lat" in out.coords and out.nav_lat.dims == ("y",)
    np.testing.assert_array_equal(bits(out),
                                  bits(mgx.to_grid(field(), 1.0)))


@pytest.mark.parametrize("dims", [("time", "latitude", "longitude"),
                                  ("time", "y", "x")])
def test_latitudes_and_longitudes_held_as_data_variables_are_the_axes(dims):
    # As a file holds them when no "coordinates" attribute names them:
    # found by the dimensions' names or by the variables' units.
    da = field(dims=dims)
    ds = xr.Dataset({
        "tas": da.drop_vars(dims[1:]),
        "nav_lat": (dims[1], da[dims[1]].values, {"units": "degrees_north"}),
        "nav_lon": (dims[2], da[dims[2]].values, {"units": "degrees_east"})})
    out = mgx.to_grid(ds, 1.0)
    assert list(out.data_vars) == ["tas"]
    assert out.nav_lat.dims == (dims[1],) and out.nav_lon.dims == (dims[2],)
    np.testing.assert_array_equal(bits(out["tas"]),
                                  bits(mgx.to_grid(field(), 1.0)))
    with pytest.raises(ValueError, match=r"ds\.set_coords\(name\)"):
        mgx.to_grid(ds["tas"], 1.0)


def rotated_pole():
    """A field on rotated-pole axes, marked as the files of regional models
    mark them: axis attributes that name them as the Y and X axes, and a
    grid_mapping variable."""
    da = field(dims=("time", "rlat", "rlon"))
    da["rlat"].attrs = {"standard_name": "grid_latitude", "axis": "Y",
                        "units": "degrees"}
    da["rlon"].attrs = {"standard_name": "grid_longitude", "axis": "X",
                        "units": "degrees"}
    return da.assign_attrs(grid_mapping="rotated_pole")


def curvilinear():
    """A field over (y, x) with two-dimensional latitudes and longitudes."""
    da = field(dims=("time", "y", "x")).drop_vars(["y", "x"])
    lat2d, lon2d = np.meshgrid(np.arange(85, -90, -10.0),
                               np.arange(-180, 180, 20.0), indexing="ij")
    return da.assign_coords(
        lat=(("y", "x"), lat2d, {"units": "degrees_north"}),
        lon=(("y", "x"), lon2d, {"standard_name": "longitude"}))


def test_dataset_variables_on_the_grid_are_regridded_the_others_kept():
    tas = field()
    ds = xr.Dataset(
        {"tas": tas,
         "pr": (tas * 1e-5).astype(np.float64).assign_attrs(units="kg"),
         "station_count": ("time", np.array([3, 4, 5])),
         "lat_bnds": (("lat", "nb"), np.zeros((tas.lat.size, 2)),
                      {"units": "degrees_north"})},
        coords={"gw": ("lat", np.cos(np.radians(tas.lat.values)))},
        attrs={"title": "test"})
    out = mgx.to_grid(ds, 0.5)
    assert list(out.data_vars) == ["tas", "pr", "station_count"]
    assert "gw" not in out.coords and out.attrs == {"title": "test"}
    xr.testing.assert_identical(out["station_count"], ds["station_count"])
    for name in ("tas", "pr"):
        alone = mgx.to_grid(ds[name].drop_vars("gw"), 0.5)
        assert out[name].dtype == np.float32
        assert out[name].attrs == ds[name].attrs
        np.testing.assert_array_equal(bits(out[name]), bits(alone))


def test_targets_in_any_order_and_convention_are_the_ascending_reordered():
    da = field()
    ascending = mgx.to_grid(da, 0.5)
    lat_down = ascending.lat.values[::-1]
    # -179.75 .. 179.75, and 360.25 .. 719.75: the same meridians.
    for lon in (ascending.lon.values - 180, ascending.lon.values + 360):
        out = mgx.to_grid(da, {"lat": lat_down, "lon": lon})
        np.testing.assert_array_equal(out.lat, lat_down)
        np.testing.assert_array_equal(out.lon, lon)
        expected = ascending.isel(lat=slice(None, None, -1)).roll(
            lon=360 if lon[0] < 0 else 0, roll_coords=False)
        np.testing.assert_array_equal(bits(out), bits(expected))
    # A shuffled target.
    rng = np.random.default_rng(3)
    rows, columns = rng.permutation(360), rng.permutation(720)
    out = mgx.to_grid(da, {"lat": ascending.lat.values[rows],
                           "lon": ascending.lon.values[columns]})
    np.testing.assert_array_equal(
        bits(out), bits(ascending.isel(lat=rows, lon=columns)))


def test_a_target_given_as_another_dataset():
    da = field()
    other = xr.Dataset(coords={
        "latitude": ("latitude", np.arange(-60, 61, 30.0),
                     {"standard_name": "latitude", "note": "target"}),
        "longitude": ("longitude", np.arange(0, 360, 45.0))})
    out = mgx.to_grid(da, other)
    assert out.dims == da.dims
    assert out.lat.attrs == {"standard_name": "latitude", "note": "target"}
    expected = mgx.to_grid(da, {"lat": other.latitude.values,
                                "lon": other.longitude.values})
    np.testing.assert_array_equal(bits(out), bits(expected))
    np.testing.assert_array_equal(out.lon, other.longitude)


@pytest.mark.parametrize("number, text", [
    (1, "1.0"), (np.float64(0.5), "0.5"), (2.5, "2.5"),
    (np.float32(0.1), "0.1"), (np.int16(5), "5")])
def test_a_number_names_the_grid_of_its_shortest_text(number, text):
    da = field()
    out = mgx.to_grid(da, number)
    expected = mgx.to_grid(da, text)
    np.testing.assert_array_equal(bits(out), bits(expected))
    np.testing.assert_array_equal(out.lat, expected.lat)
    np.testing.assert_array_equal(out.lon, expected.lon)


def test_a_regridder_is_reused_and_refuses_another_grid():
    da = field()
    rg = mgx.Regridder(da, 0.5, missing="fill")
    assert repr(rg) == ("Regridder(18 x 18 onto 360 x 720, missing='fill', "
                        "extrapolate=True)")
    for data in (da, da * 2 - 100, da.isel(time=[0]).to_dataset()):
        expected = mgx.to_grid(data, 0.5, missing="fill")
        xr.testing.assert_identical(rg(data), expected)
    with pytest.raises(ValueError, match="another grid than the Regridder"):
        rg(field(lon=np.arange(-170, 190, 20.0)))
    with pytest.raises(ValueError, match="another grid than the Regridder"):
        rg(da.isel(lat=slice(1, None)))


def test_lazy_dask_stays_lazy_and_equals_eager_also_chunked_along_lat():
    pytest.importorskip("dask")
    da = field(months=8)
    eager = mgx.to_grid(da, 1.0)
    for chunks in ({"time": 3}, {"time": 2, "lat": 5, "lon": 7}):
        lazy = mgx.to_grid(da.chunk(chunks), 1.0)
        assert lazy.chunks is not None
        # Along latitude and longitude the chunks are merged.
        assert lazy.chunks[1:] == ((180,), (360,))
        xr.testing.assert_identical(lazy.compute(), eager)


def test_extrapolate_false_makes_the_rows_beyond_the_source_missing():
    da = field(lat=np.arange(60, -61, -10.0))
    on = mgx.to_grid(da, 1.0)
    off = mgx.to_grid(da, 1.0, extrapolate=False)
    beyond = (np.abs(off.lat) > 60).values
    assert beyond.any() and not beyond.all()
    assert np.isnan(off.values[:, beyond]).all()
    np.testing.assert_array_equal(bits(off.values[:, ~beyond]),
                                  bits(on.values[:, ~beyond]))


def test_rows_extrapolated_without_extrapolate_given_are_warned_of():
    # meshfit's note, as a UserWarning at the caller's line, once per plan.
    da = field(lat=np.arange(60, -61, -10.0))
    note = ("target rows extrapolated beyond the source's outermost "
            "latitudes -60 and 60 from its two outermost rows: 60 of 180 (30 "
            "south, 30 north); extrapolate=False leaves them missing, "
            "extrapolate=True extrapolates them without this warning")
    for make in (lambda: mgx.to_grid(da, 1.0),
                 lambda: mgx.to_grid(da.chunk({"time": 1}), 1.0),
                 lambda: mgx.Regridder(da, 1.0)):
        with pytest.warns(UserWarning) as caught:
            made = make()
        assert [str(w.message) for w in caught] == [note]
        assert caught[0].filename == __file__
    # The Regridder, made last, regrids without warning again.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        made(da * 2)
    one = field(lat=np.arange(-89.5, 90, 1.0), lon=np.arange(0, 360, 30.0))
    with pytest.warns(UserWarning, match=r"latitudes -89\.5 and 89\.5 from "
                      r"its two outermost rows: 1 of 180 \(1 south, 0 "
                      r"north\);"):
        mgx.to_grid(one, 1.0)
    # No warning: extrapolate given, either way; no row beyond the source;
    # the cell methods; a regional source.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        mgx.to_grid(da, 1.0, extrapolate=True)
        mgx.to_grid(da, 1.0, extrapolate=False)
        mgx.to_grid(da, {"lat": [-60.0, 0, 60], "lon": [0.0, 90]})
        mgx.to_grid(da, 1.0, method="conservative")
        mgx.to_grid(da, 1.0, method="nearest")
        mgx.to_grid(field(lon=np.arange(0, 41, 10.0)), 1.0)


def write_with_holes(path, fill_value):
    da = field()
    data = da.values.copy()
    data[:, 3, 4:7] = fill_value
    with netCDF4.Dataset(path, "w") as nc:
        for name in ("time", "lat", "lon"):
            nc.createDimension(name, da[name].size)
            nc.createVariable(name, "f8", (name,))[:] = da[name].values
        var = nc.createVariable("tas", "f4", ("time", "lat", "lon"),
                                fill_value=np.float32(fill_value))
        var.missing_value = np.float32(fill_value)
        var.set_auto_maskandscale(False)
        var[:] = data


def equal_to(a, value):
    return np.isnan(a) if np.isnan(value) else a == np.float32(value)


@pytest.mark.parametrize("mode", ["propagate", "fill"])
@pytest.mark.parametrize("fill_value", [-999.0, 1e20, np.nan])
def test_missing_cells_are_written_back_as_the_source_marked_them(
        tmp_path, fill_value, mode):
    source, output = tmp_path / "in.nc", tmp_path / "out.nc"
    write_with_holes(source, fill_value)
    with xr.open_dataset(source) as ds:
        out = mgx.to_grid(ds["tas"], 0.5, missing=mode)
        assert set(out.encoding) == {"_FillValue", "missing_value"}
        assert equal_to(out.encoding["_FillValue"], fill_value)
        missing = np.isnan(out.values)
        assert missing.any()
        out.to_netcdf(output)
    with netCDF4.Dataset(output) as nc:
        nc.set_auto_maskandscale(False)
        var = nc["tas"]
        assert equal_to(var._FillValue, fill_value)
        assert equal_to(var.missing_value, fill_value)
        np.testing.assert_array_equal(equal_to(var[:], fill_value), missing)
    # Undecoded, the cells equal to the attribute are missing and stay that
    # value: nothing is blended with 1e20.
    with xr.open_dataset(source, mask_and_scale=False) as ds:
        raw = mgx.to_grid(ds["tas"], 0.5, missing=mode)
        assert equal_to(raw.attrs["_FillValue"], fill_value)
        np.testing.assert_array_equal(equal_to(raw.values, fill_value),
                                      missing)
        assert np.all(np.abs(raw.values[~missing]) < 400)


def test_float64_and_integer_data_are_computed_in_float32():
    da = field()
    expected = mgx.to_grid(da, 1.0)
    wide = mgx.to_grid(da.astype(np.float64), 1.0)
    assert wide.dtype == np.float32
    np.testing.assert_array_equal(bits(wide), bits(expected))
    whole = mgx.to_grid(da.round().astype(np.int16), 1.0)
    np.testing.assert_array_equal(
        bits(whole), bits(mgx.to_grid(da.round(), 1.0)))


def unnamed_latitude():
    da = field(dims=("time", "row", "lon"))
    da["row"].attrs = {}
    return da


@pytest.mark.parametrize("call, error, words", [
    (lambda: mgx.to_grid(unnamed_latitude(), 0.5), ValueError,
     "no latitude found in the source: looked for a dimension named 'lat' "
     "or 'latitude'"),
    (lambda: mgx.to_grid(field(), 0.5, lon="x"), ValueError,
     "the source has no dimension 'x' .lon='x'."),
    (lambda: mgx.to_grid(field(), 0.5, lat="lon"), ValueError,
     "the dimension 'lon' as both its latitude and its longitude"),
    # "lat" itself would be taken first, as the tools take it.
    (lambda: mgx.to_grid(
        field().rename(lat="Lat").expand_dims(latitude=[0.0]), 0.5),
     ValueError, "more than one latitude dimension"),
    (lambda: mgx.to_grid(field().drop_vars("lon"), 0.5), ValueError,
     "the longitude dimension 'lon' of the source has no coordinate values; "
     "longitudes that its Dataset holds as a data variable become a "
     "coordinate with ds.set_coords"),
    # Rotated-pole and curvilinear grids, as a source or as a target.
    (lambda: mgx.to_grid(rotated_pole(), 0.5), ValueError,
     "^the source holds rotated-pole coordinates .'rlat' has the "
     "standard_name 'grid_latitude'.; only geographic latitude/longitude "
     "grids are regridded$"),
    (lambda: mgx.to_grid(field(), rotated_pole()), ValueError,
     "^the target holds rotated-pole coordinates"),
    (lambda: mgx.to_grid(
        xr.Dataset({"tas": field().assign_attrs(grid_mapping="crs"),
                    "crs": ((), 0, {"grid_mapping_name":
                                    "rotated_latitude_longitude"})}), 0.5),
     ValueError, "^the source holds rotated-pole coordinates .its "
     "grid_mapping 'crs' is 'rotated_latitude_longitude'.; only geographic"),
    (lambda: mgx.to_grid(curvilinear(), 0.5), ValueError,
     r"^the source holds two-dimensional latitudes .'lat' over \('y', "
     r"'x'\): a rotated or curvilinear grid.; only geographic"),
    (lambda: mgx.Regridder(field(), curvilinear().drop_vars("lat")),
     ValueError, "^the target holds two-dimensional longitudes"),
    (lambda: mgx.to_grid(field(), 0.5, extrapolate="False"), TypeError,
     "^extrapolate must be True or False, not str$"),
    (lambda: mgx.Regridder(field(), 0.5, extrapolate=None), TypeError,
     "^extrapolate must be True or False, not NoneType$"),
    (lambda: mgx.to_grid(field(), "half"), ValueError,
     "^grid = 'half': Resolution should be one of 0.5 or 1.0$"),
    # A text that reads as a file name, of no file.
    (lambda: mgx.to_grid(field(), "grids/europe"), ValueError,
     "^grid = 'grids/europe': Target grid file grids/europe: no such file$"),
    (lambda: mgx.to_grid(field(), pathlib.Path("obs.nc")), ValueError,
     "^grid = 'obs.nc': Target grid file obs.nc: no such file$"),
    (lambda: mgx.to_grid(field(), "box.grid"), ValueError,
     "^grid = 'box.grid': Target grid file box.grid: no such file$"),
    (lambda: mgx.to_grid(field(), "/"), ValueError,
     "^grid = '/': Resolution should be one of 0.5 or 1.0$"),
    (lambda: mgx.to_grid(field(), 0.7), ValueError,
     "^grid = '0.7': Target grid should be 0.5, 1.0, rNxM"),
    (lambda: mgx.to_grid(field(), "1"), ValueError,
     "^grid = '1': Resolution 1 names no grid as written: 0.5 and 1.0 .* "
     "r360x180"),
    (lambda: mgx.to_grid(field(), b"0.5"), ValueError,
     "grid must be 0.5, 1.0"),
    (lambda: mgx.to_grid(field(), {"lat": [0]}), ValueError,
     "the keys 'lat' and 'lon'"),
    (lambda: mgx.to_grid(field(), {"lat": [[0]], "lon": [0]}), ValueError,
     "target latitudes must be one-dimensional"),
    (lambda: mgx.to_grid(field(), {"lat": [0, np.nan], "lon": [0]}),
     ValueError, "Target longitudes and latitudes should be finite"),
    (lambda: mgx.to_grid(field(), 0.5, missing="skip"), ValueError,
     "missing = 'skip': Missing mode should be one of blend, propagate or "
     "fill"),
    # What meshfit refuses, with its message.
    (lambda: mgx.to_grid(field(lat=np.array([0.0, 10, 5])), 0.5),
     ValueError, "^Latitudes should be finite and strictly ascending$"),
    (lambda: mgx.to_grid(field(lat=np.array([0.0])), 0.5), ValueError,
     "^Input has fewer than two latitudes$"),
    (lambda: mgx.to_grid(field(lon=np.array([0.0, 20, 10])), 0.5),
     ValueError, "^Longitudes should be strictly ascending$"),
    (lambda: mgx.to_grid(field(lon=np.arange(0, 400, 20.0)), 0.5),
     ValueError, "^Longitudes should span at most 360 degrees$"),
    (lambda: mgx.to_grid(field().values, 0.5), TypeError,
     "obj must be an xarray DataArray or Dataset, not ndarray"),
    (lambda: mgx.to_grid(field() > 280, 0.5), TypeError,
     "must be real numbers, not bool"),
])
def test_refused_arguments(call, error, words):
    with pytest.raises(error, match=words) as raised:
        call()
    # In latitude and longitude words, never those of the low-level layer.
    assert "src_" not in str(raised.value)
    assert "dst_" not in str(raised.value)
