"""Finding the latitude and longitude axes of an xarray object.

An axis is a dimension and the coordinate that holds its values: usually
the dimension coordinate of the same name, or else a one-dimensional
coordinate (or data variable of a Dataset) along the dimension whose CF
attributes name it. Rotated-pole and curvilinear grids are refused.
"""

from collections import namedtuple

import numpy as np
import xarray as xr

from . import _monthgrid

# What marks an axis, as the grid library's CF vocabulary gives it (the
# file code of the tools reads files by the same rules): the dimension
# names, and the CF attributes of a coordinate (standard_name, the units'
# spellings, axis). keyword is the argument of to_grid that names it.
Rule = namedtuple("Rule", "word keyword names standard_name units axis")


def _rule(word, keyword):
    r = _monthgrid.cf_rule(word)
    return Rule(word, keyword, r["names"], r["standard_name"], r["units"],
                r["axis"])


LATITUDE = _rule("latitude", "lat")
LONGITUDE = _rule("longitude", "lon")

# The dimension and the name of the coordinate that holds its values.
Axis = namedtuple("Axis", "dim coord")


def _text(attrs, key):
    return str(attrs.get(key, ""))


def _says(coord, rule):
    """Whether the CF attributes of a coordinate name the rule's axis."""
    attrs = coord.attrs
    return _monthgrid.cf_attributes_say(
        rule.word, _text(attrs, "standard_name"), _text(attrs, "units"),
        _text(attrs, "axis"))


def _named(dim, rule):
    """Whether a dimension's name says the rule's axis."""
    return _monthgrid.cf_names_axis(rule.word, str(dim))


def _variables(obj):
    """obj's coordinates and, of a Dataset, its data variables: files often
    hold latitude and longitude as data variables beside the data, which
    meshfit reads as the file's "lat" and "lon" all the same."""
    found = list(obj.coords.items())
    if isinstance(obj, xr.Dataset):
        found += list(obj.data_vars.items())
    return found


def _coordinate_of(obj, dim, rule):
    """The name of the coordinate holding the values of dimension dim."""
    if dim in obj.coords:
        return dim
    along = [name for name, c in _variables(obj)
             if c.dims == (dim,) and _says(c, rule)]
    return along[0] if len(along) == 1 else None


# What a rotated grid shows: the grid_mapping_name of a rotated pole (and
# the standard names of its axes, _monthgrid.cf_is_rotated_name).
ROTATED_MAPPING = _monthgrid.CF_ROTATED_MAPPING


def _geographic_only(what):
    return (f"{what}; only geographic latitude/longitude grids are "
            f"regridded")


def _geographic_dim(obj, dim):
    """Whether dim is named as a latitude or longitude, or has a coordinate
    whose attributes say that it is one."""
    for rule in (LATITUDE, LONGITUDE):
        if _named(dim, rule) or (
                dim in obj.coords and _says(obj.coords[dim], rule)):
            return True
    return False


def refuse_non_geographic(obj, what):
    """ValueError when obj lies on a rotated-pole grid (an axis of the
    standard_name grid_latitude or grid_longitude, or a grid_mapping that
    rotates the pole) or holds two-dimensional latitudes or longitudes:
    taken as geographic axes, they would put every value elsewhere."""
    dims = set(obj.dims)
    for name, var in _variables(obj):
        attrs = var.attrs
        standard_name = str(attrs.get("standard_name", "")).lower()
        if (_monthgrid.cf_is_rotated_name(standard_name)
                and set(var.dims) <= dims):
            raise ValueError(_geographic_only(
                f"{what} holds rotated-pole coordinates ({name!r} has the "
                f"standard_name {standard_name!r})"))
        if str(attrs.get("grid_mapping_name", "")) == ROTATED_MAPPING:
            raise ValueError(_geographic_only(
                f"{what} holds rotated-pole coordinates (its grid_mapping "
                f"{name!r} is {ROTATED_MAPPING!r})"))
        # Bounds (lat_bnds over lat and a vertex dimension) run along a
        # geographic axis of their own.
        if (var.ndim < 2 or not set(var.dims) <= dims
                or any(_geographic_dim(obj, d) for d in var.dims)):
            continue
        for rule in (LATITUDE, LONGITUDE):
            # The standard_name or the units: an axis attribute alone does
            # not make two-dimensional coordinates.
            if _monthgrid.cf_attributes_say(rule.word, standard_name,
                                            _text(attrs, "units"), ""):
                raise ValueError(_geographic_only(
                    f"{what} holds two-dimensional {rule.word}s ({name!r} "
                    f"over {var.dims}: a rotated or curvilinear grid)"))


