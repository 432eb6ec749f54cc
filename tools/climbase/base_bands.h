// How climbase makes its twelve months a band of rows at a time: for each
// band and each month in turn, the band's rows of every record of that
// month are read once and added to the month's sums, and the month's band
// is written. The sums of one month over one band are all that is held, so
// memory stays bounded whatever the length of the series and the size of
// the grid.
// Stands on: the grid library, the file code, the netCDF legacy C++
// interface.
#ifndef MONTHGRID_TOOLS_CLIMBASE_BASE_BANDS_H
#define MONTHGRID_TOOLS_CLIMBASE_BASE_BANDS_H

#include <vector>

#include "grid/climatology.h"

class NcVar;

namespace gridfile {
struct DataVar;
}

namespace climbase {

// The cells of one band of rows (about 5 MiB of sums at most; at least one
// row).
inline constexpr long BAND_CELLS = 1L << 18;

// The records that go into each month (0 = January), in the order of the
// series.
struct MonthRecords {
  std::vector<long> of_month[12];
  long total() const;
};

// What the twelve months are made of.
struct BaseRun {
  gridfile::DataVar* in = nullptr;
  const char* in_path = nullptr;
  NcVar* out = nullptr;
  long nlat = 0;
  long nlon = 0;
  MonthStat stat = MonthStat::mean;
  int min_years = 1;
};

// Writes the twelve months of `run` as records 0 to 11 of run.out, a band
// of rows at a time. Ends the run with the read or write failure's line.
void make_base(const BaseRun& run, const MonthRecords& records);

}  // namespace climbase

#endif  // MONTHGRID_TOOLS_CLIMBASE_BASE_BANDS_H
