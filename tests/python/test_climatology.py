"""climatology() and anomalies() against cdo's ymon operators and the
climbase and anomfold tools, bit for bit, eagerly and on Dask: series in three calendars
starting in several months, with a gap and missing cells; base periods and
minimum counts of years; the refusals."""

import datetime
import os
import shutil
import subprocess

import cftime
import netCDF4
import numpy as np
import pytest
import xarray as xr

import monthgrid.xarray as mgx

CDO = shutil.which("cdo")
CLIMBASE = os.environ.get("MONTHGRID_CLIMBASE")
ANOMFOLD = os.environ.get("MONTHGRID_ANOMFOLD")
needs_cdo = pytest.mark.skipif(CDO is None, reason="no cdo")
MISSING = np.float32(-999.0)
STATS = {"mean": "ymonmean", "std": "ymonstd", "std1": "ymonstd1",
         "min": "ymonmin", "max": "ymonmax"}


def write_series(path, calendar="standard", start=0, months=50, gap=17,
                 first_year=1990):
    """A series from month `start` (0 = January of first_year) with the
    record `gap` months on left out, random values and missing cells."""
    rng = np.random.default_rng(start + months)
    ks = [k for k in range(start, start + months) if k != start + gap]
    values = (280 + 20 * rng.standard_normal((len(ks), 6, 8))).astype(
        np.float32)
    values[rng.random(values.shape) < 0.15] = MISSING
    values[:, 0, 0] = MISSING
    values[:, 1, 1] = 3.25  # a constant: deviations of 0
    with netCDF4.Dataset(path, "w", format="NETCDF3_CLASSIC") as nc:
        nc.createDimension("lat", 6)
        nc.createDimension("lon", 8)
        nc.createDimension("time", None)
        v = nc.createVariable("lat", "f4", ("lat",))
        v[:] = np.linspace(-50, 50, 6)
        v.units = "degrees_north"
        v = nc.createVariable("lon", "f4", ("lon",))
        v[:] = np.arange(8) * 45.0
        v.units = "degrees_east"
        t = nc.createVariable("time", "f8", ("time",))
        t.units = f"days since {first_year}-01-01"
        t.calendar = calendar
        t[:] = [cftime.date2num(cftime.datetime(first_year + k // 12,
                                                k % 12 + 1, 15,
                                                calendar=calendar),
                                t.units, calendar) for k in ks]
        x = nc.createVariable("tas", "f4", ("time", "lat", "lon"),
                              fill_value=MISSING)
        x.missing_value = MISSING
        x[:] = values
    return path


def cdo_values(tmp_path, *operators):
    out = tmp_path / "cdo.nc"
    subprocess.run([CDO, "-s", "-O", *operators, str(out)], check=True)
    with netCDF4.Dataset(out) as nc:
        nc.set_auto_maskandscale(False)
        return np.asarray(nc["tas"][:])


