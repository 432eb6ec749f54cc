// climbase's climatological time axis and cell_methods.
// Stands on: the grid library, the ending layer, the file code, the netCDF C
// and legacy C++ interfaces.
#include "tools/climbase/climate_time.h"

#include <netcdf.h>
#include <netcdfcpp.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ending/ending.h"
#include "gridfile/attributes.h"
#include "gridfile/calendar_days.h"
#include "gridfile/dates.h"

namespace climbase {

using ending::fail;

namespace {

// define_climate creates the variable under this name and write_climate_time finds it again by the
// same name, so both must use this constant.
constexpr char BOUNDS[] = "climatology_bnds";
constexpr char BOUNDS_DIM[] = "nv";

// The statistic as cell_methods words it. std and std1 share one word, so the attribute does not
// tell which divisor was used.
const char* over_years(MonthStat stat) {
  switch (stat) {
    case MonthStat::mean:
      return "mean";
    case MonthStat::std:
    case MonthStat::std1:
      return "standard_deviation";
    case MonthStat::min:
      return "minimum";
    case MonthStat::max:
      return "maximum";
  }
  return "mean";
}

// The day count of the first day of month m (0 to 11, 12 the next year's
// January) of a year as the calendar counts it.
std::int64_t month_start(gridfile::Calendar c, std::int64_t year, int m) {
  // Only differences between these counts are used, so the day they start from does not matter.
  std::int64_t a = year;
  // In a calendar without a year 0, year -1 is directly followed by year 1. Shifting negative
  // years up by one closes that gap, so that the step to the next January below is a plain + 1:
  // December of year -1 has a = 0 and ends at the start of year 1.
  if (!gridfile::has_year_zero(c) && a < 0) a += 1;  // astronomical
  if (m == 12) {
    a += 1;
    m = 0;
  }
  std::int64_t n = 0;
  gridfile::days_of(c, a, m + 1, 1, n);
  return n;
}

// The length is passed on its own, so the attribute is stored without a closing null character.
void put_text(int ncid, int varid, const char* name, const std::string& text) {
  if (nc_put_att_text(ncid, varid, name, text.size(), text.data()) != NC_NOERR)
    fail(std::string("Failed writing the attribute ") + name);
}

// The earliest first year of the months' records, whose January 1 the time
// values count from.
std::int64_t first_year(const ChosenRecords& chosen) {
  // The months may begin in different years: in a series from March 1961 on, January and February
  // have 1962 as their first year and the others 1961, so the result is 1961. Only a dated series
  // fills these entries.
  std::int64_t year = chosen.first[0].year;
  for (const gridfile::DateTime& d : chosen.first)
    if (d.year < year) year = d.year;
  return year;
}

}  // namespace

gridfile::Kept find_climate_kept(const NcFile& in, const char* path,
                                 const char* var_name,
                                 const gridfile::KeepOptions& keep,
                                 const ChosenRecords& chosen, int argc,
                                 char** argv) {
  if (keep.time && !chosen.dated)
    fail(std::string("--keep-time needs dates: the \"time\" of ") + path +
         " gives none");
  gridfile::Kept kept =
      gridfile::find_kept(in, path, var_name, keep, argc, argv);
  // A month's middle can fall on half a day, 15.5 for a January of 31 days, which an integer type
  // of the input could not hold.
  kept.time_type = NC_DOUBLE;
  // The input's own bounds describe its single records; climatology_bnds takes their place.
  kept.bounds_varid = -1;
  return kept;
}

void define_climate(NcFile& out, const gridfile::Layout& layout,
                    const gridfile::Kept& kept, MonthStat stat,
                    const ChosenRecords& chosen) {
  const int ncid = out.id();
  if (kept.data_varid >= 0) {
    const int data = layout.data->id();
    std::string methods;
    gridfile::text_attribute(ncid, data, "cell_methods", methods);
    // Only a match at the very end is cut. For the maximum, "area: mean time: mean" becomes "area:
    // mean" and then "area: mean time: mean within years time: maximum over years". Text that ends
    // otherwise is kept whole, with the new text after it.
    const std::string within = "time: mean";
    if (methods.size() >= within.size() &&
        methods.compare(methods.size() - within.size(), within.size(),
                        within) == 0)
      methods.erase(methods.size() - within.size());
    while (!methods.empty() && methods.back() == ' ') methods.pop_back();
    if (!methods.empty()) methods += " ";
    methods += std::string("time: mean within years time: ") +
               over_years(stat) + " over years";
    put_text(ncid, data, "cell_methods", methods);
  }
  if (kept.time_varid < 0) return;
  const int time = layout.time->id();
  // Room for the longest year: 11 characters before it, at most 20 for a 64-bit number with its
  // sign, 15 after it and the closing null make 47.
  char units[64];
  std::snprintf(units, sizeof units, "days since %04lld-01-01 00:00:00",
                static_cast<long long>(first_year(chosen)));
  put_text(ncid, time, gridfile::UNITS, units);
  put_text(ncid, time, "climatology", BOUNDS);
  // Two values for each month, the start and the end of its span; the variable's dimensions are
  // (time, nv), the order in which write_climate_time fills it.
  NcDim* nv = out.add_dim(BOUNDS_DIM, 2);
  out.add_var(BOUNDS, ncDouble, out.get_dim(gridfile::TIME), nv);
}

void write_climate_time(NcFile& out, const gridfile::Layout& layout,
                        const gridfile::Kept& kept,
                        const ChosenRecords& chosen) {
  if (kept.time_varid < 0) {
    gridfile::write_time_axis(layout.time, gridfile::MONTHS);
    return;
  }
  const gridfile::Calendar c = chosen.calendar;
  // January 1 of the year that define_climate wrote into the units. Both take it from first_year,
  // and the values would be shifted against their units if one of them changed alone.
  const std::int64_t origin = month_start(c, first_year(chosen), 0);
  double times[gridfile::MONTHS];
  double bounds[2 * gridfile::MONTHS];
  for (int m = 0; m < gridfile::MONTHS; ++m) {
    const std::int64_t y = chosen.first[m].year;
    const std::int64_t start = month_start(c, y, m) - origin;
    // For December m + 1 is 12, which month_start takes as the next year's January.
    const std::int64_t end = month_start(c, y, m + 1) - origin;
    // The sum is made double before it is halved, which keeps the half day. With the first January
    // in the origin year, start 0 and end 31 give 15.5.
    times[m] = static_cast<double>(start + end) / 2;
    bounds[2 * m] = static_cast<double>(start);
    // The upper bound comes from the month's last year, not its first. For Januaries of 1961 to
    // 1990 in the standard calendar, the bounds are 0 and 10623, the latter February 1, 1990.
    bounds[2 * m + 1] = static_cast<double>(
        month_start(c, chosen.last[m].year, m + 1) - origin);
  }
  const int ncid = out.id();
  int bounds_id = -1;
  // Both writes share these arrays: the time variable has one dimension, so only the first
  // entries, 0 and 12, count for it.
  const std::size_t start[2] = {0, 0};
  const std::size_t count[2] = {gridfile::MONTHS, 2};
  if (nc_put_vara_double(ncid, layout.time->id(), start, count, times) !=
          NC_NOERR ||
      nc_inq_varid(ncid, BOUNDS, &bounds_id) != NC_NOERR ||
      nc_put_vara_double(ncid, bounds_id, start, count, bounds) != NC_NOERR)
    fail("Failed writing the time values");
}

}  // namespace climbase
