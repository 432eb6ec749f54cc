"""The target grid of to_grid and Regridder: a grid that meshfit's <res>
names (0.5, 1.0, "r360x180", 0.25, a grid description file, a netCDF
file), the latitudes and longitudes of an xarray object, or a mapping.

Names and descriptions are read by the grid library, as meshfit reads them
(_monthgrid.grid_name, _monthgrid.grid_description); a netCDF file is
opened with xarray and its axes found as an xarray object's are, each of
its one-dimensional variables taken as a coordinate, as meshfit takes
them.

The coordinates go to the grid library's plan as they are given, in any
order and longitude convention; the plan regrids onto them as onto the
ascending 0 .. 360 target and puts the cells back in the given order.
"""

import os
from collections.abc import Mapping

import numpy as np
import xarray as xr

from . import _axes, _monthgrid


class Target:
    """The target coordinates as given, which are the result's, and their
    attributes (None: the source's)."""

    def __init__(self, lat, lon, lat_attrs=None, lon_attrs=None):
        self.lat, self.lon = lat, lon
        self.lat_attrs, self.lon_attrs = lat_attrs, lon_attrs

    def shape(self):
        return self.lat.size, self.lon.size


def target_of(grid):
    """The Target that to_grid's `grid` argument names."""
    if isinstance(grid, (xr.DataArray, xr.Dataset)):
        lat_axis, lon_axis = _axes.find_axes(grid, None, None, "the target")
        lat = _axes.values(grid, lat_axis, _axes.LATITUDE, "the target")
        lon = _axes.values(grid, lon_axis, _axes.LONGITUDE, "the target")
        return Target(lat, lon, dict(grid[lat_axis.coord].attrs),
                      dict(grid[lon_axis.coord].attrs))
    if isinstance(grid, Mapping):
        if set(grid) != {"lat", "lon"}:
            raise ValueError(
                f"a target mapping holds the keys 'lat' and 'lon', not "
                f"{sorted(map(str, grid))}")
        return Target(_axes.coordinates(grid["lat"], "target latitudes"),
                      _axes.coordinates(grid["lon"], "target longitudes"))
    if isinstance(grid, (str, os.PathLike)):
        return _target_of_text(os.fspath(grid))
    if isinstance(grid, (bytes, bool, np.bool_)) or not (
            np.isscalar(grid) and np.issubdtype(type(grid), np.number)):
        raise ValueError(
            f"grid must be 0.5, 1.0, a resolution in degrees, a grid name "
            f"such as 'r360x180', the path of a grid description or netCDF "
            f"file, an xarray object with latitude and longitude "
            f"coordinates, or a mapping {{'lat': ..., 'lon': ...}}, not "
            f"{type(grid).__name__}")
    # A resolution in degrees: meshfit's own grids for 0.5 and 1.0, any
    # other value as its shortest decimal text in its own precision
    # (float32 0.1 is "0.1").
    texts = {float(t): t for t in _monthgrid.resolutions()}
    value = grid if isinstance(grid, np.floating) else float(grid)
    return _target_of_text(texts.get(
        float(value), np.format_float_positional(value, trim="-")))


def _no_such_file(path):
    """Whether no file of the name path exists, as against one that may
    not be looked at."""
    try:
        os.stat(path)
    except (FileNotFoundError, NotADirectoryError):
        return True
    except (OSError, ValueError):
        return False
    return False


def _target_of_text(text):
    """The Target that a text names, as meshfit's <res>."""
    try:
        named = _monthgrid.grid_name(text)
        if named is not None:
            return Target(*named)
        if not os.path.isfile(text):
            raise ValueError(_monthgrid.unread_target_fault(
                text, not _no_such_file(text)))
        with open(text, "rb") as f:
            head = f.read(4)
        if head[:3] == b"CDF" or head == b"\x89HDF":
            with xr.open_dataset(text, decode_times=False,
                                 mask_and_scale=False) as ds:
                # Every one-dimensional variable of the file may hold an
                # axis, as meshfit reads a target file.
                return target_of(ds.set_coords(
                    [n for n, v in ds.data_vars.items() if v.ndim == 1]))
        with open(text, "rb") as f:
            content = f.read()
        described = None
        if b"\0" not in content:
            described = _monthgrid.grid_description(
                content.decode("utf-8", "replace"))
        if described is None:
            raise ValueError(_monthgrid.GRID_FORMS)
        return Target(*described)
    except ValueError as e:
        raise ValueError(f"grid = {text!r}: {e}") from None
