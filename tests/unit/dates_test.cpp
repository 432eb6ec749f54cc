// The time decoder against dates computed once with cftime 1.6 (num2date),
// across the calendar reform of 1582, leap days, year 0 and negative,
// fractional and zoned offsets, and against cdo showdate for the units that
// cftime reads only in some calendars (months and years since a date) or not
// at all (the digits of a date). tests/dates/cftime_check.py compares many
// random values with cftime itself, tests/dates/cdo_check.py with cdo.
#include "gridfile/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using gridfile::Calendar;
using gridfile::DateTime;
using gridfile::TimeAxis;

// The year may be 0 or negative, and whether a year 0 exists depends on the calendar and the
// reference: the day before 0001-01-01 falls in year -1 in standard and in year 0 in
// proleptic_gregorian.
struct Expected {
  long long year;
  int month, day, hour, minute, second;
};

// One row: `value` counted in `units` under `calendar` should decode to `date`. The calendar is
// given by name so that find_calendar is tested along the way, with names such as "365_day" and a
// capitalised "Gregorian".
struct Case {
  const char* calendar;
  const char* units;
  double value;
  Expected date;
};

// Values and dates as cftime.num2date gives them.
const Case CASES[] = {
    {"standard", "days since 1582-10-15", 0, {1582, 10, 15, 0, 0, 0}},
    {"standard", "days since 1582-10-15", -1, {1582, 10, 4, 0, 0, 0}},
    {"standard", "days since 1582-10-15", -0.5, {1582, 10, 4, 12, 0, 0}},
    {"standard", "days since 1582-10-15", -10, {1582, 9, 25, 0, 0, 0}},
    {"standard", "days since 1582-10-15", 365.25, {1583, 10, 15, 6, 0, 0}},
    {"standard", "days since 1582-10-04 12:00", 0.5, {1582, 10, 15, 0, 0, 0}},
    {"standard",
     "days since 1582-10-04 12:00",
     0.49,
     {1582, 10, 4, 23, 45, 36}},
    {"standard", "days since 2000-01-01", 59, {2000, 2, 29, 0, 0, 0}},
    {"standard", "days since 2000-01-01", -36525, {1899, 12, 31, 0, 0, 0}},
    {"standard", "days since 2000-01-01", 36525.75, {2100, 1, 1, 18, 0, 0}},
    {"standard", "hours since 1900-02-28", 24, {1900, 3, 1, 0, 0, 0}},
    {"standard", "days since 0001-01-01", -1, {-1, 12, 31, 0, 0, 0}},
    {"standard", "days since 0001-01-01", -366, {-1, 1, 1, 0, 0, 0}},
    {"standard", "seconds since -0001-12-31 23:59:59", 1, {1, 1, 1, 0, 0, 0}},
    {"standard",
     "seconds since -0001-12-31 23:59:59",
     -86400,
     {-1, 12, 30, 23, 59, 59}},
    {"julian", "days since 1582-10-15", -10, {1582, 10, 5, 0, 0, 0}},
    {"julian", "days since 1582-10-04 12:00", 0.5, {1582, 10, 5, 0, 0, 0}},
    {"julian", "days since 2000-01-01", -36525, {1900, 1, 1, 0, 0, 0}},
    {"julian", "hours since 1900-02-28", 24, {1900, 2, 29, 0, 0, 0}},
    {"julian", "days since 0001-01-01", -366, {-1, 1, 1, 0, 0, 0}},
    {"julian", "seconds since -0001-12-31 23:59:59", 1, {1, 1, 1, 0, 0, 0}},
    {"proleptic_gregorian",
     "days since 1582-10-15",
     -10,
     {1582, 10, 5, 0, 0, 0}},
    {"proleptic_gregorian", "days since 2000-01-01", 60, {2000, 3, 1, 0, 0, 0}},
    {"proleptic_gregorian",
     "hours since 1900-02-28",
     24,
     {1900, 3, 1, 0, 0, 0}},
    {"proleptic_gregorian", "days since 0001-01-01", -1, {0, 12, 31, 0, 0, 0}},
    {"proleptic_gregorian", "days since 0001-01-01", -366, {0, 1, 1, 0, 0, 0}},
    {"proleptic_gregorian",
     "seconds since -0001-12-31 23:59:59",
     1,
     {0, 1, 1, 0, 0, 0}},
    {"noleap", "days since 2000-01-01", 58, {2000, 2, 28, 0, 0, 0}},
    {"noleap", "days since 2000-01-01", 59, {2000, 3, 1, 0, 0, 0}},
    {"noleap", "days since 2000-01-01", 365, {2001, 1, 1, 0, 0, 0}},
    {"noleap", "days since 2000-01-01", -0.25, {1999, 12, 31, 18, 0, 0}},
    {"noleap", "days since 2000-01-01", 1000000.0, {4739, 9, 23, 0, 0, 0}},
    {"noleap", "days since 0001-01-01", -365.5, {-1, 12, 31, 12, 0, 0}},
    {"365_day", "sec since 2001-03-01", -1, {2001, 2, 28, 23, 59, 59}},
    {"all_leap", "days since 2000-01-01", 59, {2000, 2, 29, 0, 0, 0}},
    {"all_leap", "days since 2000-01-01", 365, {2000, 12, 31, 0, 0, 0}},
    {"all_leap", "days since 2000-01-01", 1000000.0, {4732, 3, 29, 0, 0, 0}},
    {"all_leap", "days since 0001-01-01", -365.5, {0, 1, 1, 12, 0, 0}},
    {"366_day", "Hours since 1850-1-1 0:0:0 UTC", 1416, {1850, 2, 29, 0, 0, 0}},
    {"360_day", "days since 2000-01-01", 59, {2000, 2, 30, 0, 0, 0}},
    {"360_day", "days since 2000-01-01", 360, {2001, 1, 1, 0, 0, 0}},
    {"360_day", "days since 2000-01-01", -0.25, {1999, 12, 30, 18, 0, 0}},
    {"360_day", "days since 2000-01-01", 1000000.0, {4777, 10, 11, 0, 0, 0}},
    {"360_day", "days since 0001-01-01", -365.5, {-1, 12, 25, 12, 0, 0}},
    {"standard",
     "days since 1970-01-01T00:00:00Z",
     18993.5,
     {2022, 1, 1, 12, 0, 0}},
    {"standard",
     "hrs since 2000-01-01 00:00:00 +05:30",
     0,
     {1999, 12, 31, 18, 30, 0}},
    {"standard",
     "minutes since 1999-12-31 23:00 -01:00",
     0,
     {2000, 1, 1, 0, 0, 0}},
    {"standard",
     "days since 2000-01-01 00:00 -0530",
     0,
     {2000, 1, 1, 5, 30, 0}},
    {"gregorian", "d since 1979-1-1", 227.5, {1979, 8, 16, 12, 0, 0}},
    {"Gregorian", "Days  since  1979-01-01 12", 0, {1979, 1, 1, 12, 0, 0}},
    // A reference in year 0 counts a year 0 (has_year_zero=True): the
    // Julian leap day of year 0, year -1 before it, the reform after it.
    {"standard", "days since 0000-01-01", 59, {0, 2, 29, 0, 0, 0}},
    {"standard", "days since 0000-01-01", -1, {-1, 12, 31, 0, 0, 0}},
    {"standard", "days since 0000-01-01", 578102, {1582, 10, 4, 0, 0, 0}},
    {"standard", "days since 0000-01-01", 578103, {1582, 10, 15, 0, 0, 0}},
    {"standard",
     "hours since 0000-01-01 00:00:00",
     17338776,
     {1977, 12, 29, 0, 0, 0}},
    {"julian", "days since 0000-03-01", -1, {0, 2, 29, 0, 0, 0}},
    {"julian", "days since 0000-01-01", 722449, {1977, 12, 16, 0, 0, 0}},
    // Months of 30 days, the one calendar in which cftime reads months.
    {"360_day", "months since 2000-01-15", 13, {2001, 2, 15, 0, 0, 0}},
    {"360_day", "months since 2000-01-15", -1, {1999, 12, 15, 0, 0, 0}},
};

