// Dates of a time axis as climate data files write them: a number of days,
// hours, minutes or seconds since a reference date, in one of the calendars
// that such files name. The decoder gives each value its date and time of
// day; the tools use the year and the month.
//
// Units: "<unit> since <date>[ <time>][ <zone>]", where <unit> is days (day,
// d), hours (hour, hrs, hr, h), minutes (minute, mins, min) or seconds
// (second, secs, sec, s), in any letter case; <date> is year-month-day, the
// year with an optional sign and the month and day of one or two digits;
// <time> follows a space or a "T" as hour[:minute[:second[.fraction]]]; the
// zone is "Z", "UTC" or an offset [+-]hh[[:]mm] east of UTC, which the
// reference time is given in. Units in months or years, or without "since",
// give no dates.
//
// Calendars: "standard" and "gregorian" (the Julian calendar up to
// 1582-10-04, the Gregorian from the next day, 1582-10-15),
// "proleptic_gregorian", "julian", "noleap" and "365_day", "all_leap" and
// "366_day", "360_day" (twelve months of 30 days), in any letter case; an
// absent calendar is "standard". The Julian and the mixed calendar have no year
// 0 (year -1 is followed by year 1), the others have one.
//
// A value is taken to the nearest microsecond (halves away from zero) and
// added to the reference time.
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
  Calendar calendar = Calendar::standard;
  std::int64_t microseconds_per_unit = 0;
  std::int64_t origin_day = 0;  // the reference date as a day count
  // The reference time of day less the zone's offset, in microseconds: from
  // minus one day to plus two days.
  std::int64_t origin_microsecond = 0;
};

// The calendar named `name`, or false when the name is none of the list
// above. An empty name is not the absent calendar: the caller decides.
bool find_calendar(const std::string& name, Calendar& calendar);

// The axis of the units text `units` in `calendar`, or false when the units
// are not of the form above or the reference date does not exist in the
// calendar (such as 1582-10-10 or year 0 in the mixed calendar).
bool read_time_axis(const std::string& units, Calendar calendar,
                    TimeAxis& axis);

// The date of `value` on `axis`, or false when `value` is not finite or its
// date lies beyond about 290,000 years from the reference.
bool decode_time(const TimeAxis& axis, double value, DateTime& date);

// The name of month 1 to 12 in English: "January" ... "December".
const char* month_name(int month);

// The date as year-month-day, such as "1979-08-16" or "-0044-03-15".
std::string date_text(const DateTime& date);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_DATES_H
