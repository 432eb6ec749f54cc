// The time decoder against dates computed once with cftime 1.6 (num2date),
// across the calendar reform of 1582, leap days, year 0 and negative,
// fractional and zoned offsets. tests/dates/cftime_check.py compares many
// random values with cftime itself.
#include "gridfile/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using gridfile::Calendar;
using gridfile::DateTime;
using gridfile::TimeAxis;

struct Expected {
  long long year;
  int month, day, hour, minute, second;
};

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
};

TEST(Dates, DecodeAsCftimeInEveryCalendar) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(std::string(c.calendar) + ": " + std::to_string(c.value) +
                 " " + c.units);
    Calendar calendar{};
    ASSERT_TRUE(gridfile::find_calendar(c.calendar, calendar));
    TimeAxis axis;
    ASSERT_TRUE(gridfile::read_time_axis(c.units, calendar, axis));
    DateTime d;
    ASSERT_TRUE(gridfile::decode_time(axis, c.value, d));
    EXPECT_EQ(d.year, c.date.year);
    EXPECT_EQ(d.month, c.date.month);
    EXPECT_EQ(d.day, c.date.day);
    EXPECT_EQ(d.hour, c.date.hour);
    EXPECT_EQ(d.minute, c.date.minute);
    EXPECT_EQ(d.second, c.date.second);
  }
}

// Units and calendars that cftime refuses or that are no dates here.
TEST(Dates, UnitsWithoutDates) {
  const struct {
    const char* calendar;
    const char* units;
  } none[] = {
      {"standard", "months since 2000-01-01"},
      {"360_day", "months since 2000-01-01"},
      {"standard", "years since 2000-01-01"},
      {"standard", "days after 2000-01-01"},
      {"standard", "days"},
      {"standard", "days since"},
      {"standard", ""},
      {"standard", "1"},
      {"standard", "days since 1582-10-10"},  // skipped by the reform
      {"standard", "days since 0000-01-01"},  // no year 0
      {"julian", "days since 0000-01-01"},
      {"noleap", "days since 2000-02-29"},
      {"standard", "days since 2001-02-29"},
      {"360_day", "days since 2000-01-31"},
      {"standard", "days since 2000-13-01"},
      {"standard", "days since 2000-01-01 24:00"},
      {"standard", "days since 2000-01-01 00:00:00 +25:00"},
      {"standard", "days since 2000-01-01 00:00:00 EST"},
      {"standard", "days since 2000-01-01 garbage"},
  };
  for (const auto& n : none) {
    SCOPED_TRACE(std::string(n.calendar) + ": " + n.units);
    Calendar calendar{};
    ASSERT_TRUE(gridfile::find_calendar(n.calendar, calendar));
    TimeAxis axis;
    EXPECT_FALSE(gridfile::read_time_axis(n.units, calendar, axis));
  }
  Calendar calendar{};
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
  EXPECT_FALSE(gridfile::decode_time(axis, std::nan(""), d));
  EXPECT_FALSE(
      gridfile::decode_time(axis, std::numeric_limits<double>::infinity(), d));
  EXPECT_FALSE(gridfile::decode_time(axis, 1e20, d));
  EXPECT_FALSE(gridfile::decode_time(axis, -1e20, d));
  EXPECT_TRUE(gridfile::decode_time(axis, 1e8, d));  // some 270,000 years on
}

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