def _looked_for(rule):
    return (f"a dimension named {' or '.join(map(repr, rule.names))}, or a "
            f"coordinate with standard_name {rule.standard_name!r}, units "
            f"{rule.units[0]!r} or axis {rule.axis!r}")


def _set_coords(rule):
    """The hint for values that a DataArray taken out of its Dataset left
    behind."""
    return (f"{rule.word}s that its Dataset holds as a data variable become "
            f"a coordinate with ds.set_coords(name)")


def find_axis(obj, rule, given, what):
    """The Axis of `rule` in obj, or ValueError.

    given is the dimension named by the caller (lat= or lon=), or None.
    """
    dims = tuple(obj.dims)
    if given is not None:
        if given not in dims:
            raise ValueError(
                f"{what} has no dimension {given!r} ({rule.keyword}="
                f"{given!r}); its dimensions are {dims}")
        found = [given]
    else:
        # The name that the monthly grid file gives the axis first, as the
        # tools read their inputs, then the other names of the vocabulary.
        found = [d for d in dims if str(d) == rule.names[0]]
        if not found:
            found = [d for d in dims if _named(d, rule)]
        if not found:
            found = list(dict.fromkeys(
                c.dims[0] for _, c in _variables(obj)
                if c.ndim == 1 and c.dims[0] in dims and _says(c, rule)))
        if not found:
            raise ValueError(
                f"no {rule.word} found in {what}: looked for "
                f"{_looked_for(rule)}; name the dimension with "
                f"{rule.keyword}= ({_set_coords(rule)})")
        if len(found) > 1:
            raise ValueError(
                f"{what} has more than one {rule.word} dimension: "
                f"{tuple(found)}; name the one to use with {rule.keyword}=")
    coord = _coordinate_of(obj, found[0], rule)
    if coord is None:
        raise ValueError(
            f"the {rule.word} dimension {found[0]!r} of {what} has no "
            f"coordinate values; {_set_coords(rule)}")
    return Axis(found[0], coord)


def find_axes(obj, lat, lon, what):
    """The latitude and longitude Axis of obj, which must lie on a
    geographic grid."""
    refuse_non_geographic(obj, what)
    lat_axis = find_axis(obj, LATITUDE, lat, what)
    lon_axis = find_axis(obj, LONGITUDE, lon, what)
    if lat_axis.dim == lon_axis.dim:
        raise ValueError(
            f"{what} has the dimension {lat_axis.dim!r} as both its latitude "
            f"and its longitude; name them with lat= and lon=")
    return lat_axis, lon_axis


def coordinates(v, description):
    """v as a one-dimensional, non-empty numpy array of real numbers, or a
    ValueError that names it as `description` (such as "latitudes of the
    source")."""
    v = np.asarray(v)
    if v.ndim != 1 or v.size == 0:
        raise ValueError(f"the {description} must be one-dimensional and not "
                         f"empty, not of the shape {v.shape}")
    if not np.issubdtype(v.dtype, np.number) or np.iscomplexobj(v):
        raise ValueError(f"the {description} must be real numbers, not "
                         f"{v.dtype}")
    return v


def values(obj, axis, rule, what):
    """The coordinate values of an axis as a one-dimensional numpy array."""
    return coordinates(obj[axis.coord].values, f"{rule.word}s of {what}")
