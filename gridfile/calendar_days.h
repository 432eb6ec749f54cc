// Day counts and dates in the calendars of a time axis (dates.h), for the
// decoder of time axes. Years are astronomical (year 0 before year 1) in
// every calendar; the caller turns the years of a calendar without a year 0
// into them and back.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRIDFILE_CALENDAR_DAYS_H
#define MONTHGRID_GRIDFILE_CALENDAR_DAYS_H

#include <cstdint>

#include "gridfile/dates.h"

namespace gridfile {

// Quotient rounded towards minus infinity, for b > 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b);

// Whether the calendar counts a year 0 (the Julian and the mixed calendar
// do not).
bool has_year_zero(Calendar c);

// The number of days of month m (1 to 12) of astronomical year a.
int days_in_month(Calendar c, std::int64_t a, int m);

// The day count `n` of a valid date (astronomical year a, month m, day d),
// or false for the days that the mixed calendar skips (1582-10-05 to
// 1582-10-14).
bool days_of(Calendar c, std::int64_t a, int m, int d, std::int64_t& n);

// The day count of day d of month m (1 to 12) of astronomical year a, for d
// from 1 to 31 counted on from the month's first day, so that a day beyond
// the month's end falls in the next month (2001-02-31 is 2001-03-03). The
// mixed calendar counts a date before 1582-10-15 in the Julian calendar, the
// days that it skips too.
std::int64_t days_counted_on(Calendar c, std::int64_t a, int m, int d);

// The date (astronomical year a, month m, day d) of day count n.
void date_of(Calendar c, std::int64_t n, std::int64_t& a, int& m, int& d);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_CALENDAR_DAYS_H