// Values and dates as cdo showdate and showtime give them: calendar months
// from the reference, whose day runs on past the end of a shorter month,
// and the digits of a date.
const Case CDO_CASES[] = {
    {"standard", "months since 2001-04-01", 0, {2001, 4, 1, 0, 0, 0}},
    {"standard", "months since 2001-04-01", 9, {2002, 1, 1, 0, 0, 0}},
    {"standard", "months since 2001-04-01", -16, {1999, 12, 1, 0, 0, 0}},
    {"standard", "months since 2001-01-31", 1, {2001, 3, 3, 0, 0, 0}},
    {"standard", "months since 2000-01-31", 1, {2000, 3, 2, 0, 0, 0}},
    {"standard",
     "Months since 1850-01-15 12:00:00",
     1200,
     {1950, 1, 15, 12, 0, 0}},
    {"standard", "month since 1582-09-15", 1, {1582, 10, 15, 0, 0, 0}},
    {"standard", "months since 1500-01-31", 1, {1500, 3, 2, 0, 0, 0}},
    {"proleptic_gregorian",
     "months since 1500-01-31",
     1,
     {1500, 3, 3, 0, 0, 0}},
    {"noleap", "months since 2000-01-31", 1, {2000, 3, 3, 0, 0, 0}},
    {"all_leap", "months since 2001-01-30", 1, {2001, 3, 1, 0, 0, 0}},
    {"360_day", "months since 2000-01-30", 13, {2001, 2, 30, 0, 0, 0}},
    {"standard", "years since 2001-04-01", 2, {2003, 4, 1, 0, 0, 0}},
    {"standard", "years since 2000-02-29", 1, {2001, 3, 1, 0, 0, 0}},
    {"standard", "years since 2000-02-29", 4, {2004, 2, 29, 0, 0, 0}},
    {"360_day", "years since 2000-02-30", 1, {2001, 2, 30, 0, 0, 0}},
    {"standard", "hour since 0000-01-01 00:00:00", 1824, {0, 3, 17, 0, 0, 0}},
    {"standard", "days since 0000-03-01", -1, {0, 2, 29, 0, 0, 0}},
    {"standard", "day as %Y%m%d.%f", 20010415.5, {2001, 4, 15, 12, 0, 0}},
    {"standard", "day as %Y%m%d.%f", 19991231.75, {1999, 12, 31, 18, 0, 0}},
    {"standard", "Days as %Y%m%d.%f", 20000229, {2000, 2, 29, 0, 0, 0}},
    {"360_day", "day as %Y%m%d.%f", 20010230, {2001, 2, 30, 0, 0, 0}},
    {"standard", "month as %Y%m.%f", 200112, {2001, 12, 1, 0, 0, 0}},
    {"standard", "year as %Y.%f", 1979, {1979, 1, 1, 0, 0, 0}},
};

