// The months of anomfold's records.
// Stands on: the file code, the netCDF legacy C++ interface.
#include "tools/anomfold/months.h"

#include <cstdio>
#include <string>

#include "gridfile/gridfile.h"
#include "gridfile/record_months.h"

namespace anomfold {

// Settles which calendar month each record of both inputs stands for, and tells the user about
// trailing records that get no sums. The anomaly dates are handled first, then the base's, and the
// base check depends on the same by_date choice. The resulting tables serve as layer indices when
// main reads and folds the grids.
Months read_months(const NcFile& base_file, const char* base_path,
                   const NcFile& anom_file, const char* anom_path,
                   bool by_date) {
  Months months;
  const gridfile::RecordTimes times = gridfile::read_record_times(anom_file);
  if (by_date)
    months.of_record = gridfile::month_of_each_record(times, anom_path);
  else
    gridfile::refuse_months_out_of_step(times, anom_path);
  months.of_base_record = gridfile::months_of_base(
      gridfile::read_record_times(base_file), base_path, by_date);
  return months;
}

void note_incomplete_year(const char* anom_path, long ntime, bool by_date) {
  // Integer division rounds down to whole years: 30 records give 30 / 12 * 12 = 24, so records 24
  // to 29 are named. This matches where fold_by_year stops, and 24 records give no note.
  const long first = ntime / gridfile::MONTHS * gridfile::MONTHS;
  if (by_date || first == ntime) return;
  const std::string head = std::string("Note: anomaly file ") + anom_path +
                           " holds " + std::to_string(ntime);
  const std::string line =
      ntime - first == 1
          ? head + " records; record " + std::to_string(first) +
                " forms no complete year and is written as -999.0; "
                "--by-date adds them by the months of their dates\n"
          : head + " records; records " + std::to_string(first) + " to " +
                std::to_string(ntime - 1) +
                " form no complete year and are written as -999.0; "
                "--by-date adds them by the months of their dates\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace anomfold
