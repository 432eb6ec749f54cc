"""monthgrid on xarray objects: regridding as meshfit does it, and the
grid operations named by their dimensions.

``to_grid(obj, grid)`` puts a DataArray or Dataset onto meshfit's 0.5 or
1.0 degree grid (or any other target) with meshfit's own arithmetic, on
every global source grid that meshfit takes: rows from north to south,
longitudes from -180 or beyond 360, a repeated seam column, a first
longitude above 0. ``Regridder(source, grid)`` plans a source grid once and
regrids any number of objects on it:

>>> import numpy as np, xarray as xr
>>> import monthgrid.xarray as mgx
>>> lat = np.arange(88.75, -90, -2.5)             # north to south
>>> lon = np.arange(-180, 180, 2.5)               # from -180
>>> tas = xr.DataArray(
...     np.full((2, lat.size, lon.size), 280, np.float32),
...     coords={"time": [1, 2], "lat": lat, "lon": lon},
...     dims=("time", "lat", "lon"), name="tas", attrs={"units": "K"})
>>> half = mgx.to_grid(tas, 0.5)
>>> half.sizes["lat"], half.sizes["lon"], float(half.lon[0]), half.attrs
(360, 720, 0.25, {'units': 'K'})
>>> bool((half == 280).all())
True

The other functions take a DataArray and the names of its column
dimension ``x`` and row dimension ``y`` (by default "lon" and "lat", as in
the suite's monthly grid files), run the operation of the same name in
``monthgrid`` on every (y, x) slice through ``xarray.apply_ufunc``, and
carry the coordinates over. Their source coordinates must already ascend:

>>> da = xr.DataArray(np.zeros((12, 2, 4), np.float32),
...                   coords={"lat": [-45.0, 45.0], "lon": [0.0, 90, 180, 270]},
...                   dims=("time", "lat", "lon"))
>>> mgx.regrid_circular_x(da, lon=np.arange(0.5, 360), lat=[0.0],
...                       x_max=360.0).shape
(12, 1, 360)

A DataArray backed by Dask is computed lazily, chunk by chunk and in
parallel (``dask="parallelized"``). ``to_grid`` merges chunks along
latitude and longitude; for the other functions, chunk along the other
dimensions (time, levels) and keep each of ``x`` and ``y`` in one chunk.
With a ``dask.distributed`` client the chunks run on the cluster's workers,
which is how a series that outgrows one process is spread over many.

The arguments are checked when the function is called, so a wrong
coordinate raises at once rather than when the result is computed.
"""

import numpy as np
import xarray as xr

import monthgrid as _mg
from monthgrid._climatology import anomalies, climatology
from monthgrid._regridder import Regridder, to_grid

__all__ = [
    "to_grid",
    "Regridder",
    "climatology",
    "anomalies",
    "regrid",
    "regrid_circular_x",
    "regrid_average",
    "regrid_discrete",
    "fix_missing",
    "flip_rows",
    "rotate",
]


def _check_dims(da, x, y):
    if x == y:
        raise ValueError(f"x and y name the same dimension {x!r}")
    for name in (x, y):
        if name not in da.dims:
            raise ValueError(
                f"{name!r} is not a dimension of the array; its dimensions "
                f"are {da.dims}"
            )


def _apply(function, da, x, y, kwargs, new_sizes=None):
    """Runs function(slices, **kwargs) over the (y, x) slices of da.

    With new_sizes (rows, columns) the result's y and x dimensions take
    those sizes and lose their coordinates.
    """
    # One slice of zeros goes through the operation now: it checks every
    # argument and gives the result's dtype.
    probe = function(np.zeros((da.sizes[y], da.sizes[x]), da.dtype), **kwargs)
    options = {}
    if new_sizes is not None:
        options["exclude_dims"] = {x, y}
        options["dask_gufunc_kwargs"] = {
            "output_sizes": {y: new_sizes[0], x: new_sizes[1]}
        }
    result = xr.apply_ufunc(
        function,
        da,
        input_core_dims=[[y, x]],
        output_core_dims=[[y, x]],
        kwargs=kwargs,
        dask="parallelized",
        output_dtypes=[probe.dtype],
        keep_attrs=True,
        **options,
    )
    return result.transpose(*da.dims)