// The count is passed because an array handed on as a pointer loses its length. The function must
// return void, since the ASSERT macros return from it on failure; that ends the whole table, and
// later rows are not tried.
void expect_dates(const Case* cases, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::string(c.calendar) + ": " + std::to_string(c.value) +
                 " " + c.units);
    Calendar calendar{};
    ASSERT_TRUE(gridfile::find_calendar(c.calendar, calendar));
    TimeAxis axis;
    // The calendar goes in with the units because the reference date is checked against it: a
    // reference on 2000-02-30 is read in 360_day but refused in standard.
    ASSERT_TRUE(gridfile::read_time_axis(c.units, calendar, axis));
    // Units that can be read must also count as carrying a date. The reverse does not hold, as the
    // rows of UnitsWithoutDates show.
    EXPECT_TRUE(gridfile::units_carry_date(c.units));
    DateTime d;
    // A failed decode stops here, so that the fields below are not compared with a date that was
    // never set.
    ASSERT_TRUE(gridfile::decode_time(axis, c.value, d));
    EXPECT_EQ(d.year, c.date.year);
    EXPECT_EQ(d.month, c.date.month);
    EXPECT_EQ(d.day, c.date.day);
    EXPECT_EQ(d.hour, c.date.hour);
    EXPECT_EQ(d.minute, c.date.minute);
    EXPECT_EQ(d.second, c.date.second);
  }
}

