// The months of a file's records, and anomfold's checks of them.
// Stands on: the grid library, the ending layer, the netCDF C and legacy
// C++ interfaces.
#include "gridfile/record_months.h"

#include <netcdf.h>
#include <netcdfcpp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ending/ending.h"
#include "gridfile/attributes.h"
#include "gridfile/cf_axes.h"
#include "gridfile/gridfile.h"

namespace gridfile {

using ending::fail;

namespace {

// The date of record k, or false when it has none.
bool record_date(const RecordTimes& times, std::size_t k, DateTime& date) {
  // The variable may hold fewer values than the file has records, so a record past its end has no
  // date rather than an out-of-bounds read.
  if (k >= times.values.size()) return false;
  const double value = times.values[k];
  // The match is exact, on values read as double. A NaN equals nothing, not even a NaN fill, so it
  // passes this loop and is left to decode_time.
  for (double fill : times.fills)
    if (value == fill) return false;
  return decode_time(times.axis, value, date);
}

std::string month_and_year(const DateTime& date) {
  return std::string(month_name(date.month)) + " " + std::to_string(date.year);
}

// Ends the run for record k of the file `head` names ("Anomaly file
// <path>"), which has no date.
[[noreturn]] void refuse_undated(const RecordTimes& times, std::size_t k,
                                 const std::string& head) {
  const std::string at = head + " has no date for record " + std::to_string(k);
  // This case must come first: the lines below read times.values[k], which does not exist for such
  // a record.
  if (k >= times.values.size())
    fail(at + ": its \"time\" holds only " +
         std::to_string(times.values.size()) + " values");
  // Seventeen significant digits tell any two doubles apart, and the longest such text, as in
  // -1.7976931348623157e+308, takes 24 characters and so fits.
  char value[32];
  std::snprintf(value, sizeof value, "%.17g", times.values[k]);
  std::string why;
  const double v = times.values[k];
  // A fraction is given as the reason only on an axis counted in months, where 3.5 names no date.
  // The isfinite test keeps NaN out, which differs from its own floor and would otherwise be
  // reported as a fraction.
  if (times.axis.count == TimeAxis::Count::months && std::isfinite(v) &&
      v != std::floor(v))
    why = times.axis.months_per_unit == 1 ? ", which counts whole months only"
                                          : ", which counts whole years only";
  fail(at + ": time value " + value + " in \"" + times.units + "\"" + why);
}

// The month (0 to 11) of each of the first n records, refusing a record
// without a date.
std::vector<unsigned char> months_of(const RecordTimes& times, std::size_t n,
                                     const std::string& head) {
  std::vector<unsigned char> months(n);
  for (std::size_t k = 0; k < n; ++k) {
    DateTime date;
    if (!record_date(times, k, date)) refuse_undated(times, k, head);
    // DateTime counts months from 1 and the tables here from 0, so January is stored as 0 and
    // December as 11.
    months[k] = static_cast<unsigned char>(date.month - 1);
  }
  return months;
}

// Ends the run when `times` carry dates that the decoder cannot read, for
// the file `file` names ("Anomaly file <path>"): `units_way` and
// `calendar_way` end the line on the units and on the calendar with the way
// out.
void refuse_unread(const RecordTimes& times, const std::string& file,
                   const char* units_way, const char* calendar_way) {
  using Kind = RecordTimes::Kind;
  if (times.kind == Kind::unread_units)
    fail(file +
         " has dates that cannot be read: its \"time\" has the units \"" +
         times.units + units_way);
  if (times.kind == Kind::other_calendar)
    fail(file +
         " has dates that cannot be read: its \"time\" has the "
         "calendar \"" +
         times.calendar + calendar_way);
}

// The ways out for an anomaly file.
constexpr char ANOMALY_UNITS_WAY[] =
    "\"; fix the units (see DATES in man anomfold), or remove them to add the "
    "records by position (the first as January)";
constexpr char ANOMALY_CALENDAR_WAY[] =
    "\"; fix the calendar (see DATES in man anomfold), or remove the units to "
    "add the records by position (the first as January)";

}  // namespace

RecordTimes read_record_times(const NcFile& file) {
  RecordTimes times;
  // Returning early leaves the kind at its default, no_variable, as does a failed lookup of the
  // axis below.
  if (!file.is_valid()) return times;
  const int ncid = file.id();
  int varid = -1;
  int record_dim = -1;
  if (!find_time_axis(ncid, record_dim, varid) ||
      nc_inq_dimlen(ncid, record_dim, &times.records) != NC_NOERR)
    return times;
  nc_type type = NC_NAT;
  int ndims = 0;
  int dimid = -1;
  std::size_t length = 0;
  // The order of these tests matters: nc_inq_vardimid writes one id per dimension, and dimid has
  // room for one, so the count must be known to be 1 first.
  if (nc_inq_vartype(ncid, varid, &type) != NC_NOERR ||
      nc_inq_varndims(ncid, varid, &ndims) != NC_NOERR || ndims != 1 ||
      !is_number_type(type) ||
      nc_inq_vardimid(ncid, varid, &dimid) != NC_NOERR ||
      nc_inq_dimlen(ncid, dimid, &length) != NC_NOERR) {
    times.kind = RecordTimes::Kind::not_one_axis;
    return times;
  }
  if (!text_attribute(ncid, varid, UNITS, times.units)) {
    times.kind = RecordTimes::Kind::no_units;
    return times;
  }
  const bool has_calendar =
      text_attribute(ncid, varid, "calendar", times.calendar);
  // Stays in force when the variable has no calendar attribute.
  Calendar calendar = Calendar::standard;
  const bool carry_date = units_carry_date(times.units);
  // An unknown calendar matters only when the units carry a date. With units such as "month" the
  // file counts as one without dates, which refuse_months_out_of_step lets pass, whereas
  // other_calendar ends the run there.
  if (has_calendar && !find_calendar(times.calendar, calendar)) {
    times.kind = carry_date ? RecordTimes::Kind::other_calendar
                            : RecordTimes::Kind::other_units;
    return times;
  }
  if (!read_time_axis(times.units, calendar, times.axis)) {
    times.kind = carry_date ? RecordTimes::Kind::unread_units
                            : RecordTimes::Kind::other_units;
    return times;
  }
  // The variable's own dimension is looked up separately from the record dimension, so the lengths
  // may differ. With 10 values for 12 records, 10 are read, and records 10 and 11 are later
  // refused as undated; with 14 values the last two are ignored.
  const std::size_t n = std::min(length, times.records);
  times.values.resize(n);
  const std::size_t start = 0;
  if (n > 0 && nc_get_vara_double(ncid, varid, &start, &n,
                                  times.values.data()) != NC_NOERR) {
    times.kind = RecordTimes::Kind::not_one_axis;
    return times;
  }
  for (const char* name : {FILL_VALUE, MISSING_VALUE}) {
    nc_type att_type = NC_NAT;
    std::size_t att_length = 0;
    double fill = 0;
    // The length must be 1 because nc_get_att_double writes every value of the attribute, and fill
    // holds one. An attribute that is absent, text or longer adds no fill value.
    if (nc_inq_att(ncid, varid, name, &att_type, &att_length) == NC_NOERR &&
        is_number_type(att_type) && att_length == 1 &&
        nc_get_att_double(ncid, varid, name, &fill) == NC_NOERR)
      times.fills.push_back(fill);
  }
  // Set only after every read has succeeded, so callers may use the axis and values whenever they
  // see this kind.
  times.kind = RecordTimes::Kind::dated;
  return times;
}

void refuse_months_out_of_step(const RecordTimes& times, const char* path) {
  const std::string file = std::string("Anomaly file ") + path;
  refuse_unread(times, file, ANOMALY_UNITS_WAY, ANOMALY_CALENDAR_WAY);
  // This return must precede month_of_each_record, which would end the run for most undated kinds
  // with a message about --by-date.
  if (times.kind != RecordTimes::Kind::dated) return;
  const std::vector<unsigned char> months = month_of_each_record(times, path);
  DateTime before;
  for (std::size_t k = 0; k < months.size(); ++k) {
    DateTime date;
    // The result needs no test, since month_of_each_record has already refused any record without
    // a date.
    record_date(times, k, date);
    if (k == 0 && months[0] != 0)
      fail(file + " starts in " + month_and_year(date) +
           " (record 0: " + date_text(date) +
           "); the base's first record is January: cut the series to its "
           "first January, or use --by-date");
    // The remainder carries December over to January: after 11 the next month must be (11 + 1) %
    // 12 = 0. A repeated month fails as well as a skipped one.
    if (k > 0 && months[k] != (months[k - 1] + 1) % MONTHS)
      fail(file + " has a gap in its months: record " + std::to_string(k) +
           " is in " + month_and_year(date) + " (" + date_text(date) +
           "), after " + month_and_year(before) + " (record " +
           std::to_string(k - 1) + ": " + date_text(before) +
           "); the base's months follow on from January: cut the series at "
           "the gap, or use --by-date");
    before = date;
  }
}

std::vector<unsigned char> month_of_each_record(const RecordTimes& times,
                                                const char* path) {
  using Kind = RecordTimes::Kind;
  const std::string file = std::string("Anomaly file ") + path;
  refuse_unread(times, file, ANOMALY_UNITS_WAY, ANOMALY_CALENDAR_WAY);
  const std::string head = file + " has no dates for --by-date: its \"time\" ";
  // The last three cases leave the switch, but only dated gets here: refuse_unread has ended the
  // run for the other two.
  switch (times.kind) {
    case Kind::no_variable:
      return {};
    case Kind::not_one_axis:
      fail(head + "is not a one-dimensional numeric variable");
    case Kind::no_units:
      fail(head + "has no units to read months from");
    case Kind::other_units:
      fail(head + "has the units \"" + times.units + "\", which name no date");
    case Kind::unread_units:
    case Kind::other_calendar:
    case Kind::dated:
      break;
  }
  // The count is that of the records, not of the values, so a variable that is too short is
  // refused instead of giving a short table.
  return months_of(times, times.records, file);
}

std::vector<unsigned char> months_of_base(const RecordTimes& times,
                                          const char* path, bool by_date) {
  const std::string file = std::string("Base file ") + path;
  refuse_unread(times, file,
                "\"; fix the units (see DATES in man anomfold), or remove "
                "them to read its records as January to December",
                "\"; fix the calendar (see DATES in man anomfold), or remove "
                "the units to read its records as January to December");
  const std::size_t n = MONTHS;
  std::vector<unsigned char> months(n);
  // The table by position, returned as it stands when the base has no dates or too few records.
  for (std::size_t k = 0; k < n; ++k) months[k] = static_cast<unsigned char>(k);
  if (times.kind != RecordTimes::Kind::dated || times.records < n)
    return months;
  months = months_of(times, n, file);
  if (!by_date) {
    for (std::size_t k = 0; k < n; ++k) {
      // In a dated base, record k must hold month k. One that starts in July has months[0] = 6 and
      // stops at record 0.
      if (months[k] == k) continue;
      DateTime date;
      record_date(times, k, date);
      if (k == 0)
        fail(file + " starts in " + month_and_year(date) +
             " (record 0: " + date_text(date) +
             "); its twelve records are read as January to December: use "
             "--by-date to match them to the anomalies by their months");
      fail(file + " holds its months out of order: record " +
           std::to_string(k) + " is in " + month_and_year(date) + " (" +
           date_text(date) + "), not " + month_name(static_cast<int>(k) + 1) +
           "; its twelve records are read as January to December: use "
           "--by-date to match them to the anomalies by their months");
    }
    return months;
  }
  // Twelve records hold every month once exactly when none holds one twice.
  std::vector<std::size_t> first_of(n, n);
  for (std::size_t k = 0; k < n; ++k) {
    // An entry of first_of equal to n means that the month has not been seen yet; otherwise it is
    // the record that held it first.
    std::size_t& first = first_of[months[k]];
    if (first == n) {
      first = k;
      continue;
    }
    // With one month held twice, twelve records cannot cover all twelve months, so this search
    // ends below 12. For months 0, 1, 1, 3 to 11 it stops at 2, and the message names February
    // twice (records 1 and 2) and no March.
    int lacking = 0;
    while (std::find(months.begin(), months.end(), lacking) != months.end())
      ++lacking;
    fail(file + " holds " + month_name(months[k] + 1) + " twice (records " +
         std::to_string(first) + " and " + std::to_string(k) + ") and no " +
         month_name(lacking + 1) +
         ": --by-date needs each month once among the twelve records read");
  }
  // The order of the records is free here: a base running from July to June gives 6 to 11, then 0
  // to 5.
  return months;
}

std::vector<DateTime> dates_of_records(const RecordTimes& times,
                                       const std::string& file,
                                       const char* units_way,
                                       const char* calendar_way) {
  refuse_unread(times, file, units_way, calendar_way);
  if (times.kind != RecordTimes::Kind::dated) return {};
  // Sized by the records, so that entry k belongs to record k; a record that has no value ends the
  // run in the loop.
  std::vector<DateTime> dates(times.records);
  for (std::size_t k = 0; k < dates.size(); ++k)
    if (!record_date(times, k, dates[k])) refuse_undated(times, k, file);
  return dates;
}

}  // namespace gridfile
