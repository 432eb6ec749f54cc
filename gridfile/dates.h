// Dates of a time axis as climate data files write them: a number of days,
// hours, minutes, seconds, months or years since a reference date, or the
// digits of the date itself, in one of the calendars that such files name.
// The decoder gives each value its date and time of day; the tools use the
// year and the month.
//
// Units: "<unit> since <date>[ <time>][ <zone>]", where <unit> is days (day,
// d), hours (hour, hrs, hr, h), minutes (minute, mins, min), seconds
// (second, secs, sec, s), months (month) or years (year), in any
// letter case; <date> is year-month-day, the year with an optional sign and
// the month and day of one or two digits; <time> follows a space or a "T" as
// hour[:minute[:second[.fraction]]]; the zone is "Z", "UTC" or an offset
// [+-]hh[[:]mm] east of UTC, which the reference time is given in.
// - A value in days to seconds is taken to the nearest microsecond (halves
//   away from zero) and added to the reference time.
// - A value in months or years counts calendar months (twelve to a year) from
//   the reference: the month moves on by the value, the day of the month and
//   the time of day stay, and a day beyond the end of the month it lands in
//   runs on into the next (one month since 2001-01-31 is 2001-03-03). Only
//   whole numbers of them are dates.
// - "day as %Y%m%d.%f" (also "days as"): the value is the date in digits,
//   such as 20010415.5 for 2001-04-15 12:00, its year counted with a year 0;
//   the fraction is the time of day. Likewise "month as %Y%m.%f", such as
//   200104 for 2001-04-01 (a fraction is a part of the month), and "year as
//   %Y.%f" in whole years, such as 2001 for 2001-01-01. Digits that are no
//   date of the calendar (20010230, 200113) give none.
// Other units give no dates; units_carry_date tells those that carry a date
// the decoder cannot read from those that name none.
//
// Calendars: "standard" and "gregorian" (the Julian calendar up to
// 1582-10-04, the Gregorian from the next day, 1582-10-15),
// "proleptic_gregorian", "julian", "noleap" and "365_day", "all_leap" and
// "366_day", "360_day" (twelve months of 30 days), in any letter case; an
// absent calendar is "standard". The Julian and the mixed calendar have no year
// 0 (year -1 is followed by year 1), the others have one; an axis whose
// reference date lies in year 0 counts a year 0 in every calendar, year -1
// before it, so that its dates are those of astronomical years.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRIDFILE_DATES_H
#define MONTHGRID_GRIDFILE_DATES_H

#include <cstdint>
#include <string>

namespace gridfile {

enum class Calendar {
  standard,
  proleptic_gregorian,
  julian,
  noleap,
  all_leap,
  day_360
};

// A date and time of day in a calendar; year as the calendar counts it.
struct DateTime {
  std::int64_t year = 0;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to the length of the month
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
};

// A time axis whose values decode to dates.
struct TimeAxis {
  // How a value counts: as a span of time, in calendar months, or as the
  // digits of a date (with a day, a month or a year as its last unit).
  enum class Count { time, months, day_digits, month_digits, year_digits };
  Calendar calendar = Calendar::standard;
  Count count = Count::time;
  std::int64_t microseconds_per_unit = 0;  // Count::time
  int months_per_unit = 0;                 // Count::months: 1 or 12
  std::int64_t origin_day = 0;             // the reference date as a day count
  // The reference date as an astronomical year, a month and a day, for
  // Count::months.
  std::int64_t origin_year = 0;
  int origin_month = 1;
  int origin_day_of_month = 1;
  // The reference time of day less the zone's offset, in microseconds: from
  // minus one day to plus two days.
  std::int64_t origin_microsecond = 0;
  // Whether the dates count a year 0 although the calendar has none: the
  // reference date lies in year 0, or the values are digits.
  bool year_zero = false;
};

// The calendar named `name`, or false when the name is none of the list
// above. An empty name is not the absent calendar: the caller decides.
bool find_calendar(const std::string& name, Calendar& calendar);

// The axis of the units text `units` in `calendar`, or false when the units
// are not of the forms above or the reference date does not exist in the
// calendar (such as 1582-10-10 in the mixed calendar, or 2001-02-29).
bool read_time_axis(const std::string& units, Calendar calendar,
                    TimeAxis& axis);

// Whether `units` carry a date, read or not: a word followed by the word
// "since" or "as", such as "days since 2000-01-01", "weeks since 2000-01-01",
// "days since 2000-02-30" or "month as %Y%m.%f". Units such as "month", "1"
// or "days" name no date.
bool units_carry_date(const std::string& units);

// The date of `value` on `axis`, or false when `value` is not finite, its
// date lies beyond about 290,000 years from the reference, it is not a whole
// number of months or years, or its digits are no date of the calendar.
bool decode_time(const TimeAxis& axis, double value, DateTime& date);

// The name of month 1 to 12 in English: "January" ... "December".
const char* month_name(int month);

// The date as year-month-day, such as "1979-08-16" or "-0044-03-15".
std::string date_text(const DateTime& date);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_DATES_H