// The standard calendar goes from 4 to 15 October 1582, so 10 days before the 15th is 25
// September: one day back is the 4th, nine more the 25th. In julian and proleptic_gregorian the
// same count gives 5 October. A zone is taken off to reach UTC: midnight at +05:30 is 18:30 of the
// day before. Fractions count down to the second: 0.49 days after 12:00 is 11:45:36 later,
// 23:45:36.
TEST(Dates, DecodeAsCftimeInEveryCalendar) {
  expect_dates(CASES, sizeof CASES / sizeof CASES[0]);
}

// A month step changes year and month first and then lets the day run over: 31 January 2001 plus 1
// would be 31 February, three days past the 28th, so 3 March; in 2000, with 29 days, it is 2
// March. In 360_day each month has 30 days and nothing runs over. In the digit forms the value
// itself is the date: 20010415.5 splits into 2001, 04, 15 and half a day, 12:00.
TEST(Dates, DecodeMonthsYearsAndDigitsAsCdo) {
  expect_dates(CDO_CASES, sizeof CDO_CASES / sizeof CDO_CASES[0]);
}

// Units and calendars that give no dates: those that name none, read by
// position, and those that carry a date the decoder cannot read, which the
// tools refuse.
TEST(Dates, UnitsWithoutDates) {
  const struct {
    const char* calendar;
    const char* units;
    // Separates units that do not refer to a date, such as "days", from those that try to and
    // fail, such as "days since" with nothing after it. In these rows "since", or "as" before a %
    // pattern, marks the second kind; "after" does not.
    bool carry_date;
  } none[] = {
      {"standard", "days", false},
      {"standard", "", false},
      {"standard", "1", false},
      {"standard", "month", false},
      {"standard", "days after 2000-01-01", false},
      {"standard", "days since", true},
      {"standard", "weeks since 2000-01-01", true},
      {"standard", "yr since 2000-01-01", true},
      {"noleap", "common_years since 2000-01-01", true},
      {"standard", "days since 1582-10-10", true},  // skipped by the reform
      {"noleap", "days since 2000-02-29", true},
      {"standard", "days since 2001-02-29", true},
      {"360_day", "days since 2000-01-31", true},
      {"standard", "months since 2000-02-30", true},
      {"standard", "days since 2000-13-01", true},
      {"standard", "days since 2000-01-01 24:00", true},
      {"standard", "days since 2000-01-01 00:00:00 +25:00", true},
      {"standard", "days since 2000-01-01 00:00:00 EST", true},
      {"standard", "days since 2000-01-01 garbage", true},
      {"standard", "day as %Y%m%d", true},
      {"standard", "hour as %Y%m%d.%f", true},
      {"standard", "day as %Y%m%d.%f garbage", true},
  };
  for (const auto& n : none) {
    SCOPED_TRACE(std::string(n.calendar) + ": " + n.units);
    Calendar calendar{};
    ASSERT_TRUE(gridfile::find_calendar(n.calendar, calendar));
    TimeAxis axis;
    // Whether a reference is valid depends on the calendar: 29 February 2000 exists in standard
    // but not in noleap, and 31 January fails in 360_day, where months end on the 30th.
    EXPECT_FALSE(gridfile::read_time_axis(n.units, calendar, axis));
    EXPECT_EQ(gridfile::units_carry_date(n.units), n.carry_date);
  }
  Calendar calendar{};
  // Calendar names have to match in full, apart from case: "gregorian_proleptic" has its words
  // turned round, and "360" lacks its "_day".
  for (const char* name : {"none", "", "gregorian_proleptic", "360"})
    EXPECT_FALSE(gridfile::find_calendar(name, calendar)) << name;
  // 360_day has February 30.
  TimeAxis axis;
  EXPECT_TRUE(gridfile::read_time_axis("days since 2000-02-30",
                                       Calendar::day_360, axis));
}

