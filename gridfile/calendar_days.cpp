// Day counts and dates in each calendar of a time axis.
//
// Every calendar counts days from an origin of its own. The Gregorian and
// the Julian counts share one origin (1970-01-01 Gregorian, 1969-12-19
// Julian), so that the mixed calendar can pass from one to the other; they
// work in astronomical years (year 0 before year 1) and in years that begin
// on March 1, which puts a leap day at the end of its year.
// Stands on: the C++ standard library.
#include "gridfile/calendar_days.h"

namespace gridfile {

// Quotient rounded towards minus infinity, for b > 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

namespace {

// The day of a year that begins on March 1 (0 to 365) of month m, day d.
std::int64_t day_from_march(int m, int d) {
  return (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
}

// Month and day of day `doy` of a year that begins on March 1.
void month_from_march(std::int64_t doy, int& m, int& d) {
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
}

std::int64_t gregorian_days(std::int64_t a, int m, int d) {
  const std::int64_t y = m <= 2 ? a - 1 : a;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doe =
      yoe * 365 + yoe / 4 - yoe / 100 + day_from_march(m, d);
  return era * 146097 + doe - 719468;
}

void gregorian_date(std::int64_t n, std::int64_t& a, int& m, int& d) {
  n += 719468;
  const std::int64_t era = floor_div(n, 146097);
  const std::int64_t doe = n - era * 146097;
  const std::int64_t yoe =
      (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  month_from_march(doe - (365 * yoe + yoe / 4 - yoe / 100), m, d);
  a = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// Day 0 of the Julian count is 1969-12-19 Julian, 1970-01-01 Gregorian.
constexpr std::int64_t JULIAN_SHIFT = 719470;

std::int64_t julian_days(std::int64_t a, int m, int d) {
  const std::int64_t y = m <= 2 ? a - 1 : a;
  const std::int64_t era = floor_div(y, 4);
  const std::int64_t yoe = y - era * 4;
  return era * 1461 + yoe * 365 + day_from_march(m, d) - JULIAN_SHIFT;
}

void julian_date(std::int64_t n, std::int64_t& a, int& m, int& d) {
  n += JULIAN_SHIFT;
  const std::int64_t era = floor_div(n, 1461);
  const std::int64_t doe = n - era * 1461;
  const std::int64_t yoe = doe / 365 < 3 ? doe / 365 : 3;
  month_from_march(doe - 365 * yoe, m, d);
  a = era * 4 + yoe + (m <= 2 ? 1 : 0);
}

// Days before each month in a year of 365 and of 366 days.
constexpr int BEFORE_MONTH[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

// Count and date in a calendar whose years all have `leap` + 365 days.
std::int64_t fixed_year_days(std::int64_t a, int m, int d, int leap) {
  return a * (365 + leap) + BEFORE_MONTH[leap][m - 1] + d - 1;
}
void fixed_year_date(std::int64_t n, std::int64_t& a, int& m, int& d,
                     int leap) {
  a = floor_div(n, 365 + leap);
  const int doy = static_cast<int>(n - a * (365 + leap));
  m = 12;
  while (BEFORE_MONTH[leap][m - 1] > doy) --m;
  d = doy - BEFORE_MONTH[leap][m - 1] + 1;
}

bool gregorian_leap(std::int64_t a) {
  return a % 4 == 0 && (a % 100 != 0 || a % 400 == 0);
}
}  // namespace

// The calendars without a year 0 count in astronomical years inside.
bool has_year_zero(Calendar c) {
  return c != Calendar::standard && c != Calendar::julian;
}

int days_in_month(Calendar c, std::int64_t a, int m) {
  if (c == Calendar::day_360) return 30;
  static constexpr int LENGTH[12] = {31, 28, 31, 30, 31, 30,
                                     31, 31, 30, 31, 30, 31};
  bool leap = false;
  switch (c) {
    case Calendar::proleptic_gregorian:
      leap = gregorian_leap(a);
      break;
    case Calendar::julian:
      leap = a % 4 == 0;
      break;
    case Calendar::standard:
      leap = a < 1582 ? a % 4 == 0 : gregorian_leap(a);
      break;
    case Calendar::all_leap:
      leap = true;
      break;
    default:
      break;
  }
  return LENGTH[m - 1] + (m == 2 && leap ? 1 : 0);
}

namespace {

// The first day of the Gregorian part of the mixed calendar.
const std::int64_t REFORM_DAY = gregorian_days(1582, 10, 15);
}  // namespace

// The day count of a valid date (astronomical year), false for the days
// that the mixed calendar skips.
bool days_of(Calendar c, std::int64_t a, int m, int d, std::int64_t& n) {
  switch (c) {
    case Calendar::standard: {
      const std::int64_t key = (a * 100 + m) * 100 + d;
      if (key >= 15821015) {
        n = gregorian_days(a, m, d);
      } else if (key <= 15821004) {
        n = julian_days(a, m, d);
      } else {
        return false;
      }
      return true;
    }
    case Calendar::proleptic_gregorian:
      n = gregorian_days(a, m, d);
      return true;
    case Calendar::julian:
      n = julian_days(a, m, d);
      return true;
    case Calendar::noleap:
      n = fixed_year_days(a, m, d, 0);
      return true;
    case Calendar::all_leap:
      n = fixed_year_days(a, m, d, 1);
      return true;
    case Calendar::day_360:
      n = a * 360 + (m - 1) * 30 + d - 1;
      return true;
  }
  return false;
}

std::int64_t days_counted_on(Calendar c, std::int64_t a, int m, int d) {
  std::int64_t first = 0;
  if (c == Calendar::standard)
    first = (a * 100 + m) * 100 + d >= 15821015 ? gregorian_days(a, m, 1)
                                                : julian_days(a, m, 1);
  else
    days_of(c, a, m, 1, first);
  return first + d - 1;
}

void date_of(Calendar c, std::int64_t n, std::int64_t& a, int& m, int& d) {
  switch (c) {
    case Calendar::standard:
      if (n >= REFORM_DAY)
        gregorian_date(n, a, m, d);
      else
        julian_date(n, a, m, d);
      return;
    case Calendar::proleptic_gregorian:
      gregorian_date(n, a, m, d);
      return;
    case Calendar::julian:
      julian_date(n, a, m, d);
      return;
    case Calendar::noleap:
      fixed_year_date(n, a, m, d, 0);
      return;
    case Calendar::all_leap:
      fixed_year_date(n, a, m, d, 1);
      return;
    case Calendar::day_360:
      a = floor_div(n, 360);
      m = static_cast<int>((n - a * 360) / 30) + 1;
      d = static_cast<int>(n - a * 360 - (m - 1) * 30) + 1;
      return;
  }
}

}  // namespace gridfile
