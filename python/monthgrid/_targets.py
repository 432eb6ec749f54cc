"""The target grid of to_grid and Regridder: meshfit's 0.5 or 1.0 degree
grid, the latitudes and longitudes of an xarray object, or a mapping.

The coordinates go to the grid library's plan as they are given, in any
order and longitude convention; the plan regrids onto them as onto the
ascending 0 .. 360 target and puts the cells back in the given order.
"""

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
    if isinstance(grid, (str, bytes, bool, np.bool_)) or not np.isscalar(grid):
        raise ValueError(
            f"grid must be 0.5, 1.0, an xarray object with latitude and "
            f"longitude coordinates, or a mapping {{'lat': ..., 'lon': ...}}, "
            f"not {type(grid).__name__}")
    # A resolution of meshfit: its target coordinates, float32.
    text = {0.5: "0.5", 1.0: "1.0"}.get(grid)
    if text is None:
        raise ValueError(f"grid = {grid!r}: Resolution should be one of 0.5 "
                         f"or 1.0")
    return Target(*_monthgrid.resolution(text))
