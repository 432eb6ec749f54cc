#!/usr/bin/python3
"""anomfold and the dates of its inputs.

- --by-date against cdo ymonadd, bit for bit, on series that start in each of
  the twelve months (with a last year cut short), on one with a gap of
  months, and on series in the noleap and 360_day calendars: each record
  gets the base month of its own date.
- The same for every form of dates the decoder reads: days, months and years
  since a date, hours since a reference in year 0, and the digits of a date
  (day as %Y%m%d.%f), starting in each month. Without --by-date such a
  series is refused (the line naming the month and date that cdo showdate
  gives record 0) unless it starts in January, and then gives the bytes of
  the same series without units.
- A base dated July to June: refused without --by-date; with it, matched
  by its months as cdo ymonadd does, bit for bit. A base holding a month
  twice is refused with --by-date.
- The month check without --by-date: a dated series that starts in another
  month than January, or skips a month, is refused before any output with
  one line and status 1; one that runs month by month from January gives the
  same bytes as the same series whose "time" has no units.
- A "time" without units, or in units that name no date ("month"), is read
  as it comes; --by-date refuses it. An unknown option gives the usage
  line.

Both inputs declare -999.0 as their _FillValue, as cdo needs to know the
missing cells. Ends with status 1 on the first failure, 77 when Debian's
python3-netcdf4 or cdo is missing.

Usage: anomfold_months.py <path of anomfold>
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import warnings

try:
    import cftime
    import netCDF4
    import numpy as np
except ImportError:
    print("cftime, netCDF4 and numpy of Debian's Python are not installed")
    sys.exit(77)
# cftime notes that CF does not count a year 0 in the standard calendar.
warnings.simplefilter("ignore")
if shutil.which("cdo") is None:
    print("cdo is not installed (scripts/test.sh installs it)")
    sys.exit(77)

EXE = os.path.realpath(sys.argv[1])
NLAT, NLON = 3, 4
failures = 0
compared = 0  # runs compared with cdo ymonadd


def bad(what):
    global failures
    failures += 1
    print("FAILED:", what)


def month_days(calendar):
    if calendar == "360_day":
        return [30] * 12
    if calendar == "noleap":
        return [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    return None


def mid_month(year, month, calendar):
    """Days since 1970-01-01 of the 15th of a month, noon, in `calendar`."""
    days = month_days(calendar)
    if days is None:
        return (datetime.date(year, month, 15) -
                datetime.date(1970, 1, 1)).days + 0.5
    return (year - 1970) * sum(days) + sum(days[:month - 1]) + 14.5


MONTH_NAMES = ["January", "February", "March", "April", "May", "June", "July",
               "August", "September", "October", "November", "December"]


def write(path, months, calendar="standard", units="days since 1970-01-01",
          seed=0, values=None):
    """A monthly grid file of "tas" with one record per (year, month) of
    `months`, random values with about a tenth of the cells -999.0. The time
    values are `values`, or those of the 15th of each month at noon for the
    default units, or 0, 1, 2, ..."""
    rng = np.random.default_rng(seed)
    with netCDF4.Dataset(path, "w", format="NETCDF3_CLASSIC") as f:
        f.createDimension("lat", NLAT)
        f.createDimension("lon", NLON)
        f.createDimension("time", None)
        f.createVariable("lat", "f4", ("lat",))[:] = [-30.0, 0.0, 30.0]
        f.createVariable("lon", "f4", ("lon",))[:] = [0.0, 90.0, 180.0, 270.0]
        time = f.createVariable("time", "f8", ("time",))
        if units is not None:
            time.units = units
            time.calendar = calendar
        if values is not None:
            time[:] = values
        elif units == "days since 1970-01-01":
            time[:] = [mid_month(y, m, calendar) for y, m in months]
        else:
            time[:] = np.arange(len(months), dtype="f8")
        tas = f.createVariable("tas", "f4", ("time", "lat", "lon"),
                               fill_value=np.float32(-999.0))
        values = rng.normal(0.0, 10.0, (len(months), NLAT, NLON)).astype("f4")
        values[rng.random(values.shape) < 0.1] = -999.0
        tas.set_auto_mask(False)
        tas[:] = values


def series(year, month, n):
    """n consecutive (year, month) pairs from (year, month)."""
    k = year * 12 + month - 1
    return [((k + i) // 12, (k + i) % 12 + 1) for i in range(n)]


def bits(path):
    with netCDF4.Dataset(path) as f:
        f.set_auto_mask(False)
        return f["tas"][:].view("u4")


def run(args):
    return subprocess.run([EXE] + args, capture_output=True, text=True)


def by_date_case(name, months, calendar, base=None):
    """--by-date on a series of `months` against cdo ymonadd; the anomaly
    file is written here unless it exists, the base too unless given."""
    anom = f"anom_{name}.nc"
    if base is None:
        base = f"base_{name}.nc"
        write(base, series(1970, 1, 12), calendar, seed=1)
    if not os.path.exists(anom):
        write(anom, months, calendar, seed=2)
    ours, theirs = f"ours_{name}.nc", f"cdo_{name}.nc"
    r = run(["--by-date", base, anom, "tas", ours])
    if r.returncode != 0 or r.stdout != "Applying anomalies for tas\n":
        bad(f"--by-date {name}: status {r.returncode}, printed {r.stdout!r}")
        return
    subprocess.run(["cdo", "-s", "ymonadd", anom, base, theirs], check=True)
    a, b = bits(ours), bits(theirs)
    global compared
    compared += 1
    if a.shape != b.shape or not (a == b).all():
        bad(f"--by-date {name}: differs from cdo ymonadd "
            f"({int((a != b).sum()) if a.shape == b.shape else a.shape})")


def check_refusal(name, months, want):
    anom = f"anom_{name}.nc"
    write("base.nc", series(1970, 1, 12), seed=1)
    write(anom, months, seed=2)
    r = run(["base.nc", anom, "tas", "out.nc"])
    if r.returncode != 1 or r.stdout != want + "\n":
        bad(f"{name}: status {r.returncode}, printed {r.stdout!r}, "
            f"not {want!r}")
    if os.path.exists("out.nc"):
        bad(f"{name}: an output was written")


def in_form(form, months):
    """The units and time values of `months` in one of the decoder's forms:
    whole months since a date, hours since a reference in year 0 (from
    cftime, which counts year 0 when asked to), the digits of a date."""
    if form == "months":
        return ("months since 1900-01-15",
                [(y - 1900) * 12 + m - 1 for y, m in months])
    if form == "year0":
        units = "hour since 0000-01-01 00:00:00"
        dates = [cftime.datetime(y, m, 16, 12, calendar="standard",
                                 has_year_zero=True) for y, m in months]
        return units, cftime.date2num(dates, units, "standard",
                                      has_year_zero=True)
    return "day as %Y%m%d.%f", [y * 10000 + m * 100 + 15.25
                                for y, m in months]


def cdo_dates(path):
    """The dates of the records of `path` as cdo showdate gives them."""
    return subprocess.run(["cdo", "-s", "showdate", path], check=True,
                          capture_output=True, text=True).stdout.split()


def month_and_year(date):
    """"April 1980" of "1980-04-15" (years 0 and on)."""
    year, month = date.split("-")[:2]
    return f"{MONTH_NAMES[int(month) - 1]} {int(year)}"


def check_forms():
    """Series in each form of dates, starting in each month: --by-date
    against cdo ymonadd; without it, refused unless they start in January
    and run month by month, when they give the bytes of an undated series.
    The refusal names the month, year and date that cdo reads for the first
    record, or for the first two of a yearly series that starts in January."""
    write("base.nc", series(1970, 1, 12), seed=1)
    yearly = {start: [(1980 + i, start) for i in range(5)]
              for start in range(1, 13)}
    cases = []
    for form in ("months", "year0", "digits"):
        for start in range(1, 13):
            months = series(0 if form == "year0" else 1980, start, 29)
            units, values = in_form(form, months)
            cases.append((f"{form}{start}", months, units, values))
    for start, months in yearly.items():
        cases.append((f"years{start}", months,
                      f"years since 1980-{start:02d}-15", range(5)))
    for name, months, units, values in cases:
        anom = f"anom_{name}.nc"
        write(anom, months, units=units, values=list(values), seed=2)
        by_date_case(name, months, "standard", base="base.nc")
        dates = cdo_dates(anom)
        r = run(["base.nc", anom, "tas", "out.nc"])
        if months[0][1] != 1:
            want = (f"Anomaly file {anom} starts in "
                    f"{month_and_year(dates[0])} (record 0: {dates[0]}); "
                    "the base's first record is January: cut the series to "
                    "its first January, or use --by-date\n")
        elif name.startswith("years"):
            want = (f"Anomaly file {anom} has a gap in its months: record 1 "
                    f"is in {month_and_year(dates[1])} ({dates[1]}), after "
                    f"{month_and_year(dates[0])} (record 0: {dates[0]}); the "
                    "base's months follow on from January: cut the series at "
                    "the gap, or use --by-date\n")
        else:
            write("undated.nc", months, units=None, seed=2)
            run(["base.nc", "undated.nc", "tas", "undated_out.nc"])
            if r.returncode != 0 or open("out.nc", "rb").read() != \
                    open("undated_out.nc", "rb").read():
                bad(f"{name}: status {r.returncode}, {r.stdout!r}, or other "
                    "bytes than the undated series'")
            os.remove("out.nc")
            continue
        if r.returncode != 1 or r.stdout != want or os.path.exists("out.nc"):
            bad(f"{name}: status {r.returncode}, printed {r.stdout!r}, "
                f"not {want!r}")


def check_base_dates():
    """A base dated July to June, in days and in months since a date: refused
    without --by-date, matched by its months with it as by cdo ymonadd. A
    base holding a month twice is refused with --by-date."""
    write("base_jul.nc", series(1979, 7, 12), seed=1)
    months = series(1979, 7, 12)
    units, values = in_form("months", months)
    write("base_jul_months.nc", months, units=units, values=values, seed=1)
    write("anom.nc", series(1980, 1, 24), seed=2)
    for base in ("base_jul.nc", "base_jul_months.nc"):
        r = run([base, "anom.nc", "tas", "out.nc"])
        date = cdo_dates(base)[0]
        want = (f"Base file {base} starts in July 1979 (record 0: {date}); "
                "its twelve records are read as January to December: use "
                "--by-date to match them to the anomalies by their months\n")
        if r.returncode != 1 or r.stdout != want or os.path.exists("out.nc"):
            bad(f"{base}: status {r.returncode}, printed {r.stdout!r}, "
                f"not {want!r}")
        for start in (1, 4, 7):
            by_date_case(f"{base[:-3]}_{start}", series(1980, start, 29),
                         "standard", base=base)
    write("base_dup.nc", series(1979, 1, 3) + series(1979, 3, 1) +
          series(1979, 5, 8), seed=1)
    r = run(["--by-date", "base_dup.nc", "anom.nc", "tas", "out.nc"])
    want = ("Base file base_dup.nc holds March twice (records 2 and 3) and no "
            "April: --by-date needs each month once among the twelve records "
            "read\n")
    if r.returncode != 1 or r.stdout != want or os.path.exists("out.nc"):
        bad(f"base_dup.nc: status {r.returncode}, printed {r.stdout!r}")


def main():
    work = tempfile.mkdtemp()
    os.chdir(work)
    try:
        # --by-date against cdo.
        for start in range(1, 13):
            by_date_case(f"start{start}", series(1980, start, 29), "standard")
        gap = series(1980, 3, 7) + series(1981, 2, 5) + series(1982, 9, 3)
        by_date_case("gap", gap, "standard")
        for calendar in ("noleap", "360_day"):
            by_date_case(calendar, series(1999, 11, 26), calendar)
            months = series(1999, 11, 26)
            units, values = in_form("months", months)
            write(f"anom_{calendar}_months.nc", months, calendar, units,
                  seed=2, values=values)
            by_date_case(f"{calendar}_months", months, calendar)
        check_forms()
        check_base_dates()

        # The month check.
        check_refusal(
            "august", series(1979, 8, 24),
            "Anomaly file anom_august.nc starts in August 1979 (record 0: "
            "1979-08-15); the base's first record is January: cut the series "
            "to its first January, or use --by-date")
        check_refusal(
            "gap", series(1979, 1, 5) + series(1979, 7, 6),
            "Anomaly file anom_gap.nc has a gap in its months: record 5 is in "
            "July 1979 (1979-07-15), after May 1979 (record 4: 1979-05-15); "
            "the base's months follow on from January: cut the series at the "
            "gap, or use --by-date")

        # Series that keep to the base's months, or have no dates: the
        # output's bytes are those of the same series without units.
        write("base.nc", series(1970, 1, 12), seed=1)
        write("undated.nc", series(1979, 1, 30), units=None, seed=2)
        r = run(["base.nc", "undated.nc", "tas", "undated_out.nc"])
        if r.returncode != 0:
            bad(f"undated series: status {r.returncode}, {r.stdout!r}")
        for name, units in (("dated", "days since 1970-01-01"),
                            ("months", "months since 1979-01-01")):
            write(f"{name}.nc", series(1979, 1, 30), units=units, seed=2)
            r = run(["base.nc", f"{name}.nc", "tas", f"{name}_out.nc"])
            if r.returncode != 0:
                bad(f"{name} series: status {r.returncode}, {r.stdout!r}")
            elif open(f"{name}_out.nc", "rb").read() != \
                    open("undated_out.nc", "rb").read():
                bad(f"{name} series: output differs from the undated one's")

        # --by-date needs dates.
        write("month.nc", series(1979, 1, 30), units="month", seed=2)
        for name, want in (
                ("undated", 'its "time" has no units to read months from'),
                ("month", 'its "time" has the units "month", which name no '
                 'date')):
            r = run(["--by-date", "base.nc", f"{name}.nc", "tas", "by.nc"])
            line = (f"Anomaly file {name}.nc has no dates for --by-date: "
                    f"{want}\n")
            if r.returncode != 1 or r.stdout != line or \
                    os.path.exists("by.nc"):
                bad(f"--by-date on {name}: status {r.returncode}, "
                    f"printed {r.stdout!r}")

        # An option that the tool does not know.
        r = run(["--by-dates", "base.nc", "dated.nc", "tas", "by.nc"])
        if r.returncode != 1 or r.stdout != \
                "Usage: anomfold <basefile> <anomfile> <var> <outfile>\n" or \
                os.path.exists("by.nc"):
            bad(f"--by-dates: status {r.returncode}, printed {r.stdout!r}")
    finally:
        os.chdir("/")
        shutil.rmtree(work)
    print(f"anomfold and dates: {compared} runs of --by-date compared with "
          "cdo ymonadd,", "failed" if failures else "as expected")
    sys.exit(1 if failures else 0)


main()
