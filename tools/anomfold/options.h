// anomfold's options, which stand before its four arguments, and what they
// ask of the anomaly file's dates.
#ifndef MONTHGRID_TOOLS_ANOMFOLD_OPTIONS_H
#define MONTHGRID_TOOLS_ANOMFOLD_OPTIONS_H

#include <vector>

#include "gridfile/kept.h"

class NcFile;

namespace anomfold {

// What the options ask for.
struct Options {
  bool by_date = false;  // --by-date: each record gets its own month's base
  gridfile::KeepOptions keep;  // --keep-time, --keep-attributes
};

// Reads the options that stand before the four arguments into `options`
// and returns the index of the first argument. Ends the run with status 1
// and `usage` on an option that the tool does not know.
int read_options(int argc, char** argv, const char* usage, Options& options);

// With --by-date, the base month (0 to 11) of every record of the anomaly
// file, from its dates. Without, no table: a series whose dates do not run
// month by month from January is refused, one without dates read as it
// comes (gridfile/record_months.h).
std::vector<unsigned char> read_months(const NcFile& anom_file,
                                       const char* anom_path, bool by_date);

}  // namespace anomfold

#endif  // MONTHGRID_TOOLS_ANOMFOLD_OPTIONS_H