def climbase(tmp_path, source, *options):
    """The twelve months that the climbase tool writes, or None where the
    tool is not named."""
    if CLIMBASE is None:
        return None
    out = tmp_path / "climbase.nc"
    run = subprocess.run([CLIMBASE, *options, str(source), "tas", str(out)],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stdout
    with netCDF4.Dataset(out) as nc:
        nc.set_auto_maskandscale(False)
        return np.asarray(nc["tas"][:])


def tool_bits(result):
    """A result's bits with -999.0 where it holds NaN, as the tools write."""
    a = np.asarray(result, np.float32).copy()
    a[np.isnan(a)] = MISSING
    return a.view(np.int32)


@needs_cdo
@pytest.mark.parametrize("calendar", ["standard", "noleap", "360_day"])
@pytest.mark.parametrize("start", [0, 3, 10])
def test_climatology_equals_cdo(tmp_path, calendar, start):
    source = write_series(tmp_path / "in.nc", calendar, start)
    with xr.open_dataset(source) as ds:
        for stat, operator in STATS.items():
            eager = mgx.climatology(ds["tas"], stat)
            assert eager.dims == ("month", "lat", "lon")
            reference = cdo_values(tmp_path, operator, str(source))
            np.testing.assert_array_equal(tool_bits(eager),
                                          reference.view(np.int32), stat)
            tool = climbase(tmp_path, source, f"--stat={stat}")
            if tool is not None:
                np.testing.assert_array_equal(tool.view(np.int32),
                                              reference.view(np.int32), stat)
            lazy = mgx.climatology(ds["tas"].chunk({"lat": 2}), stat)
            assert lazy.chunks is not None
            np.testing.assert_array_equal(tool_bits(lazy.compute()),
                                          tool_bits(eager), stat)


@needs_cdo
def test_base_period_and_minimum_years(tmp_path):
    source = write_series(tmp_path / "in.nc", months=72)
    with xr.open_dataset(source) as ds:
        period = mgx.climatology(ds["tas"], years=(1991, 1993))
        reference = cdo_values(tmp_path, "ymonmean", "-selyear,1991/1993",
                               str(source))
        np.testing.assert_array_equal(tool_bits(period),
                                      reference.view(np.int32))
        tool = climbase(tmp_path, source, "--years=1991-1993")
        if tool is not None:
            np.testing.assert_array_equal(tool.view(np.int32),
                                          reference.view(np.int32))
        # With a minimum of five years, a month is missing where fewer
        # than five of its records hold a value, and the mean elsewhere.
        counts = np.stack([np.isfinite(ds["tas"].values[
            ds["time"].dt.month.values == m]).sum(0) for m in range(1, 13)])
        every = mgx.climatology(ds["tas"])
        strict = mgx.climatology(ds["tas"], min_years=5)
        want = np.where(counts >= 5, every.values, np.nan)
        np.testing.assert_array_equal(tool_bits(strict), tool_bits(want))
        tool = climbase(tmp_path, source, "--min-years=5")
        if tool is not None:
            np.testing.assert_array_equal(tool.view(np.int32),
                                          tool_bits(want))
        assert (counts < 5).any() and (counts >= 5).any()


@needs_cdo
def test_anomalies_equal_cdo(tmp_path):
    source = write_series(tmp_path / "in.nc", start=5)
    base_file = tmp_path / "base.nc"
    subprocess.run([CDO, "-s", "-O", "ymonmean", str(source),
                    str(base_file)], check=True)
    with netCDF4.Dataset(base_file, "a") as nc:
        nc["tas"][2, 3, 4] = 0.0  # a zero divisor
    with xr.open_dataset(source) as ds, xr.open_dataset(base_file) as base:
        for op, operator in (("subtract", "ymonsub"), ("divide", "ymondiv"),
                             ("add", "ymonadd")):
            reference = cdo_values(tmp_path, operator, str(source),
                                   str(base_file))
            got = mgx.anomalies(ds["tas"], base["tas"], op)
            np.testing.assert_array_equal(tool_bits(got),
                                          reference.view(np.int32), op)
            if ANOMFOLD is not None:
                out = tmp_path / f"{op}.nc"
                flags = {"subtract": ["--subtract"], "divide": ["--divide"],
                         "add": []}[op]
                run = subprocess.run([ANOMFOLD, *flags, "--by-date",
                                      str(base_file), str(source), "tas",
                                      str(out)], capture_output=True,
                                     text=True)
                assert run.returncode == 0, run.stdout
                with netCDF4.Dataset(out) as nc:
                    nc.set_auto_maskandscale(False)
                    np.testing.assert_array_equal(
                        np.asarray(nc["tas"][:]).view(np.int32),
                        reference.view(np.int32), op)
            lazy = mgx.anomalies(ds["tas"].chunk({"lat": 3}), base["tas"], op)
            np.testing.assert_array_equal(tool_bits(lazy.compute()),
                                          tool_bits(got), op)
        # The base as climatology() gives it, along "month".
        made = mgx.climatology(ds["tas"])
        np.testing.assert_array_equal(
            tool_bits(mgx.anomalies(ds["tas"], made)),
            tool_bits(ds["tas"].values - np.concatenate(
                [made.values[(k + 5) % 12][None] for k in range(
                    ds.sizes["time"] + 1) if k != 17])))


def test_refusals():
    lat, lon = [0.0, 1.0], [0.0, 1.0]
    plain = xr.DataArray(np.zeros((30, 2, 2), np.float32),
                         coords={"lat": lat, "lon": lon},
                         dims=("time", "lat", "lon"))
    # Without dates, record k is month k mod 12 + 1.
    assert mgx.climatology(plain).sizes["month"] == 12
    with pytest.raises(ValueError, match="years= needs dates"):
        mgx.climatology(plain, years=(1990, 1991))
    with pytest.raises(ValueError, match="no record of December"):
        mgx.climatology(plain.isel(time=slice(0, 11)))
    with pytest.raises(ValueError, match="Statistic should be one of"):
        mgx.climatology(plain, "median")
    with pytest.raises(ValueError, match="Minimum count of years"):
        mgx.climatology(plain, min_years=0)
    with pytest.raises(ValueError, match="twelve months"):
        mgx.anomalies(plain, plain.isel(time=slice(0, 11)))
    with pytest.raises(ValueError, match="op should be one of"):
        mgx.anomalies(plain, plain.isel(time=slice(0, 12)), "times")


@needs_cdo
@pytest.mark.skipif(CLIMBASE is None, reason="MONTHGRID_CLIMBASE names no tool")
def test_climbase_on_a_raw_download(tmp_path):
    # A reanalysis download as it comes: netCDF-4, packed shorts with a
    # declared fill, rows from north to south, axes named otherwise and a
    # 64-bit time in seconds from August; climbase reads it in one command
    # and gives cdo's bits (cdo -b F32 writes floats).

    source = tmp_path / "download.nc"
    rng = np.random.default_rng(7)
    with netCDF4.Dataset(source, "w", format="NETCDF4") as nc:
        nc.createDimension("valid_time", None)
        nc.createDimension("latitude", 9)
        nc.createDimension("longitude", 12)
        t = nc.createVariable("valid_time", "i8", ("valid_time",))
        t.units = "seconds since 1970-01-01"
        t.calendar = "proleptic_gregorian"
        v = nc.createVariable("latitude", "f8", ("latitude",))
        v.units = "degrees_north"
        v[:] = np.linspace(80, -80, 9)
        v = nc.createVariable("longitude", "f8", ("longitude",))
        v.units = "degrees_east"
        v[:] = np.arange(12) * 30.0
        x = nc.createVariable("t2m", "i2", ("valid_time", "latitude",
                                            "longitude"),
                              fill_value=np.int16(-32767))
        x.scale_factor = 0.00152587890625
        x.add_offset = 265.5
        x.set_auto_maskandscale(False)
        dates = [datetime.datetime(1990 + (k + 7) // 12, (k + 7) % 12 + 1, 1)
                 for k in range(40)]
        t[:] = [int((d - datetime.datetime(1970, 1, 1)).total_seconds())
                for d in dates]
        raw = rng.integers(-20000, 20000, (40, 9, 12)).astype(np.int16)
        raw[rng.random(raw.shape) < 0.1] = -32767
        x[:] = raw
    for stat, operator in (("mean", "ymonmean"), ("std", "ymonstd")):
        out = tmp_path / "climbase.nc"
        run = subprocess.run([CLIMBASE, f"--stat={stat}", str(source), "t2m",
                              str(out)], capture_output=True, text=True)
        assert run.returncode == 0, run.stdout
        reference = tmp_path / "cdo.nc"
        subprocess.run([CDO, "-s", "-O", "-b", "F32", operator, str(source),
                        str(reference)], check=True)
        with netCDF4.Dataset(out) as a, netCDF4.Dataset(reference) as b:
            a.set_auto_maskandscale(False)
            b.set_auto_maskandscale(False)
            theirs = np.asarray(b["t2m"][:])
            theirs[theirs == b["t2m"]._FillValue] = MISSING
            np.testing.assert_array_equal(
                np.asarray(a["t2m"][:]).view(np.int32),
                theirs.astype(np.float32).view(np.int32), stat)
