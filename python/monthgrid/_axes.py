"""Finding the latitude and longitude axes of an xarray object.

An axis is a dimension and the coordinate that holds its values: usually
the dimension coordinate of the same name, or else a one-dimensional
coordinate along the dimension whose CF attributes name it.
"""

from collections import namedtuple

import numpy as np

# What marks an axis: the dimension names, and the CF attributes of a
# coordinate (standard_name, the units' spellings, axis).
Rule = namedtuple("Rule", "word keyword names standard_name units axis")

LATITUDE = Rule(
    "latitude", "lat", ("lat", "latitude"), "latitude",
    ("degrees_north", "degree_north", "degree_n", "degrees_n", "degreen",
     "degreesn"), "Y")
LONGITUDE = Rule(
    "longitude", "lon", ("lon", "longitude"), "longitude",
    ("degrees_east", "degree_east", "degree_e", "degrees_e", "degreee",
     "degreese"), "X")

# The dimension and the name of the coordinate that holds its values.
Axis = namedtuple("Axis", "dim coord")


def _says(coord, rule):
    """Whether the CF attributes of a coordinate name the rule's axis."""
    attrs = coord.attrs
    return (str(attrs.get("standard_name", "")).lower() == rule.standard_name
            or str(attrs.get("units", "")).lower() in rule.units
            or str(attrs.get("axis", "")).upper() == rule.axis)


def _coordinate_of(obj, dim, rule):
    """The name of the coordinate holding the values of dimension dim."""
    if dim in obj.coords:
        return dim
    along = [name for name, c in obj.coords.items()
             if c.dims == (dim,) and _says(c, rule)]
    return along[0] if len(along) == 1 else None


def _looked_for(rule):
    return (f"a dimension named {' or '.join(map(repr, rule.names))}, or a "
            f"coordinate with standard_name {rule.standard_name!r}, units "
            f"{rule.units[0]!r} or axis {rule.axis!r}")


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
        found = [d for d in dims if str(d).lower() in rule.names]
        if not found:
            found = list(dict.fromkeys(
                c.dims[0] for c in obj.coords.values()
                if c.ndim == 1 and c.dims[0] in dims and _says(c, rule)))
        if not found:
            raise ValueError(
                f"no {rule.word} found in {what}: looked for "
                f"{_looked_for(rule)}; name the dimension with "
                f"{rule.keyword}=")
        if len(found) > 1:
            raise ValueError(
                f"{what} has more than one {rule.word} dimension: "
                f"{tuple(found)}; name the one to use with {rule.keyword}=")
    coord = _coordinate_of(obj, found[0], rule)
    if coord is None:
        raise ValueError(
            f"the {rule.word} dimension {found[0]!r} of {what} has no "
            f"coordinate values")
    return Axis(found[0], coord)


def find_axes(obj, lat, lon, what):
    """The latitude and longitude Axis of obj."""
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
