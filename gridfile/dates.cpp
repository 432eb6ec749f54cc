// The decoder of time axes: the units text read, and values turned into
// dates by the day counts of each calendar (calendar_days.h).
// Stands on: the C++ standard library.
#include "gridfile/dates.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gridfile/calendar_days.h"

namespace gridfile {

namespace {

constexpr std::int64_t MICROSECONDS_PER_DAY = 86400LL * 1000000LL;

// A reader of the units text, lowered to small letters.
struct Reader {
  std::string text;
  std::size_t at = 0;

  bool done() const { return at >= text.size(); }
  // The '\0' at the end equals no digit, letter or sign that the parsers look for, so they can
  // peek without first testing done().
  char peek() const { return done() ? '\0' : text[at]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at;
    return true;
  }
  // A failed match leaves `at` where it was, so callers can try one alternative after another.
  // Only a prefix is compared: what follows the word is for the caller to check, as read_time_axis
  // does by asking for spaces after "since".
  bool take(const char* word) {
    const std::size_t n = std::char_traits<char>::length(word);
    if (text.compare(at, n, word) != 0) return false;
    at += n;
    return true;
  }
  // Skips spaces; true when there was one.
  bool spaces() {
    const std::size_t from = at;
    while (!done() && std::isspace(static_cast<unsigned char>(peek()))) ++at;
    return at > from;
  }
  // Between min_digits and max_digits decimal digits as a number.
  bool number(int min_digits, int max_digits, std::int64_t& value) {
    int count = 0;
    value = 0;
    // Reading stops at max_digits and leaves further digits in the text. In "2001-01-123" the day
    // becomes 12 and the remaining "3" is refused later, as it starts neither a time nor a zone.
    while (count < max_digits &&
           std::isdigit(static_cast<unsigned char>(peek()))) {
      value = value * 10 + (text[at] - '0');
      ++at;
      ++count;
    }
    return count >= min_digits;
  }
  // A word of letters.
  std::string word() {
    const std::size_t from = at;
    while (!done() && std::isalpha(static_cast<unsigned char>(peek()))) ++at;
    return text.substr(from, at - from);
  }
};

std::string lowered(const std::string& text) {
  std::string low = text;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which bytes beyond ASCII can be where char is signed.
  for (char& c : low)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return low;
}

// Microseconds per unit of a unit's name, 0 for another name.
std::int64_t unit_length(const std::string& unit) {
  static const struct {
    const char* name;
    std::int64_t microseconds;
  } UNITS[] = {{"days", MICROSECONDS_PER_DAY},
               {"day", MICROSECONDS_PER_DAY},
               {"d", MICROSECONDS_PER_DAY},
               {"hours", 3600000000LL},
               {"hour", 3600000000LL},
               {"hrs", 3600000000LL},
               {"hr", 3600000000LL},
               {"h", 3600000000LL},
               {"minutes", 60000000LL},
               {"minute", 60000000LL},
               {"mins", 60000000LL},
               {"min", 60000000LL},
               {"seconds", 1000000LL},
               {"second", 1000000LL},
               {"secs", 1000000LL},
               {"sec", 1000000LL},
               {"s", 1000000LL}};
  for (const auto& u : UNITS)
    if (unit == u.name) return u.microseconds;
  return 0;
}

// Months per unit of a unit's name, 0 for another name.
int unit_months(const std::string& unit) {
  // Months and years have no fixed length in microseconds, so they are kept out of unit_length and
  // counted on the calendar by decode_time.
  if (unit == "months" || unit == "month") return 1;
  if (unit == "years" || unit == "year") return 12;
  return 0;
}

// The day count and the microseconds into it of the date whose digits are
// the whole part of `value`: year, month and day (20010415) with the
// fraction as the time of day, year and month (200104) with the fraction as
// a part of the month from its first day, or a year (2001, a whole number)
// for its first day. The year is astronomical, negative for a negative value.
bool date_of_digits(Calendar calendar, TimeAxis::Count count, double value,
                    std::int64_t& day, std::int64_t& microsecond) {
  const double magnitude = std::fabs(value);
  // Written as a negated comparison so that a not-a-number is refused too. The bound also keeps
  // the conversion to an integer below within range.
  if (!(magnitude < 1e12)) return false;  // years of up to eight digits
  const double whole = std::floor(magnitude);
  const double fraction = magnitude - whole;
  std::int64_t digits = static_cast<std::int64_t>(whole);
  int d = 1, month = 1;
  // Digits are peeled off from the right: 20010415 gives day 15 and leaves 200104, then falls
  // through to give month 4 and leave 2001 as the year. A month count enters at the second step
  // with day 1, a year count skips both.
  switch (count) {
    case TimeAxis::Count::day_digits:
      d = static_cast<int>(digits % 100);
      digits /= 100;
      [[fallthrough]];
    case TimeAxis::Count::month_digits:
      month = static_cast<int>(digits % 100);
      digits /= 100;
      break;
    default:
      if (fraction != 0) return false;
      break;
  }
  const std::int64_t year = value < 0 ? -digits : digits;
  // The month is checked first because days_in_month is then called with it. days_of comes last
  // and can still refuse a day that is within the month's length but that the calendar leaves out,
  // such as 1582-10-10 in the mixed one.
  if (month < 1 || month > 12 || d < 1 ||
      d > days_in_month(calendar, year, month) ||
      !days_of(calendar, year, month, d, day))
    return false;
  // A month's fraction is scaled by that month's length: 200104.5 is half of 30 days, so
  // `microsecond` becomes 15 whole days. decode_time carries these over and arrives at 2001-04-16
  // 00:00.
  const double days = count == TimeAxis::Count::month_digits
                          ? days_in_month(calendar, year, month)
                          : 1.0;
  microsecond =
      std::llround(fraction * days * static_cast<double>(MICROSECONDS_PER_DAY));
  return true;
}

// hour[:minute[:second[.fraction]]] as microseconds of the day.
bool read_time_of_day(Reader& r, std::int64_t& microseconds) {
  std::int64_t hour = 0, minute = 0, second = 0, fraction = 0;
  if (!r.number(1, 2, hour) || hour > 23) return false;
  if (r.take(':')) {
    if (!r.number(1, 2, minute) || minute > 59) return false;
    if (r.take(':')) {
      // Second 60 is let through for leap seconds. It needs no special case, since the sum below
      // simply runs on: 23:59:60 comes to a full day, which decode_time carries into the next
      // date.
      if (!r.number(1, 2, second) || second > 60) return false;
      if (r.take('.')) {
        int digits = 0;
        // Six digits make microseconds. Further ones are read past but dropped, not rounded, and a
        // shorter fraction is padded with zeros: ".5" becomes 500000 and ".1234567" becomes
        // 123456.
        while (std::isdigit(static_cast<unsigned char>(r.peek()))) {
          if (digits < 6) {
            fraction = fraction * 10 + (r.peek() - '0');
            ++digits;
          }
          ++r.at;
        }
        for (; digits < 6; ++digits) fraction *= 10;
      }
    }
  }
  microseconds = ((hour * 60 + minute) * 60 + second) * 1000000 + fraction;
  return true;
}

// "z", "utc" or [+-]hh[[:]mm] as minutes east of UTC.
bool read_zone(Reader& r, std::int64_t& minutes) {
  minutes = 0;
  if (r.take("utc") || r.take('z')) return true;
  const char sign = r.peek();
  if (sign != '+' && sign != '-') return false;
  ++r.at;
  std::int64_t hours = 0, mins = 0;
  if (!r.number(1, 2, hours) || hours > 23) return false;
  // Minutes may follow the hours directly or after a colon, but a colon makes them compulsory,
  // always as two digits. "+0530" gives 330 and "-03:30" gives -210, while "+530" is refused
  // because its hours read as 53.
  const bool colon = r.take(':');
  if (std::isdigit(static_cast<unsigned char>(r.peek())) || colon)
    if (!r.number(2, 2, mins) || mins > 59) return false;
  minutes = (hours * 60 + mins) * (sign == '-' ? -1 : 1);
  return true;
}

}  // namespace

bool find_calendar(const std::string& name, Calendar& calendar) {
  static const struct {
    const char* name;
    Calendar calendar;
  } NAMES[] = {{"standard", Calendar::standard},
               {"gregorian", Calendar::standard},
               {"proleptic_gregorian", Calendar::proleptic_gregorian},
               {"julian", Calendar::julian},
               {"noleap", Calendar::noleap},
               {"365_day", Calendar::noleap},
               {"all_leap", Calendar::all_leap},
               {"366_day", Calendar::all_leap},
               {"360_day", Calendar::day_360}};
  const std::string low = lowered(name);
  for (const auto& n : NAMES)
    if (low == n.name) {
      calendar = n.calendar;
      return true;
    }
  return false;
}

bool read_time_axis(const std::string& units, Calendar calendar,
                    TimeAxis& axis) {
  // The whole text is parsed into locals and `axis` is assigned only once every check has passed,
  // so a false return leaves the caller's axis unchanged.
  Reader r{lowered(units)};
  r.spaces();
  const std::string unit = r.word();
  if (!r.spaces()) return false;
  if (r.take("as")) {
    if (!r.spaces()) return false;
    // Count::time stands here for "no format matched", as it is never the result of an "as" form.
    // The formats are spelled in small letters because the reader's text has been lowered.
    TimeAxis::Count count = TimeAxis::Count::time;
    if ((unit == "day" || unit == "days") && r.take("%y%m%d.%f"))
      count = TimeAxis::Count::day_digits;
    else if ((unit == "month" || unit == "months") && r.take("%y%m.%f"))
      count = TimeAxis::Count::month_digits;
    else if ((unit == "year" || unit == "years") && r.take("%y.%f"))
      count = TimeAxis::Count::year_digits;
    r.spaces();
    if (count == TimeAxis::Count::time || !r.done()) return false;
    axis = TimeAxis{};
    axis.calendar = calendar;
    axis.count = count;
    // The digits already give an astronomical year, and this flag keeps decode_time from shifting
    // years of 0 and below in calendars without a year 0.
    axis.year_zero = true;
    return true;
  }
  const std::int64_t per_unit = unit_length(unit);
  const int months = unit_months(unit);
  if ((per_unit == 0 && months == 0) || !r.take("since") || !r.spaces())
    return false;

  const bool negative = r.take('-');
  if (!negative) r.take('+');
  std::int64_t year = 0, month = 0, day = 0;
  if (!r.number(1, 8, year) || !r.take('-') || !r.number(1, 2, month) ||
      !r.take('-') || !r.number(1, 2, day))
    return false;
  if (negative) year = -year;

  std::int64_t time_of_day = 0, zone = 0;
  // A time is looked for only after a "T", or after a space when a digit follows. So in
  // "2000-01-01 +02:00" the sign goes on to read_zone, and the time of day stays 0.
  const bool spaced = r.spaces();
  if (r.take('t') ||
      (spaced && std::isdigit(static_cast<unsigned char>(r.peek())))) {
    if (!read_time_of_day(r, time_of_day)) return false;
    r.spaces();
  }
  if (!r.done() && !read_zone(r, zone)) return false;
  r.spaces();
  if (!r.done()) return false;

  // The date as the calendar counts it, then as an astronomical year. A
  // reference in year 0 makes every year of the axis astronomical.
  const bool year_zero = year == 0 && !has_year_zero(calendar);
  // In a calendar without a year 0, the year written -44 is the astronomical -43. `year_zero` has
  // to be settled before this step, which turns a written -1 into 0. decode_time makes the
  // opposite shift on the way out.
  if (!has_year_zero(calendar) && year < 0) ++year;
  if (month < 1 || month > 12 || day < 1 ||
      day > days_in_month(calendar, year, static_cast<int>(month)))
    return false;
  std::int64_t n = 0;
  if (!days_of(calendar, year, static_cast<int>(month), static_cast<int>(day),
               n))
    return false;
  axis = TimeAxis{};
  axis.calendar = calendar;
  axis.count = months != 0 ? TimeAxis::Count::months : TimeAxis::Count::time;
  // One of these two lengths is 0, and `count` tells decode_time which one to use.
  axis.microseconds_per_unit = per_unit;
  axis.months_per_unit = months;
  axis.origin_day = n;
  axis.origin_year = year;
  axis.origin_month = static_cast<int>(month);
  axis.origin_day_of_month = static_cast<int>(day);
  // A zone east of UTC is ahead of it, so its offset is taken off: 01:00 at +02:00 gives minus one
  // hour. The origin day is not adjusted for this; decode_time carries the difference.
  axis.origin_microsecond = time_of_day - zone * 60000000;
  axis.year_zero = year_zero;
  return true;
}

bool units_carry_date(const std::string& units) {
  Reader r{lowered(units)};
  r.spaces();
  const std::size_t from = r.at;
  // The unit may be any run of characters other than spaces here, where read_time_axis takes
  // letters only, since the question is whether a date is meant, not whether it can be read.
  while (!r.done() && !std::isspace(static_cast<unsigned char>(r.peek())))
    ++r.at;
  if (r.at == from || !r.spaces()) return false;
  const std::string next = r.word();
  // The keyword must end at a space or at the end of the text: "days since2000-01-01" carries no
  // date by this test.
  return (next == "since" || next == "as") && (r.done() || r.spaces());
}

bool decode_time(const TimeAxis& axis, double value, DateTime& date) {
  if (!std::isfinite(value)) return false;
  // A day count, and the microseconds from its start (which may run past
  // its end or lie before it).
  std::int64_t day = axis.origin_day;
  std::int64_t t = axis.origin_microsecond;
  switch (axis.count) {
    case TimeAxis::Count::time: {
      const double offset =
          value * static_cast<double>(axis.microseconds_per_unit);
      // The limit lies just below the largest 64-bit integer, about 9.223e18. It keeps llround in
      // range and leaves ample room for the origin's microseconds, at most two days, in the sum.
      if (!(std::fabs(offset) < 9.2e18)) return false;
      t += std::llround(offset);
      break;
    }
    case TimeAxis::Count::months: {
      if (value != std::floor(value)) return false;
      const double months = value * axis.months_per_unit;
      if (!(std::fabs(months) < 3.5e6)) return false;  // some 290,000 years
      // Months are numbered through from year 0, with January as 0. One month after 2001-01-31 is
      // 2001 * 12 + 0 + 1 = 24013, which splits into year 2001 and month 2; days_counted_on then
      // runs day 31 of February on to March 3. The time of day stays in `t`.
      const std::int64_t k = axis.origin_year * 12 + (axis.origin_month - 1) +
                             static_cast<std::int64_t>(months);
      const std::int64_t year = floor_div(k, 12);
      day = days_counted_on(axis.calendar, year,
                            static_cast<int>(k - year * 12) + 1,
                            axis.origin_day_of_month);
      break;
    }
    case TimeAxis::Count::day_digits:
    case TimeAxis::Count::month_digits:
    case TimeAxis::Count::year_digits:
      // For digits the origin plays no part: date_of_digits overwrites both `day` and `t`.
      if (!date_of_digits(axis.calendar, axis.count, value, day, t))
        return false;
      break;
  }
  // Dividing downward keeps the rest within 0 and one day for negative times as well: minus one
  // hour becomes day -1 and 23 hours, so the fields below are never negative.
  const std::int64_t days = floor_div(t, MICROSECONDS_PER_DAY);
  std::int64_t in_day = t - days * MICROSECONDS_PER_DAY;
  std::int64_t a = 0;
  date_of(axis.calendar, day + days, a, date.month, date.day);
  // date_of gives an astronomical year, so where the calendar has no year 0 and the axis does not
  // count one, 0 becomes -1 and -43 becomes -44.
  date.year =
      !has_year_zero(axis.calendar) && !axis.year_zero && a <= 0 ? a - 1 : a;
  date.microsecond = static_cast<int>(in_day % 1000000);
  in_day /= 1000000;
  date.second = static_cast<int>(in_day % 60);
  date.minute = static_cast<int>(in_day / 60 % 60);
  date.hour = static_cast<int>(in_day / 3600);
  return true;
}

const char* month_name(int month) {
  static const char* const NAMES[12] = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  return month >= 1 && month <= 12 ? NAMES[month - 1] : "?";
}

std::string date_text(const DateTime& date) {
  char text[48];
  const long long year = static_cast<long long>(date.year);
  // The sign is printed apart from the digits because a width of four would count it: -44 would
  // come out as "-044" instead of "-0044".
  std::snprintf(text, sizeof text, "%s%04lld-%02d-%02d", year < 0 ? "-" : "",
                year < 0 ? -year : year, date.month, date.day);
  return text;
}

}  // namespace gridfile
