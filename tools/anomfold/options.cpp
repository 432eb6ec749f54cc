// anomfold's options and the months of its anomaly records.
#include "tools/anomfold/options.h"

#include <cstring>

#include "ending/ending.h"
#include "gridfile/record_months.h"

namespace anomfold {

int read_options(int argc, char** argv, const char* usage, Options& options) {
  int k = 1;
  for (; k < argc && std::strncmp(argv[k], "--", 2) == 0; ++k) {
    if (std::strcmp(argv[k], "--by-date") == 0)
      options.by_date = true;
    else if (!gridfile::take_keep_option(argv[k], options.keep))
      ending::fail(usage);
  }
  return k;
}

std::vector<unsigned char> read_months(const NcFile& anom_file,
                                       const char* anom_path, bool by_date) {
  const gridfile::RecordTimes times = gridfile::read_record_times(anom_file);
  if (by_date) return gridfile::month_of_each_record(times, anom_path);
  gridfile::refuse_months_out_of_step(times, anom_path);
  return {};
}

}  // namespace anomfold
