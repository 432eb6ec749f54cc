"""to_grid and Regridder: the regridding of meshfit on xarray objects.

The source grid is planned by the grid library, as meshfit plans it
(_monthgrid.SourcePlan); every slice is then regridded by the grid
library's code of meshfit's methods and --missing modes. This module only
finds the axes and cell bounds, takes the objects apart and puts the
results together.
"""

import math
import sys
import warnings

import numpy as np
import xarray as xr

from . import _axes, _monthgrid, _targets
from ._methods import (EXTRAPOLATE, PROPAGATE, _bounds, _check_method,
                       _Default)

# The attributes under which an undecoded variable names its missing values,
# and the encoding that the result keeps so that to_netcdf marks its missing
# cells as the source file did.
MISSING_KEYS = _monthgrid.CF_MISSING_KEYS


def _check_object(obj, name):
    if not isinstance(obj, (xr.DataArray, xr.Dataset)):
        raise TypeError(f"{name} must be an xarray DataArray or Dataset, not "
                        f"{type(obj).__name__}")


def _stored_missing(da):
    """The missing values that an undecoded variable's attributes name."""
    found = []
    for key in MISSING_KEYS:
        if key in da.attrs:
            value = np.asarray(da.attrs[key])
            if not np.issubdtype(value.dtype, np.number):
                raise ValueError(f"the {key} of {da.name!r} is not a number: "
                                 f"{da.attrs[key]!r}")
            found.extend(float(v) for v in value.ravel())
    return tuple(found)


def _check_values(da):
    dtype = da.dtype
    if (dtype == bool or not np.issubdtype(dtype, np.number)
            or np.issubdtype(dtype, np.complexfloating)):
        raise TypeError(f"the values of {da.name!r} must be real numbers, not "
                        f"{dtype}")


def _along(obj, dims):
    """The names of obj's coordinates that run along any of dims."""
    return [name for name, c in obj.coords.items() if set(c.dims) & dims]


def _markers(missing_values):
    """How the grid library, which knows one missing value, is handed the
    missing values of a variable: the values compared with the cells (NaN
    is missing anyway and equals nothing, so a "_FillValue" of NaN adds
    nothing), the one marker that every missing cell becomes for the
    regridding (the first number among them; -inf when there is none), and
    the missing value of the result (that first number, or NaN)."""
    marked = [v for v in missing_values if not math.isnan(v)]
    if marked:
        return marked, marked[0], marked[0]
    return marked, -math.inf, math.nan


def _note_extrapolation(plan):
    """Warns, as meshfit notes, when the plan extrapolates target rows
    beyond the source's outermost rows and extrapolate= was not given: at
    the caller's line outside this package."""
    note = plan.extrapolation_note()
    if note is None:
        return
    level, frame = 1, sys._getframe()
    while frame is not None and frame.f_globals.get(
            "__name__", "").startswith(__package__ + "."):
        level, frame = level + 1, frame.f_back
    warnings.warn(f"{note}; extrapolate=False leaves them missing, "
                  f"extrapolate=True extrapolates them without this warning",
                  UserWarning, stacklevel=level)


class _Slices:
    """What runs on every block of slices (..., lat, lon): the grid
    library's regridding through the plan, in a missing mode parsed once.
    Picklable, so that Dask ships it to the workers of a cluster."""

    def __init__(self, plan, mode, missing_values, extrapolate,
                 min_coverage):
        self.plan = plan
        self.mode = mode
        self.marked, self.marker, self.result_missing = _markers(
            missing_values)
        self.extrapolate = extrapolate
        self.min_coverage = min_coverage

    def __call__(self, data):
        return self.plan.regrid(data, self.mode, self.marked, self.marker,
                                self.result_missing, self.extrapolate,
                                self.min_coverage)


