// The months of a file's records, and anomfold's checks of them.
// Stands on: the grid library, the ending layer, the netCDF C and legacy
// C++ interfaces.
#include "gridfile/record_months.h"

#include <netcdf.h>
#include <netcdfcpp.h>

#include <algorithm>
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
  if (k >= times.values.size()) return false;
  const double value = times.values[k];
  for (double fill : times.fills)
    if (value == fill) return false;
  return decode_time(times.axis, value, date);
}

std::string month_and_year(const DateTime& date) {
  return std::string(month_name(date.month)) + " " + std::to_string(date.year);
}

// Ends the run for record k, which has no date.
[[noreturn]] void refuse_undated(const RecordTimes& times, std::size_t k,
                                 const char* path) {
  const std::string head = std::string("Anomaly file ") + path +
                           " has no date for record " + std::to_string(k);
  if (k >= times.values.size())
    fail(head + ": its \"time\" holds only " +
         std::to_string(times.values.size()) + " values");
  char value[32];
  std::snprintf(value, sizeof value, "%.17g", times.values[k]);
  fail(head + ": time value " + value + " in \"" + times.units + "\"");
}

}  // namespace

RecordTimes read_record_times(const NcFile& file) {
  RecordTimes times;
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
  Calendar calendar = Calendar::standard;
  if (has_calendar && !find_calendar(times.calendar, calendar)) {
    times.kind = RecordTimes::Kind::other_calendar;
    return times;
  }
  if (!read_time_axis(times.units, calendar, times.axis)) {
    times.kind = RecordTimes::Kind::other_units;
    return times;
  }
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
    if (nc_inq_att(ncid, varid, name, &att_type, &att_length) == NC_NOERR &&
        is_number_type(att_type) && att_length == 1 &&
        nc_get_att_double(ncid, varid, name, &fill) == NC_NOERR)
      times.fills.push_back(fill);
  }
  times.kind = RecordTimes::Kind::dated;
  return times;
}

void refuse_months_out_of_step(const RecordTimes& times, const char* path) {
  if (times.kind != RecordTimes::Kind::dated) return;
  const std::string file = std::string("Anomaly file ") + path;
  const std::vector<unsigned char> months = month_of_each_record(times, path);
  DateTime before;
  for (std::size_t k = 0; k < months.size(); ++k) {
    DateTime date;
    record_date(times, k, date);
    if (k == 0 && months[0] != 0)
      fail(file + " starts in " + month_and_year(date) +
           " (record 0: " + date_text(date) +
           "); the base's first record is January: cut the series to its "
           "first January, or use --by-date");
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
  const std::string head = std::string("Anomaly file ") + path +
                           " has no dates for --by-date: its \"time\" ";
  switch (times.kind) {
    case Kind::no_variable:
      return {};
    case Kind::not_one_axis:
      fail(head + "is not a one-dimensional numeric variable");
    case Kind::no_units:
      fail(head + "has no units to read months from");
    case Kind::other_units:
      fail(head + "has the units \"" + times.units +
           "\", not days, hours, minutes or seconds since a date");
    case Kind::other_calendar:
      fail(head + "has the calendar \"" + times.calendar +
           "\", which is none of standard, gregorian, proleptic_gregorian, "
           "julian, noleap, 365_day, all_leap, 366_day or 360_day");
    case Kind::dated:
      break;
  }
  std::vector<unsigned char> months(times.records);
  for (std::size_t k = 0; k < months.size(); ++k) {
    DateTime date;
    if (!record_date(times, k, date)) refuse_undated(times, k, path);
    months[k] = static_cast<unsigned char>(date.month - 1);
  }
  return months;
}

}  // namespace gridfile
