// The months of anomfold's anomaly records.
// Stands on: the file code, the netCDF legacy C++ interface.
#include "tools/anomfold/months.h"

#include "gridfile/record_months.h"

namespace anomfold {

std::vector<unsigned char> read_months(const NcFile& anom_file,
                                       const char* anom_path, bool by_date) {
  const gridfile::RecordTimes times = gridfile::read_record_times(anom_file);
  if (by_date) return gridfile::month_of_each_record(times, anom_path);
  gridfile::refuse_months_out_of_step(times, anom_path);
  return {};
}

}  // namespace anomfold
