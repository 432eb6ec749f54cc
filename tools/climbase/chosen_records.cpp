// The records of each month of climbase's base.
// Stands on: the ending layer, the file code, the netCDF legacy C++
// interface.
#include "tools/climbase/chosen_records.h"

#include <string>

#include "ending/ending.h"
#include "gridfile/gridfile.h"
#include "gridfile/record_months.h"

namespace climbase {

ChosenRecords choose_records(const NcFile& file, const char* path, long ntime,
                             const Years& years) {
  const gridfile::RecordTimes times = gridfile::read_record_times(file);
  const std::string head = std::string("Input file ") + path;
  // An empty result means that the series has no dates. The two long texts are the endings of the
  // messages for units and for a calendar that cannot be read.
  const std::vector<gridfile::DateTime> dates = gridfile::dates_of_records(
      times, head,
      "\"; fix the units (see DATES in man climbase), or remove them to read "
      "the records by position (the first as January)",
      "\"; fix the calendar (see DATES in man climbase), or remove the units "
      "to read the records by position (the first as January)");
  ChosenRecords chosen;
  chosen.dated = !dates.empty();
  chosen.calendar = times.axis.calendar;
  // Without this test the years would be ignored, since the loop below compares them only for
  // dated records.
  if (years.given && !chosen.dated)
    ending::fail(std::string("--years needs dates: the \"time\" of ") + path +
                 " gives none");
  for (long t = 0; t < ntime; ++t) {
    // The month by place, counted from 0: record 12 gives 12 % 12 = 0, January again. A date
    // replaces it below.
    int month = static_cast<int>(t % gridfile::MONTHS);
    if (chosen.dated) {
      const gridfile::DateTime& date = dates[static_cast<std::size_t>(t)];
      if (years.given && (date.year < years.first || date.year > years.last))
        continue;
      month = date.month - 1;
      // An empty list marks the month's first chosen record, so this must come before the
      // push_back. First and last follow the order of the series; the dates are not compared.
      if (chosen.records.of_month[month].empty()) chosen.first[month] = date;
      chosen.last[month] = date;
    }
    chosen.records.of_month[month].push_back(t);
  }
  // Every month needs a record, with dates or without: an undated series of 10 records ends here
  // at m = 10, November. Callers can therefore rely on twelve filled lists and, for a dated
  // series, on first and last being set for each month.
  for (int m = 0; m < gridfile::MONTHS; ++m) {
    if (!chosen.records.of_month[m].empty()) continue;
    std::string line =
        head + " has no record of " + gridfile::month_name(m + 1);
    if (years.given)
      line += " in the years " + std::to_string(years.first) + "-" +
              std::to_string(years.last);
    ending::fail(line);
  }
  return chosen;
}

}  // namespace climbase
