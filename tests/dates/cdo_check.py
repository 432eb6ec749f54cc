#!/usr/bin/python3
"""Decodes random time values with cdo (showtimestamp) and with the file
code's decoder (decode_dates) and compares their dates and times of day, for
the forms of dates that cftime reads in one calendar or not at all:

- whole months and years since a date, whose day of the month stays and runs
  on into the next month past the end of a shorter one (references on the
  29th to the 31st, around 1582 and with a time of day);
- hours and days since a reference in year 0, counted with a year 0;
- the digits of a date: day as %Y%m%d.%f (with a fraction of a day) and
  month as %Y%m.%f.

Each units text is a file of many values. Prints one line per calendar and
ends with status 1 when any date differs, 77 when netCDF4 or cdo is missing.

Usage: cdo_check.py <path of decode_dates> [units texts per calendar]
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

try:
    import netCDF4
    import numpy as np
except ImportError:
    print("netCDF4 and numpy of Debian's Python are not installed")
    sys.exit(77)
if shutil.which("cdo") is None:
    print("cdo is not installed (scripts/test.sh installs it)")
    sys.exit(77)

CALENDARS = ["standard", "proleptic_gregorian", "noleap", "all_leap",
             "360_day"]
VALUES = 300  # per units text


def days_in_month(calendar, year, month):
    if calendar == "360_day":
        return 30
    if month != 2:
        return [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1]
    leap = {"noleap": False, "all_leap": True}.get(calendar)
    if leap is None:
        leap = year % 4 == 0 and (year % 100 != 0 or year % 400 == 0 or
                                  (calendar == "standard" and year < 1582))
    return 29 if leap else 28


def units_and_values(calendar, rng):
    """One units text and VALUES values of a random form."""
    form = rng.choice(["months", "months", "years", "year0", "day", "month"])
    if form in ("months", "years"):
        year = rng.choice([1500, 1581, 1582, 1850, 1979, 2000, 2001])
        month = rng.randint(1, 12)
        day = rng.choice([1, 15, 28, 29, 30, 31])
        day = min(day, days_in_month(calendar, year, month))
        time = rng.choice(["", " 00:00:00", " 12:30:00", "T06:00:00"])
        span = 4800 if form == "months" else 400
        return (f"{form} since {year:04d}-{month:02d}-{day:02d}{time}",
                [float(rng.randint(-span, span)) for _ in range(VALUES)])
    if form == "year0":
        unit, per_day = rng.choice([("hours", 24), ("hour", 24),
                                    ("days", 1)])
        return (f"{unit} since 0000-01-01 00:00:00",
                [round(rng.uniform(0, 800000)) * per_day / 4.0
                 for _ in range(VALUES)])
    values = []
    for _ in range(VALUES):
        year, month = rng.randint(1, 2100), rng.randint(1, 12)
        if form == "month":
            values.append(float(year * 100 + month))
        else:
            day = rng.randint(1, days_in_month(calendar, year, month))
            values.append(year * 10000 + month * 100 + day +
                          rng.randint(0, 3) / 4.0)
    return ("day as %Y%m%d.%f" if form == "day" else "month as %Y%m.%f",
            values)


def cdo_times(path, calendar, units, values):
    with netCDF4.Dataset(path, "w", format="NETCDF3_CLASSIC") as f:
        f.createDimension("lat", 1)
        f.createDimension("lon", 1)
        f.createDimension("time", None)
        f.createVariable("lat", "f4", ("lat",))[:] = [0.0]
        f.createVariable("lon", "f4", ("lon",))[:] = [0.0]
        time = f.createVariable("time", "f8", ("time",))
        time.units = units
        time.calendar = calendar
        time[:] = values
        f.createVariable("tas", "f4", ("time", "lat", "lon"))[:] = \
            np.zeros((len(values), 1, 1), "f4")
    out = subprocess.run(["cdo", "-s", "showtimestamp", path],
                         capture_output=True, text=True)
    return out.stdout.split()


def decoder_times(exe, rows):
    text = "".join(f"{c}\t{u}\t{v!r}\n" for c, u, v in rows)
    out = subprocess.run([exe], input=text, capture_output=True, text=True,
                         check=True).stdout.split("\n")
    times = []
    for line in out[:len(rows)]:
        if line == "none":
            times.append(None)
            continue
        y, mo, d, h, mi, s = (int(x) for x in line.split())
        times.append(f"{'-' if y < 0 else ''}{abs(y):04d}-{mo:02d}-{d:02d}"
                     f"T{h:02d}:{mi:02d}:{s:02d}")
    return times


def main():
    exe = os.path.realpath(sys.argv[1])
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    rng = random.Random(20250301)
    work = tempfile.mkdtemp()
    failures = 0
    try:
        for calendar in CALENDARS:
            differ = total = 0
            for k in range(n):
                units, values = units_and_values(calendar, rng)
                theirs = cdo_times(os.path.join(work, "t.nc"), calendar,
                                   units, values)
                ours = decoder_times(exe, [(calendar, units, v)
                                           for v in values])
                if len(theirs) != len(values):
                    print(f"  cdo gave {len(theirs)} dates for {units}")
                    differ += 1
                    continue
                for value, want, got in zip(values, theirs, ours):
                    total += 1
                    if want != got:
                        differ += 1
                        if differ <= 5:
                            print(f"  {value!r} {units} ({calendar}): cdo "
                                  f"{want}, decoder {got}")
            print(f"{calendar}: {total} values in {n} units texts, "
                  f"{differ} differ")
            failures += differ
    finally:
        shutil.rmtree(work)
    sys.exit(1 if failures else 0)


main()