def _regrid(function, da, coords, coords_kwargs, x, y, **extra):
    _check_dims(da, x, y)
    new = dict(coords or {}, **coords_kwargs)
    unknown = set(new) - {x, y}
    if unknown:
        raise ValueError(
            f"new coordinates are given for {sorted(unknown)}, but the grid's "
            f"dimensions are x={x!r} and y={y!r}"
        )
    for name in (x, y):
        if name not in new:
            raise ValueError(f"no new coordinates for {name!r}")
        if name not in da.coords:
            raise ValueError(f"the array has no coordinate {name!r}")
    dst_x = np.asarray(new[x])
    dst_y = np.asarray(new[y])
    kwargs = dict(
        src_x=da[x].values, src_y=da[y].values, dst_x=dst_x, dst_y=dst_y,
        **extra,
    )
    result = _apply(function, da, x, y, kwargs, (dst_y.size, dst_x.size))
    return result.assign_coords(
        {
            x: (x, dst_x, da[x].attrs),
            y: (y, dst_y, da[y].attrs),
        }
    )


def regrid(da, coords=None, *, x="lon", y="lat", **coords_kwargs):
    """Bilinear regridding (``monthgrid.regrid``) onto new coordinates.

    The new column and row coordinates are given as a mapping ``coords``
    or as keyword arguments named after the dimensions, for example
    ``regrid(da, lon=new_lon, lat=new_lat)``. The source coordinates are the
    array's own coordinates along ``x`` and ``y``. The result is float32
    and keeps the array's name, attributes and other coordinates.
    """
    return _regrid(_mg.regrid, da, coords, coords_kwargs, x, y)


def regrid_circular_x(da, coords=None, *, x_max, x="lon", y="lat",
                      **coords_kwargs):
    """Bilinear regridding with wrap-around in x (``monthgrid.regrid_circular_x``).

    As ``regrid``, with ``x_max`` the end of the circular x axis, 360 for
    longitudes that start at 0: ``regrid_circular_x(da, lon=new_lon,
    lat=new_lat, x_max=360.0, x="lon", y="lat")``.
    """
    return _regrid(_mg.regrid_circular_x, da, coords, coords_kwargs, x, y,
                   x_max=x_max)


def regrid_average(da, coords=None, *, x="lon", y="lat", **coords_kwargs):
    """Area-weighted regridding (``monthgrid.regrid_average``), as ``regrid``."""
    return _regrid(_mg.regrid_average, da, coords, coords_kwargs, x, y)


def regrid_discrete(da, coords=None, *, x="lon", y="lat", **coords_kwargs):
    """Nearest-source regridding (``monthgrid.regrid_discrete``), as ``regrid``.

    float32, int32 and bool arrays keep their dtype.
    """
    return _regrid(_mg.regrid_discrete, da, coords, coords_kwargs, x, y)


def fix_missing(da, missing, *, x="lon", y="lat"):
    """Fills missing cells (``monthgrid.fix_missing``); coordinates stay."""
    _check_dims(da, x, y)
    return _apply(_mg.fix_missing, da, x, y, {"missing": missing})


def flip_rows(da, *, x="lon", y="lat"):
    """Reverses the rows (``monthgrid.flip_rows``), and the y coordinate
    with them, so every value keeps its coordinates."""
    _check_dims(da, x, y)
    result = _apply(_mg.flip_rows, da, x, y, {})
    flipped = da.isel({y: slice(None, None, -1)})
    return result.assign_coords(flipped.coords)


def rotate(da, shift, *, x="lon", y="lat"):
    """Shifts every row circularly by ``shift`` columns (``monthgrid.rotate``),
    and the x coordinate with it, as ``DataArray.roll`` with its
    coordinates: every value keeps its coordinates."""
    _check_dims(da, x, y)
    result = _apply(_mg.rotate, da, x, y, {"shift": shift})
    rolled = da.roll({x: shift}, roll_coords=True)
    return result.assign_coords(rolled.coords)