class Regridder:
    """Regrids xarray objects on one source grid onto one target grid.

    ``Regridder(source, grid)`` finds the latitude and longitude of
    ``source`` and plans its grid once, as ``meshfit`` plans its input;
    ``rg(obj)`` then regrids any DataArray or Dataset on the same source
    grid, without planning again. The arguments are those of ``to_grid``.

    >>> import numpy as np, xarray as xr
    >>> import monthgrid.xarray as mgx
    >>> src = xr.DataArray(
    ...     np.array([[0, 10, 20, 30], [100, 110, 120, 130]], np.float32),
    ...     coords={"lat": [-45.0, 45.0], "lon": [-180.0, -90, 0, 90]},
    ...     dims=("lat", "lon"))
    >>> rg = mgx.Regridder(src, {"lat": [0.0], "lon": [-135.0, 0, 135]})
    >>> rg
    Regridder(2 x 4 onto 1 x 3, missing='propagate', extrapolate=True)
    >>> rg(src).values
    array([[55., 70., 65.]], dtype=float32)
    >>> rg(src * 2).values
    array([[110., 140., 130.]], dtype=float32)
    """

    def __init__(self, source, grid, *, method="bilinear", missing=PROPAGATE,
                 lat=None, lon=None, extrapolate=EXTRAPOLATE,
                 min_coverage=None):
        _check_object(source, "source")
        _check_method(method, missing, extrapolate, min_coverage)
        self.method = method
        self.min_coverage = min_coverage
        if isinstance(missing, _Default):
            missing = missing.value
        extrapolate_given = not isinstance(extrapolate, _Default)
        if not extrapolate_given:
            extrapolate = extrapolate.value
        if not isinstance(extrapolate, (bool, np.bool_)):
            # A string such as "False" would be taken as true.
            raise TypeError(f"extrapolate must be True or False, not "
                            f"{type(extrapolate).__name__}")
        # Refuses a name that meshfit's --missing refuses, as ValueError.
        self._mode = _monthgrid.missing_mode(missing)
        self._names = (lat, lon)
        lat_axis, lon_axis = _axes.find_axes(source, lat, lon, "the source")
        self._source_lat = _axes.values(source, lat_axis, _axes.LATITUDE,
                                        "the source")
        self._source_lon = _axes.values(source, lon_axis, _axes.LONGITUDE,
                                        "the source")
        self._source_attrs = (dict(source[lat_axis.coord].attrs),
                              dict(source[lon_axis.coord].attrs))
        self._target = _targets.target_of(grid)
        # The cell methods take the cells' bounds where source or target
        # carry them; bilinear works on the points.
        bounds = [None] * 4
        if method != "bilinear":
            bounds[:2] = (_bounds(source, lat_axis), _bounds(source, lon_axis))
            if isinstance(grid, (xr.DataArray, xr.Dataset)):
                bounds[2:] = (_bounds(grid, a) for a in _axes.find_axes(
                    grid, None, None, "the target"))
        # Refuses what meshfit refuses, with its message, as ValueError.
        self._plan = _monthgrid.SourcePlan(self._source_lat, self._source_lon,
                                           self._target.lat, self._target.lon,
                                           method, *bounds)
        self.missing = missing
        self.extrapolate = bool(extrapolate)
        if not extrapolate_given:
            _note_extrapolation(self._plan)

    @property
    def lat(self):
        """The target latitudes, in the order given."""
        return self._target.lat

    @property
    def lon(self):
        """The target longitudes, in the order and convention given."""
        return self._target.lon

    def __repr__(self):
        if self.method == "bilinear":
            options = (f"missing={self.missing!r}, "
                       f"extrapolate={self.extrapolate}")
        else:
            options = f"method={self.method!r}"
            if self.min_coverage is not None:
                options += f", min_coverage={self.min_coverage!r}"
        return (f"Regridder({self._source_lat.size} x "
                f"{self._source_lon.size} onto {self._target.lat.size} x "
                f"{self._target.lon.size}, {options})")

    def __call__(self, obj):
        """Regrids obj, a DataArray or Dataset on the planned source grid."""
        _check_object(obj, "obj")
        lat_axis, lon_axis = self._axes_of(obj)
        if isinstance(obj, xr.DataArray):
            return self._regrid_array(obj, lat_axis, lon_axis)
        return self._regrid_dataset(obj, lat_axis, lon_axis)

    def _axes_of(self, obj):
        """obj's axes, which must hold the planned source coordinates."""
        if isinstance(obj, xr.Dataset):
            what = "the Dataset"
        else:
            what = "the object" if obj.name is None else repr(obj.name)
        axes = _axes.find_axes(obj, *self._names, what)
        rules = (_axes.LATITUDE, _axes.LONGITUDE)
        planned = (self._source_lat, self._source_lon)
        for axis, rule, source in zip(axes, rules, planned):
            given = np.asarray(_axes.values(obj, axis, rule, what),
                               np.float32)
            if given.shape != source.shape or not np.array_equal(
                    given, np.asarray(source, np.float32)):
                raise ValueError(
                    f"{what} lies on another grid than the Regridder's "
                    f"source: its {given.size} {rule.word}s are not the "
                    f"{source.size} of the source")
        return axes

    def _coordinates(self, lat_axis, lon_axis):
        """The result's coordinates: the target's, with its attributes or
        else with the source's (less a bounds variable, which is dropped)."""
        coords = {}
        for axis, values, attrs, source_attrs in (
                (lat_axis, self._target.lat, self._target.lat_attrs,
                 self._source_attrs[0]),
                (lon_axis, self._target.lon, self._target.lon_attrs,
                 self._source_attrs[1])):
            if attrs is None:
                attrs = {k: v for k, v in source_attrs.items() if k != "bounds"}
            coords[axis.coord] = (axis.dim, values, attrs)
        return coords

    def _regrid_array(self, da, lat_axis, lon_axis):
        _check_values(da)
        grid_dims = {lat_axis.dim, lon_axis.dim}
        bare = da.drop_vars(_along(da, grid_dims))
        if bare.chunks is not None:
            # The grid library regrids whole grids: chunks along latitude or
            # longitude are merged, chunks along other dimensions stay.
            bare = bare.chunk({lat_axis.dim: -1, lon_axis.dim: -1})
        slices = _Slices(self._plan, self._mode, _stored_missing(da),
                         self.extrapolate, float(self.min_coverage or 0.0))
        nlat, nlon = self._target.shape()
        result = xr.apply_ufunc(
            slices,
            bare,
            input_core_dims=[[lat_axis.dim, lon_axis.dim]],
            output_core_dims=[[lat_axis.dim, lon_axis.dim]],
            exclude_dims=grid_dims,
            dask="parallelized",
            output_dtypes=[np.float32],
            dask_gufunc_kwargs={
                "output_sizes": {lat_axis.dim: nlat, lon_axis.dim: nlon}},
            keep_attrs=True,
        )
        result = result.transpose(*da.dims).assign_coords(
            self._coordinates(lat_axis, lon_axis))
        result.encoding = {k: da.encoding[k] for k in MISSING_KEYS
                           if k in da.encoding}
        return result

    def _regrid_dataset(self, ds, lat_axis, lon_axis):
        grid_dims = {lat_axis.dim, lon_axis.dim}
        regridded, dropped = {}, _along(ds, grid_dims)
        for name, var in ds.data_vars.items():
            if grid_dims <= set(var.dims):
                regridded[name] = self._regrid_array(var, lat_axis, lon_axis)
            elif grid_dims & set(var.dims):
                dropped.append(name)  # along one axis only: bounds, weights
        result = ds.drop_vars(dropped + list(regridded)).assign(regridded)
        result = result[[n for n in ds.data_vars if n in result.data_vars]]
        result.attrs = dict(ds.attrs)
        result.encoding = dict(ds.encoding)
        return result


