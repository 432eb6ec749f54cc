"""climatology and anomalies: the twelve-month base of a series as climbase
makes it, and the anomalies (or the values again) as anomfold forms them.

The statistics are the grid library's (_monthgrid.month_statistic), over
the records of each calendar month in the order of the series, and so are
the folds (_monthgrid.fold_grids), so the results are the tools' bits, with NaN where the tools write -999.0. A
record's month is that of its date where the time coordinate holds dates
(as xarray decodes them), else that of its place: record k is month
k mod 12 + 1.
"""

import calendar

import numpy as np
import xarray as xr

from . import _monthgrid

OPS = _monthgrid.FOLDS


def _check_object(obj, name):
    if not isinstance(obj, (xr.DataArray, xr.Dataset)):
        raise TypeError(f"{name} must be an xarray DataArray or Dataset, not "
                        f"{type(obj).__name__}")


def _dated(coord):
    return np.issubdtype(coord.dtype, np.datetime64) or (
        coord.dtype == object and coord.size and hasattr(coord.values[0],
                                                         "month"))


def _months_and_years(obj, time):
    """The month (1 .. 12) of every record, and its year (None without
    dates)."""
    if time not in obj.dims:
        raise ValueError(f"{time!r} is not a dimension; the dimensions are "
                         f"{tuple(obj.dims)}")
    n = obj.sizes[time]
    if time in obj.coords and _dated(obj[time]):
        return (np.asarray(obj[time].dt.month), np.asarray(obj[time].dt.year))
    return np.arange(n) % 12 + 1, None


def _as_float(da):
    return da.astype(np.float32) if da.dtype != np.float32 else da


def _statistic(records, stat, min_years):
    # apply_ufunc puts the records' axis last; the library takes it first.
    return _monthgrid.month_statistic(np.moveaxis(records, -1, 0), stat,
                                      min_years)


def _month_of(da, picked, time, stat, min_years):
    sub = _as_float(da.isel({time: picked}))
    if sub.chunks is not None:
        sub = sub.chunk({time: -1})
    return xr.apply_ufunc(_statistic, sub, input_core_dims=[[time]],
                          kwargs={"stat": stat, "min_years": min_years},
                          dask="parallelized", output_dtypes=[np.float32],
                          keep_attrs=True)


def climatology(obj, stat="mean", years=None, min_years=1, *, time="time"):
    """The twelve-month base of a monthly series: for each calendar month
    the statistic ``stat`` ("mean", "std" with divisor n, "std1" with
    divisor n - 1, "min", "max") of its records, cell by cell, over the
    records dated in ``years`` (a pair (first, last), inclusive; the series
    needs dates then) or over all. A cell is NaN where fewer than
    ``min_years`` of its records hold a value. The result has a dimension
    ``month`` of 12 (1 = January) in place of ``time``; a DataArray backed
    by Dask stays lazy, chunk by chunk of the other dimensions."""
    _check_object(obj, "obj")
    if stat not in _monthgrid.MONTH_STATS:
        raise ValueError(_monthgrid.MONTH_STAT_REFUSAL)
    if isinstance(min_years, bool) or not isinstance(
            min_years, (int, np.integer)) or min_years < 1:
        raise ValueError(_monthgrid.MIN_YEARS_REFUSAL)
    months, record_years = _months_and_years(obj, time)
    chosen = np.ones(months.size, bool)
    span = "the series"
    if years is not None:
        if record_years is None:
            raise ValueError(f"years= needs dates, but {time!r} holds none")
        first, last = (int(y) for y in years)
        chosen = (record_years >= first) & (record_years <= last)
        span = f"{first}-{last}"
    picks = []
    for m in range(1, 13):
        picked = np.flatnonzero(chosen & (months == m))
        if picked.size == 0:
            raise ValueError(f"no record of {calendar.month_name[m]} in "
                             f"{span}")
        picks.append(picked)

    def one(da):
        parts = [_month_of(da, p, time, stat, min_years) for p in picks]
        out = xr.concat(parts, dim="month")
        out = out.assign_coords(month=np.arange(1, 13))
        dims = ["month" if d == time else d for d in da.dims]
        return out.transpose(*dims)

    if isinstance(obj, xr.DataArray):
        return one(obj)
    return xr.Dataset({name: one(v) for name, v in obj.data_vars.items()
                       if time in v.dims}, attrs=obj.attrs)


def _fold(values, base, op):
    return _monthgrid.fold_grids(values.astype(np.float32),
                                 base.astype(np.float32), op)


def anomalies(obj, base, op="subtract", *, time="time"):
    """The records of ``obj`` with the base month of each record's month
    subtracted (``op="subtract"``), divided by (``"divide"``, NaN where the
    base is 0) or added (``"add"``), cell by cell in single precision, NaN
    where either is missing: anomfold --subtract, --divide and its default
    with --by-date. ``base`` holds the twelve months along a dimension
    ``month`` (as climatology() gives them) or along ``time``, January
    first."""
    _check_object(obj, "obj")
    if op not in OPS:
        raise ValueError(f"op should be one of {', '.join(OPS)}, not {op!r}")
    if isinstance(base, xr.Dataset) and isinstance(obj, xr.DataArray):
        raise TypeError("base must be a DataArray when obj is one")
    along = "month" if "month" in base.dims else time
    if base.sizes.get(along) != 12:
        raise ValueError(f"base must hold twelve months along {along!r}, "
                         f"not {base.sizes.get(along)}")
    months, _ = _months_and_years(obj, time)
    base = base.rename({along: "month"}) if along != "month" else base
    base = base.drop_vars("month", errors="ignore")
    picked = base.isel(month=xr.DataArray(months - 1, dims=time))
    if time in obj.coords:
        picked = picked.assign_coords({time: obj[time]})

    def one(values, month_base):
        out = xr.apply_ufunc(_fold, values, month_base,
                             kwargs={"op": op}, dask="parallelized",
                             output_dtypes=[np.float32], keep_attrs=True)
        return out.transpose(*values.dims)

    if isinstance(obj, xr.DataArray):
        return one(obj, picked)
    return xr.Dataset({name: one(v, picked[name])
                       for name, v in obj.data_vars.items()
                       if time in v.dims}, attrs=obj.attrs)
