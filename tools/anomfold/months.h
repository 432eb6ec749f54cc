// The months of anomfold's records: the base month of each anomaly record,
// as --by-date asks for it or as the anomaly file's dates allow without it,
// the months of the base's records, and the note on an incomplete last
// year.
#ifndef MONTHGRID_TOOLS_ANOMFOLD_MONTHS_H
#define MONTHGRID_TOOLS_ANOMFOLD_MONTHS_H

#include <vector>

class NcFile;

namespace anomfold {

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

#endif  // MONTHGRID_TOOLS_ANOMFOLD_MONTHS_H