def to_grid(obj, grid, *, method="bilinear", missing=PROPAGATE, lat=None,
            lon=None, extrapolate=EXTRAPOLATE, min_coverage=None):
    """Regrids a DataArray or Dataset onto a target grid as ``meshfit`` does.

    ``to_grid(obj, 0.5)`` gives, bit for bit, the values that ``meshfit
    0.5`` writes for the same data, on every source grid that ``meshfit``
    takes, and so for every target that ``meshfit``'s ``<res>`` names, with
    the same ``method``; NaN stands where ``meshfit`` writes -999.0.

    Parameters
    ----------
    obj : xarray.DataArray or xarray.Dataset
        The data. Of a Dataset, every data variable with both a latitude
        and a longitude dimension is regridded; the others are kept, except
        those that run along only one of the two (bounds, weights), which
        are dropped, as are coordinates along latitude or longitude other
        than the two axes' own.
    grid : number, str, path, xarray object or mapping
        The target: 0.5 or 1.0 for ``meshfit``'s grids (the 1.0 degree
        grid's latitudes run from -89.75 to 89.25); any text that
        ``meshfit``'s ``<res>`` takes, read by the same parser: a grid name
        such as ``"r360x180"`` (whose rows run from -89.5), another
        resolution in degrees that divides 180 (``0.25``, ``"2.5"``), the
        path of a grid description file (``gridtype = lonlat`` or
        ``gaussian``) or of a netCDF file whose grid is taken; a DataArray
        or Dataset whose latitude and longitude coordinates are the target
        (as ``interp_like``); or ``{"lat": values, "lon": values}``.
        Targets in any order and longitude convention (-180 .. 180, beyond
        360) come out in that order, each cell computed as the same cell of
        the ascending 0 .. 360 target. A target that does not span the
        globe is a regional box and gets only its cells.
    method : {"bilinear", "conservative", "nearest"}
        ``meshfit``'s ``--method``. ``"bilinear"`` interpolates between the
        four source points around each target (temperatures and other
        smooth fields). ``"conservative"`` gives each target the
        area-weighted mean of the non-missing source area under it, so that
        area integrals are kept (precipitation, radiation, other fluxes and
        amounts); ``"nearest"`` copies the source cell that holds the
        target point (land-sea masks, classes, codes). Both take the cells'
        edges halfway between the coordinates, or from CF bounds: a
        coordinate's "bounds" attribute, or a variable "lat_bnds" /
        "lon_bnds", held by the Dataset (of a DataArray: among its
        coordinates), of the source and of an xarray target.
    missing : {"propagate", "fill", "blend"}
        Bilinear only (default ``"propagate"``): ``meshfit``'s
        ``--missing``. Missing cells are NaN and, in a
        variable that xarray did not decode (``mask_and_scale=False``),
        cells equal to its "_FillValue" or "missing_value" attribute.
        ``"propagate"``: a target cell is missing when any of its four
        source cells is. ``"fill"``: the source's missing extent is kept,
        the values near it come from the gap-filled source. ``"blend"``:
        missing cells are values (NaN still spreads to its neighbours).
        A missing result cell is NaN, or in undecoded data the variable's
        "_FillValue" (else its "missing_value").
    lat, lon : str, optional
        The names of the latitude and longitude dimensions, when neither
        their names ("lat", "latitude", "lon", "longitude") nor their
        coordinates' CF attributes (standard_name, units, axis) say so. Of
        a Dataset, a one-dimensional data variable along the dimension
        whose attributes say so is taken as its coordinate.
    extrapolate : bool
        Bilinear only (default True): True extrapolates targets beyond the
        outermost source latitudes from the two outermost rows, as
        ``meshfit`` does; False makes them missing. When it is not given
        and target rows lie beyond the source's outermost latitudes, a
        ``UserWarning`` says how many and where, as ``meshfit`` notes it;
        ``extrapolate=True`` extrapolates without the warning.
    min_coverage : float, optional
        Conservative only, ``meshfit``'s ``--min-coverage``: a target is
        missing where less than this fraction (0 < F <= 1) of its area is
        covered by non-missing source cells. By default any non-missing
        area gives a value. With the cell methods a missing source cell
        never takes part: the result is missing where no source value
        reaches.

    Returns
    -------
    The same kind of object, with the source's dimension names and order,
    name and attributes, and the "_FillValue" and "missing_value" of its
    encoding (packing such as scale_factor is not kept: the values are
    new). The target coordinates replace the source's. Values are float32:
    float64 and integer data are computed in float32, the grid library's
    precision. A Dask-backed object stays lazy and is computed chunk by
    chunk (also on a ``dask.distributed`` cluster); chunks along latitude
    or longitude are merged into one. Write it computed,
    ``.compute().to_netcdf(path)``: a lazy ``to_netcdf`` of data read from
    a netCDF file can deadlock in the installed xarray's locks (the
    package's docs/python.md, "Writing a Dask result").

    Raises
    ------
    ValueError
        Axes that cannot be found, a source or target on a rotated-pole or
        curvilinear grid (only geographic latitude/longitude grids are
        regridded), a target that is none of the above, a source grid or
        bounds that ``meshfit`` refuses (with its message), an unknown
        ``method`` or ``missing``, options of one method given with
        another.
    TypeError
        obj not an xarray object; values that are not real numbers;
        ``extrapolate`` not a bool.

    Examples
    --------
    >>> import numpy as np, xarray as xr
    >>> import monthgrid.xarray as mgx
    >>> da = xr.DataArray(
    ...     np.array([[0, 10, 20, 30], [100, 110, 120, 130]], np.float32),
    ...     coords={"lat": [45.0, -45.0], "lon": [0.0, 90, 180, 270]},
    ...     dims=("lat", "lon"), name="tas")
    >>> out = mgx.to_grid(da, {"lat": [0.0], "lon": [-45.0, 45.0]})
    >>> out.values
    array([[65., 55.]], dtype=float32)
    >>> out.lon.values
    array([-45.,  45.])
    >>> mgx.to_grid(da, 1.0).shape
    (180, 360)
    """
    _check_object(obj, "obj")
    return Regridder(obj, grid, method=method, missing=missing, lat=lat,
                     lon=lon, extrapolate=extrapolate,
                     min_coverage=min_coverage)(obj)
