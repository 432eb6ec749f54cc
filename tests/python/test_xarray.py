"""monthgrid.xarray's grid operations: coordinates carried over, and a
chunked series regridded on a local dask.distributed cluster (also by
to_grid), bit for bit as in memory."""

import numpy as np
import pytest
import xarray as xr

import monthgrid as mg
import monthgrid.xarray as mgx

NEW_LON = np.arange(0.25, 360, 0.5)
NEW_LAT = np.arange(-89.75, 90, 0.5)


def series(months=24):
    lat = np.linspace(-87.5, 87.5, 36)
    lon = np.arange(0, 360, 5.0)
    rng = np.random.default_rng(7)
    values = rng.normal(size=(months, lat.size, lon.size)).astype(np.float32)
    return xr.DataArray(
        values,
        coords={
            "time": np.arange(1, months + 1),
            "lat": ("lat", lat, {"units": "degrees_north"}),
            "lon": ("lon", lon, {"units": "degrees_east"}),
        },
        dims=("time", "lat", "lon"),
        name="tas",
        attrs={"units": "K"},
    )


def bits(a):
    return np.asarray(a).view(np.uint32)


def test_regrid_carries_coordinates_over():
    da = series(3)
    out = mgx.regrid_circular_x(da, lon=NEW_LON, lat=NEW_LAT, x_max=360.0,
                                x="lon", y="lat")
    assert out.dims == da.dims and out.shape == (3, 360, 720)
    assert out.name == "tas" and out.attrs == {"units": "K"}
    np.testing.assert_array_equal(out.lon, NEW_LON)
    np.testing.assert_array_equal(out.lat, NEW_LAT)
    np.testing.assert_array_equal(out.time, da.time)
    assert out.lon.attrs == {"units": "degrees_east"}
    expected = mg.regrid_circular_x(da.values, da.lon, da.lat, NEW_LON,
                                    NEW_LAT, 360.0)
    np.testing.assert_array_equal(bits(out), bits(expected))


def test_grid_dimensions_may_stand_anywhere():
    da = series(2).transpose("lon", "time", "lat")
    out = mgx.regrid(da, {"lon": [2.5, 7.5], "lat": [0.0]})
    assert out.dims == ("lon", "time", "lat") and out.shape == (2, 2, 1)
    expected = mg.regrid(da.transpose("time", "lat", "lon").values, da.lon,
                         da.lat, [2.5, 7.5], [0.0])
    np.testing.assert_array_equal(
        bits(out.transpose("time", "lat", "lon")), bits(expected))


def test_flip_and_rotate_move_the_coordinates_with_the_values():
    da = series(2)
    for out in (mgx.flip_rows(da), mgx.rotate(da, 5), mgx.rotate(da, -80)):
        # Every value still stands at its own latitude and longitude.
        np.testing.assert_array_equal(
            bits(out.sel(lat=da.lat, lon=da.lon)), bits(da))


def test_other_operations_follow_the_numpy_functions():
    da = series(2).where(lambda d: d < 1.0, -999.0)
    np.testing.assert_array_equal(
        bits(mgx.fix_missing(da, -999.0)),
        bits(mg.fix_missing(da.values, -999.0)))
    target = {"lon": np.arange(10, 350, 20.0), "lat": np.arange(-80, 81, 20.0)}
    for name in ("regrid_average", "regrid_discrete"):
        expected = getattr(mg, name)(da.values, da.lon, da.lat,
                                     target["lon"], target["lat"])
        np.testing.assert_array_equal(
            bits(getattr(mgx, name)(da, target)), bits(expected))


@pytest.mark.parametrize(
    "call, words",
    [
        (lambda da: mgx.regrid(da, lon=NEW_LON), "no new coordinates for 'lat'"),
        (lambda da: mgx.regrid(da, lon=NEW_LON, lat=NEW_LAT, depth=[1]),
         "depth"),
        (lambda da: mgx.regrid(da, x="longitude", lon=NEW_LON, lat=NEW_LAT),
         "'longitude' is not a dimension"),
        (lambda da: mgx.regrid(da.isel(lat=slice(None, None, -1)), lon=NEW_LON,
                               lat=NEW_LAT),
         "src_y must be strictly ascending"),
        (lambda da: mgx.regrid_circular_x(da, lon=NEW_LON, lat=NEW_LAT,
                                          x_max=355.0),
         "x_max"),
    ],
)
def test_wrong_arguments_raise_at_the_call(call, words):
    # Also for a lazy array: nothing is computed before the check.
    with pytest.raises(ValueError, match=words):
        call(series(4).chunk({"time": 2}))


def test_chunked_series_on_a_local_cluster_equals_the_in_memory_result(
        tmp_path):
    distributed = pytest.importorskip("distributed")
    da = series(24)
    in_memory = mgx.regrid_circular_x(da, lon=NEW_LON, lat=NEW_LAT,
                                      x_max=360.0)
    lazy = mgx.regrid_circular_x(da.chunk({"time": 4}), lon=NEW_LON,
                                 lat=NEW_LAT, x_max=360.0)
    assert lazy.chunks == ((4,) * 6, (360,), (720,))
    # to_grid on a grid from -180, north to south, chunked along latitude
    # too: its plan goes to the workers with the chunks.
    turned = da.isel(lat=slice(None, None, -1)).roll(lon=36, roll_coords=True)
    turned = turned.assign_coords(lon=(turned.lon + 180) % 360 - 180)
    lazy_to_grid = mgx.to_grid(turned.chunk({"time": 4, "lat": 12}), 0.5,
                               missing="fill")
    with distributed.LocalCluster(
            n_workers=2, threads_per_worker=1, processes=True,
            host="127.0.0.1", dashboard_address=None,
            local_directory=str(tmp_path)) as cluster, \
            distributed.Client(cluster) as client, \
            distributed.get_task_stream(client) as tasks:
        computed = lazy.compute()
        computed_to_grid = lazy_to_grid.compute()
        cluster_workers = set(client.scheduler_info()["workers"])
    # The chunks ran in the workers' processes, not in this one.
    workers = {task["worker"] for task in tasks.data}
    assert workers and workers <= cluster_workers
    assert computed.dims == in_memory.dims
    np.testing.assert_array_equal(bits(computed), bits(in_memory))
    xr.testing.assert_identical(computed, in_memory)
    xr.testing.assert_identical(computed_to_grid,
                                mgx.to_grid(turned, 0.5, missing="fill"))
    np.testing.assert_array_equal(bits(computed_to_grid), bits(in_memory))
