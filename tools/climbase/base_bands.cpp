// climbase's twelve months, a band of rows at a time.
// Stands on: the grid library, the ending layer, the file code, the
// terminal code, the netCDF legacy C++ interface.
#include "tools/climbase/base_bands.h"

#include <algorithm>
#include <cstddef>

#include "ending/ending.h"
#include "gridfile/data_var.h"
#include "gridfile/gridfile.h"
#include "gridfile/lookup.h"
#include "terminal/progress.h"

namespace climbase {

// Counts a record once for the month it is in; make_base multiplies this by the number of bands to
// get the total for the progress display.
long MonthRecords::total() const {
  long n = 0;
  for (const auto& m : of_month) n += static_cast<long>(m.size());
  return n;
}

void make_base(const BaseRun& run, const MonthRecords& records) {
  const long nlon = run.nlon;
  // At least one row, even where a single row is longer than BAND_CELLS; the inner max keeps an
  // nlon of 0 from dividing by zero. With 360 columns, 262144 / 360 gives bands of 728 rows.
  const long rows = std::max(1L, BAND_CELLS / std::max(1L, nlon));
  const std::size_t row_cells = static_cast<std::size_t>(nlon);
  std::vector<float> band(static_cast<std::size_t>(rows) * row_cells);
  MonthSums sums;
  // Rounded up, so that a shorter last band is counted: 1000 rows in bands of 728 make (1000 +
  // 727) / 728 = 2.
  const long bands = (run.nlat + rows - 1) / rows;
  terminal::start_progress("climbase", bands * records.total(), "record bands");
  long done = 0;
  for (long first = 0; first < run.nlat; first += rows) {
    // The last band may hold fewer rows than the buffer, so sums, reads and writes all go by n.
    const long n = std::min(rows, run.nlat - first);
    const std::size_t cells = static_cast<std::size_t>(n) * row_cells;
    for (int m = 0; m < gridfile::MONTHS; ++m) {
      sums.start(run.stat, cells);
      for (long t : records.of_month[m]) {
        if (!gridfile::read_cell_rows(*run.in, t, first, n, nlon, band.data()))
          gridfile::fail_reading(run.in->var, run.in_path,
                                 "Failed reading data");
        sums.add(band.data(), gridfile::MISSING);
        terminal::update_progress(++done);
      }
      // The result goes into the read buffer, which is free once the month's last record has been
      // added.
      sums.finish(run.min_years, gridfile::MISSING, band.data());
      if (!gridfile::write_rows(run.out, m, first, n, nlon, band.data()))
        ending::fail("Failed writing data");
    }
  }
  terminal::finish_progress();
}

}  // namespace climbase
