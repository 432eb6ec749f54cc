// The base month of each anomaly record, as --by-date asks for it or as
// the anomaly file's dates allow without it.
#ifndef MONTHGRID_TOOLS_ANOMFOLD_MONTHS_H
#define MONTHGRID_TOOLS_ANOMFOLD_MONTHS_H

#include <vector>

class NcFile;

namespace anomfold {

// With --by-date, the base month (0 to 11) of every record of the anomaly
// file, from its dates. Without, no table: a series whose dates do not run
// month by month from January is refused, one without dates read as it
// comes (gridfile/record_months.h).
std::vector<unsigned char> read_months(const NcFile& anom_file,
                                       const char* anom_path, bool by_date);

}  // namespace anomfold

#endif  // MONTHGRID_TOOLS_ANOMFOLD_MONTHS_H
