"""The options of to_grid and Regridder that choose a method, checked as
meshfit checks --method and --min-coverage, and the CF cell bounds that the
cell methods take from a source or a target."""

import numpy as np
import xarray as xr

from . import _monthgrid

METHODS = _monthgrid.REMAP_METHODS


class _Default:
    """The default of an option that only bilinear takes, told apart from
    the same value given."""

    def __init__(self, value):
        self.value = value

    def __repr__(self):
        return repr(self.value)


PROPAGATE = _Default("propagate")
EXTRAPOLATE = _Default(True)


def _check_method(method, missing, extrapolate, min_coverage):
    """Refuses what meshfit refuses of --method and --min-coverage, and the
    options of one method given with another, as ValueError."""
    if not isinstance(method, str) or method not in METHODS:
        raise ValueError(f"method = {method!r}: "
                         f"{_monthgrid.REMAP_METHOD_REFUSAL}")
    if method != "bilinear" and (missing is not PROPAGATE
                                 or extrapolate is not EXTRAPOLATE):
        raise ValueError("missing and extrapolate are options of "
                         "method='bilinear'")
    if min_coverage is None:
        return
    if method != "conservative":
        raise ValueError("min_coverage is an option of "
                         "method='conservative'")
    if (isinstance(min_coverage, (bool, np.bool_))
            or not isinstance(min_coverage, (int, float, np.number))
            or not 0 < min_coverage <= 1):
        raise ValueError(f"min_coverage = {min_coverage!r}: "
                         f"{_monthgrid.MIN_COVERAGE_REFUSAL}")


def _bounds(obj, axis):
    """The CF bounds of obj's coordinate axis.coord, (n, 2), or None: the
    variable that its "bounds" attribute names (which obj must hold), else
    a variable "<coordinate>_bnds" when obj holds one."""
    coord = obj[axis.coord]
    # xarray's decode_coords="all" moves the attribute into the encoding.
    key = _monthgrid.CF_BOUNDS
    named = coord.attrs.get(key, coord.encoding.get(key))
    name = (named if named is not None else
            _monthgrid.cf_default_bounds(str(axis.coord)))
    held = obj.variables if isinstance(obj, xr.Dataset) else obj.coords
    if name not in held:
        if named is not None:
            hint = ("" if isinstance(obj, xr.Dataset) else
                    "; regrid the Dataset that holds them")
            raise ValueError(f"the coordinate {axis.coord!r} names the bounds "
                             f"{name!r}, which the object lacks{hint}")
        return None
    values = np.asarray(held[name].values)
    if values.shape != (coord.size, 2) or not np.issubdtype(
            values.dtype, np.number):
        raise ValueError(f"the bounds {name!r} of {axis.coord!r} should be "
                         f"numbers of the shape ({coord.size}, 2)")
    return values.astype(np.float64)
