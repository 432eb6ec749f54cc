#!/usr/bin/python3
"""Decodes random time values with cftime and with the file code's decoder
(decode_dates) and compares their dates (year, month and day).

For every calendar, 10,000 values: whole and fractional, negative and
positive, in days, hours, minutes and seconds since reference dates on both
sides of 1582 and of year 1, some in year 0 (which cftime counts with
has_year_zero=True, as the decoder does for such a reference in every
calendar), some with a time of day and a zone; in the 360_day calendar, the
one in which cftime reads months, also whole months since a date. Prints one
line per calendar and ends with status 1 when any date differs, 77
when cftime is not installed.

Usage: cftime_check.py <path of decode_dates> [values per calendar]
"""
import random
import subprocess
import sys
import warnings

warnings.simplefilter("ignore")  # cftime's note on year 0 in some calendars
try:
    import cftime
except ImportError:
    print("cftime is not installed (Debian: python3-cftime)")
    sys.exit(77)

CALENDARS = ["standard", "gregorian", "proleptic_gregorian", "julian",
             "noleap", "365_day", "all_leap", "366_day", "360_day"]
REFERENCES = ["1970-01-01", "1850-01-01 00:00:00", "1582-10-15",
              "1582-10-04 12:00", "0001-01-01", "1-1-1 0:0:0", "-0100-03-01",
              "1979-01-16T12:00:00Z", "2000-02-29 06:30:00 +05:30",
              "1900-01-01 00:00:00 UTC", "2001-12-31 23:59:59.5 -0800",
              "0000-01-01 00:00:00", "0000-03-01"]
UNITS = [("days", 1), ("d", 1), ("hours", 24), ("hrs", 24), ("minutes", 1440),
         ("seconds", 86400)]


def cases(calendar, n, rng):
    for _ in range(n):
        unit, per_day = rng.choice(UNITS)
        ref = rng.choice(REFERENCES)
        if calendar in ("noleap", "365_day", "all_leap", "366_day", "360_day") \
                and "02-29" in ref:
            ref = ref.replace("02-29", "02-28")
        if calendar == "360_day":  # months of 30 days
            ref = ref.replace("12-31", "12-30")
        days = rng.uniform(-800000, 800000) if rng.random() < 0.5 \
            else rng.uniform(-400, 400)
        value = days * per_day
        if rng.random() < 0.5:
            value = float(round(value))
        if calendar == "360_day" and rng.random() < 0.2:
            unit, value = "months", float(round(days / 30))
        yield calendar, f"{unit} since {ref}", value


def main():
    exe = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    rng = random.Random(20240601)
    failures = 0
    for calendar in CALENDARS:
        rows = list(cases(calendar, n, rng))
        # One call of cftime per units text.
        expected = [None] * len(rows)
        by_units = {}
        for k, (_, units, value) in enumerate(rows):
            by_units.setdefault(units, []).append(k)
        for units, ks in by_units.items():
            year_zero = True if " since 0000-" in units else None
            try:
                dates = cftime.num2date([rows[k][2] for k in ks], units,
                                        calendar, has_year_zero=year_zero)
            except ValueError:
                continue
            for k, d in zip(ks, dates):
                expected[k] = (d.year, d.month, d.day)
        text = "".join(f"{c}\t{u}\t{v!r}\n" for c, u, v in rows)
        out = subprocess.run([exe], input=text, capture_output=True,
                             text=True, check=True).stdout.split("\n")
        differ = 0
        for (cal, units, value), want, got in zip(rows, expected, out):
            got = None if got == "none" else \
                tuple(int(x) for x in got.split()[:3])
            if got != want:
                differ += 1
                if differ <= 5:
                    print(f"  {value!r} {units} ({cal}): cftime {want}, decoder {got}")
        dated = sum(e is not None for e in expected)
        print(f"{calendar}: {n} values ({dated} dated by cftime), "
              f"{differ} differ")
        failures += differ
    sys.exit(1 if failures else 0)


main()
