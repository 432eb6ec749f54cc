#!/usr/bin/python3
"""Draw one record of a gridded netCDF variable as a PNG world map.

Usage: quicklook.py FILE VAR [RECORD] [-o OUT.png] [--size WIDTHxHEIGHT]

Longitude runs along x and latitude along y, at the file's own coordinate
values (the variables named after the last two dimensions of VAR). Cells of
exactly -999.0, the missing value of the monthly grid files, are drawn grey,
and so are cells equal to a missing value that the variable declares
("_FillValue", "missing_value"). The colour bar names the variable's units
when it has any. It spans the data: a field of whole numbers over a short
range (such as a land-sea mask's categories) or of a few distinct values gets
one colour per value over its full range; another field of whole numbers
gets its full range; in other fields values far outside the bulk take the
end colours. RECORD (default 0) picks the entry along the first of three
dimensions; a two-dimensional variable has none. Without -o the map goes to
FILE with .nc replaced by _VAR_RECORD.png.

Needs matplotlib and the netCDF4 module (Debian: python3-matplotlib and
python3-netcdf4), which belong to the system's /usr/bin/python3.
"""

import argparse
import os
import sys

import matplotlib

matplotlib.use("Agg")  # files only, no display needed
import matplotlib.pyplot as plt  # noqa: E402
import netCDF4  # noqa: E402
import numpy as np  # noqa: E402

MISSING = np.float32(-999.0)
DPI = 100
# A field of whole numbers spanning fewer values than this, or of at most
# FEW_VALUES distinct values, gets one colour per value.
MAX_WHOLE_NUMBER_COLOURS = 64
FEW_VALUES = 12


def size(text):
    """WIDTHxHEIGHT in pixels, each at least 100."""
    try:
        width, height = (int(p) for p in text.lower().split("x"))
    except ValueError:
        raise argparse.ArgumentTypeError(f"not WIDTHxHEIGHT: {text}")
    if width < 100 or height < 100:
        raise argparse.ArgumentTypeError(f"too small: {text}")
    return width, height


def arguments(argv):
    parser = argparse.ArgumentParser(
        prog="quicklook.py",
        description="Draw one record of a gridded netCDF variable as a PNG "
        "world map; cells of -999.0 or of a declared missing value are grey.")
    parser.add_argument("file", metavar="FILE")
    parser.add_argument("var", metavar="VAR")
    parser.add_argument("record", metavar="RECORD", type=int, nargs="?",
                        default=0, help="entry of the first dimension (0)")
    parser.add_argument("-o", "--output", metavar="OUT.png")
    parser.add_argument("--size", type=size, default=(1200, 600),
                        metavar="WIDTHxHEIGHT",
                        help="pixels of the picture (1200x600)")
    return parser.parse_args(argv)


def axis(nc, dim, length):
    """The coordinate values of dimension `dim` (or 0, 1, ... without a
    coordinate variable) and a label naming it with its units."""
    coord = nc.variables.get(dim)
    if coord is None or coord.shape != (length,):
        return np.arange(length, dtype=np.float64), f"{dim} (index)"
    units = getattr(coord, "units", None)
    label = f"{dim} ({units})" if units else dim
    return np.asarray(coord[:], dtype=np.float64), label


def edges(centres):
    """Cell edges halfway between the centres, the outer ones mirrored."""
    if len(centres) == 1:
        return np.array([centres[0] - 0.5, centres[0] + 0.5])
    middle = (centres[:-1] + centres[1:]) / 2
    first = centres[0] - (middle[0] - centres[0])
    last = centres[-1] + (centres[-1] - middle[-1])
    return np.concatenate(([first], middle, [last]))


def colour_range(values):
    """The values that the colours of a continuous scale span, and which
    ends of the colour bar stand for values beyond it ("neither", "min",
    "max" or "both").

    The colours span all values, except those far from the bulk (beyond
    1.5 interquartile ranges outside the quartiles), such as cells that a
    regridding blended with -999.0: these take the end colours, so that the
    rest of the map keeps its contrast.
    """
    if values.size == 0:
        return None, None, "neither"
    q1, q3 = np.percentile(values, [25, 75])
    reach = 1.5 * (q3 - q1)
    low = max(values.min(), q1 - reach)
    high = min(values.max(), q3 + reach)
    if not low < high:
        low, high = values.min(), values.max()
    below, above = values.min() < low, values.max() > high
    extend = {(False, False): "neither", (True, False): "min",
              (False, True): "max", (True, True): "both"}[(below, above)]
    return low, high, extend


def discrete_values(values):
    """The values that get a colour each, ascending, or None for a
    continuous scale: every whole number from the least to the greatest of
    a field of whole numbers over a short range, or the distinct values of
    a field of a few values."""
    if values.size == 0:
        return None
    distinct = np.unique(values)
    whole = bool(np.all(distinct == np.round(distinct)))
    if whole and distinct[-1] - distinct[0] < MAX_WHOLE_NUMBER_COLOURS:
        return np.arange(distinct[0], distinct[-1] + 1)
    if distinct.size <= FEW_VALUES:
        return distinct
    return None