TEST(Dates, ValuesWithoutDates) {
  TimeAxis axis;
  ASSERT_TRUE(gridfile::read_time_axis("days since 2000-01-01",
                                       Calendar::standard, axis));
  DateTime d;
  // 1e20 does not fit a 64-bit integer, and converting it, a NaN or an infinity to one is
  // undefined in C++, so such values must be refused before any conversion.
  EXPECT_FALSE(gridfile::decode_time(axis, std::nan(""), d));
  EXPECT_FALSE(
      gridfile::decode_time(axis, std::numeric_limits<double>::infinity(), d));
  EXPECT_FALSE(gridfile::decode_time(axis, 1e20, d));
  EXPECT_FALSE(gridfile::decode_time(axis, -1e20, d));
  EXPECT_TRUE(gridfile::decode_time(axis, 1e8, d));  // some 270,000 years on

  // Months and years count in whole numbers only.
  const struct {
    // The large values mark the range from both sides: 3.4e6 months, 283,333 years, pass and
    // 3.6e6, 300,000 years, fail; likewise 290000 years pass and 300000 fail. -1e-9 months fails
    // because a value is not rounded to a whole month nearby. In the digit forms each part is
    // checked: 20010100 has day 0, 200113 has month 13, and a year takes no fraction, as in
    // 2001.5.
    const char* units;
    double value;
    bool dated;
  } cases[] = {
      {"months since 2000-01-15", 0.5, false},
      {"months since 2000-01-15", -1e-9, false},
      {"months since 2000-01-15", -3.0, true},
      {"months since 2000-01-15", 3.4e6, true},
      {"months since 2000-01-15", 3.6e6, false},
      {"years since 2000-01-15", 1.25, false},
      {"years since 2000-01-15", 290000, true},
      {"years since 2000-01-15", 300000, false},
      {"day as %Y%m%d.%f", 20010230, false},  // no February 30
      {"day as %Y%m%d.%f", 20011301, false},
      {"day as %Y%m%d.%f", 20010100, false},
      {"day as %Y%m%d.%f", 15821010, false},  // skipped by the reform
      {"day as %Y%m%d.%f", 1e12, false},
      {"month as %Y%m.%f", 200113, false},
      {"month as %Y%m.%f", 200100, false},
      {"year as %Y.%f", 2001.5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.units) + ": " + std::to_string(c.value));
    // This replaces the days axis from above, and then the axis of the row before. A failure has
    // to stop the test, or the value would be decoded with units that are not its own.
    ASSERT_TRUE(gridfile::read_time_axis(c.units, Calendar::standard, axis));
    EXPECT_EQ(gridfile::decode_time(axis, c.value, d), c.dated);
    // The NaN check above covered days only; here it is repeated for months, years and the digit
    // forms, whose values are read by other rules.
    EXPECT_FALSE(gridfile::decode_time(axis, std::nan(""), d));
  }
}

// The text holds year, month and day alone, so the time of day is not set here. The year is padded
// to four digits after its sign: -44 becomes -0044. Months count from 1, so 12 is December.
TEST(Dates, Texts) {
  DateTime d;
  d.year = 1979;
  d.month = 8;
  d.day = 16;
  EXPECT_EQ(gridfile::date_text(d), "1979-08-16");
  d.year = -44;
  d.month = 3;
  d.day = 15;
  EXPECT_EQ(gridfile::date_text(d), "-0044-03-15");
  EXPECT_STREQ(gridfile::month_name(8), "August");
  EXPECT_STREQ(gridfile::month_name(12), "December");
}

}  // namespace
