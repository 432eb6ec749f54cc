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

// The months of the records of both inputs.
struct Months {
  // With --by-date, the base month (0 to 11) of every anomaly record, from
  // its dates; without, empty.
  std::vector<unsigned char> of_record;
  // The month (0 to 11) of each of the base's twelve records, from its
  // dates; record k is month k in a base without dates.
  std::vector<unsigned char> of_base_record;
};

// Reads the months of both inputs, before any output exists. Without
// --by-date a series whose dates do not run month by month from January is
// refused, one without dates read as it comes; a dated base must hold
// January to December in order, or with --by-date each month once; dates
// that cannot be read are refused (gridfile/record_months.h).
Months read_months(const NcFile& base_file, const char* base_path,
                   const NcFile& anom_file, const char* anom_path,
                   bool by_date);

// Without --by-date, when the ntime records do not end on a complete year,
// says on standard error which records form no complete year and are
// written as -999.0: "Note: anomaly file <path> holds 30 records; records
// 24 to 29 form no complete year and are written as -999.0; --by-date adds
// them by the months of their dates" ("record 24 forms ... and is", for one
// record).
void note_incomplete_year(const char* anom_path, long ntime, bool by_date);

}  // namespace anomfold

#endif  // MONTHGRID_TOOLS_ANOMFOLD_OPTIONS_H