def colour_scale(values):
    """The colour map, the norm, the colour bar's extensions and its ticks
    (None for matplotlib's own) for the shown values."""
    cmap = plt.get_cmap("viridis")
    levels = discrete_values(values)
    if levels is not None:
        # One colour per value, taken evenly from the whole colour map, and
        # bounds halfway between neighbouring values.
        colours = cmap(np.linspace(0, 1, levels.size))
        cmap = matplotlib.colors.ListedColormap(colours)
        if levels.size == 1:
            bounds = np.array([levels[0] - 0.5, levels[0] + 0.5])
        else:
            middle = (levels[:-1] + levels[1:]) / 2
            bounds = np.concatenate(([2 * levels[0] - middle[0]], middle,
                                     [2 * levels[-1] - middle[-1]]))
        norm = matplotlib.colors.BoundaryNorm(bounds, levels.size)
        ticks = levels if levels.size <= FEW_VALUES else None
        return cmap, norm, "neither", ticks
    cmap = cmap.copy()
    if values.size and np.all(values == np.round(values)):
        # Whole numbers over a wide range: all of it.
        low, high, extend = values.min(), values.max(), "neither"
    else:
        low, high, extend = colour_range(values)
    return cmap, matplotlib.colors.Normalize(low, high), extend, None


def declared_missing(var, grid):
    """Where `grid`, as stored, holds a missing value that `var` declares
    in its "_FillValue" or "missing_value" attribute."""
    missing = np.zeros(grid.shape, dtype=bool)
    for name in ("_FillValue", "missing_value"):
        if name not in var.ncattrs():
            continue
        for value in np.atleast_1d(var.getncattr(name)):
            if isinstance(value, (str, bytes)):
                continue
            if np.isnan(value):
                missing |= np.isnan(grid)
            else:
                missing |= grid == np.asarray(value).astype(grid.dtype)
    return missing


def fail(message):
    print(f"quicklook.py: {message}", file=sys.stderr)
    sys.exit(1)


def main(argv):
    args = arguments(argv)
    try:
        nc = netCDF4.Dataset(args.file)
    except OSError as e:
        fail(f"cannot open {args.file}: {e}")
    with nc:
        if args.var not in nc.variables:
            fail(f"{args.file} has no variable {args.var}")
        var = nc.variables[args.var]
        var.set_auto_maskandscale(False)  # the values as stored
        if var.ndim == 3:
            if not 0 <= args.record < var.shape[0]:
                fail(f"record {args.record} is not in 0..{var.shape[0] - 1}")
            grid = var[args.record, :, :]
            what = f"{args.var}, record {args.record}"
        elif var.ndim == 2:
            grid = var[:, :]
            what = args.var
        else:
            fail(f"{args.var} has {var.ndim} dimensions, not 2 or 3")
        lat_dim, lon_dim = var.dimensions[-2:]
        lat, lat_label = axis(nc, lat_dim, var.shape[-2])
        lon, lon_label = axis(nc, lon_dim, var.shape[-1])
        units = getattr(var, "units", None)
        stored = np.asarray(grid)
        missing = declared_missing(var, stored)

    grid = np.asarray(stored, dtype=np.float32)
    cells = np.ma.masked_where(missing | (grid == MISSING), grid)
    shown = cells.compressed()
    shown = shown[np.isfinite(shown)]

    # A quarter pixel more, so that the size in inches times DPI gives the
    # pixels asked for whether it is truncated or rounded.
    width, height = (p + 0.25 for p in args.size)
    fig, ax = plt.subplots(figsize=(width / DPI, height / DPI), dpi=DPI,
                           layout="constrained")
    cmap, norm, extend, ticks = colour_scale(shown)
    cmap.set_bad("grey")
    mesh = ax.pcolormesh(edges(lon), edges(lat), cells, cmap=cmap, norm=norm)
    bar = fig.colorbar(mesh, ax=ax, shrink=0.9, extend=extend, ticks=ticks)
    if units:
        bar.set_label(str(units))
    ax.set_xlabel(lon_label)
    ax.set_ylabel(lat_label)
    ax.set_aspect("equal")
    title = f"{os.path.basename(args.file)}: {what}"
    if shown.size:
        title += f"\nvalues from {shown.min():g} to {shown.max():g}"
    else:
        title += "\nno value but missing cells"
    ax.set_title(title)

    out = args.output
    if out is None:
        stem = args.file[:-3] if args.file.endswith(".nc") else args.file
        out = f"{stem}_{args.var}_{args.record}.png"
    fig.savefig(out, dpi=DPI)
    plt.close(fig)
    print(out)


if __name__ == "__main__":
    main(sys.argv[1:])
