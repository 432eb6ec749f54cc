// Which records of a series go into each month of climbase's base: every
// record, or those dated in the years of --years, each in the month of its
// date, or, where "time" gives no dates (the layout), of its place (record
// k is month k mod 12 + 1).
// Stands on: the file code, the netCDF legacy C++ interface.
#ifndef MONTHGRID_TOOLS_CLIMBASE_CHOSEN_RECORDS_H
#define MONTHGRID_TOOLS_CLIMBASE_CHOSEN_RECORDS_H

#include <cstdint>
#include <vector>

#include "gridfile/dates.h"
#include "tools/climbase/base_bands.h"

class NcFile;

namespace climbase {

// The years of --years, inclusive.
struct Years {
  bool given = false;
  std::int64_t first = 0;
  std::int64_t last = 0;
};

// The chosen records and, of a dated series, the first and last date of
// each month's records, for --keep-time.
struct ChosenRecords {
  MonthRecords records;
  bool dated = false;
  gridfile::Calendar calendar = gridfile::Calendar::standard;
  gridfile::DateTime first[12];
  gridfile::DateTime last[12];
};

// The records of `file` (opened from `path`, `ntime` records) for each
// month. Ends the run with status 1 and one line: on dates that cannot be
// read; with "--years needs dates: the "time" of <path> gives none" when
// `years` are given for a series without dates; and, for the first month
// that no record falls in, "Input file <path> has no record of <Month>"
// followed by " in the years <first>-<last>" with --years.
ChosenRecords choose_records(const NcFile& file, const char* path, long ntime,
                             const Years& years);

}  // namespace climbase

#endif  // MONTHGRID_TOOLS_CLIMBASE_CHOSEN_RECORDS_H
