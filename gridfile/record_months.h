// The months of a monthly grid file's records, read from its "time"
// variable where its units and calendar give dates (gridfile/dates.h), and
// anomfold's checks of them: the base climatology holds January to
// December, so a series is added month by month from its first record only
// when that record is a January and every next record the next month, and a
// dated base is read as January to December only when its records are those
// months in that order. Units that carry a date the decoder cannot read end
// the run: such a file is never read as one without dates.
// Stands on: the netCDF legacy C++ interface.
#ifndef MONTHGRID_GRIDFILE_RECORD_MONTHS_H
#define MONTHGRID_GRIDFILE_RECORD_MONTHS_H

#include <cstddef>
#include <string>
#include <vector>

#include "gridfile/dates.h"

class NcFile;

namespace gridfile {

// What a file's "time" variable says about the dates of its records.
struct RecordTimes {
  enum class Kind {
    no_variable,     // the file did not open or lacks "time"
    not_one_axis,    // "time" is not a one-dimensional numeric variable
    no_units,        // "time" has no text attribute "units"
    other_units,     // units that name no date, such as "month" or "1"
    unread_units,    // units that carry a date the decoder cannot read
    other_calendar,  // units that carry a date, in a calendar that is none
                     // of the decoder's
    dated            // the values below decode on `axis`
  };
  Kind kind = Kind::no_variable;
  std::string units;     // the attribute as the file has it
  std::string calendar;  // the same, empty where there is none
  TimeAxis axis;
  std::size_t records = 0;  // the length of the dimension "time"
  // The variable's values, at most one per record (it may hold fewer),
  // and the values of its "_FillValue" and "missing_value", which are no
  // dates.
  std::vector<double> values;
  std::vector<double> fills;
};

// Reads the "time" variable of `file` for the records of its dimension
// "time". Every lookup is silent: what the file lacks is reported by the
// run's own lookups.
RecordTimes read_record_times(const NcFile& file);

// Ends the run with status 1 when `times` are dates that do not run
// January, February, ... from the first record:
// "Anomaly file <path> starts in August 1979 (record 0: 1979-08-16); the
// base's first record is January: cut the series to its first January, or
// use --by-date", or, at the first record whose month is not the one after
// the month of the record before it, "Anomaly file <path> has a gap in its
// months: record <k> is in <Month year> (<date>), after <Month year> (record
// <k-1>: <date>); the base's months follow on from January: cut the series
// at the gap, or use --by-date". Also refuses, as month_of_each_record does,
// a record without a date, and dates that cannot be read
// (Kind::unread_units, Kind::other_calendar): "Anomaly file <path> has dates
// that cannot be read: its "time" has the units "<units>"; fix the units
// (see DATES in man anomfold), or remove them to add the records by position
// (the first as January)", or "has the calendar "<calendar>"; fix the
// calendar (...), or remove the units to ...". Times that are no dates pass.
void refuse_months_out_of_step(const RecordTimes& times, const char* path);

// The month of every record, 0 (January) to 11, for anomfold --by-date.
// Ends the run with status 1 on dates that cannot be read, as
// refuse_months_out_of_step does, with
// "Anomaly file <path> has no dates for --by-date: its "time" <reason>" when
// `times` are no dates, and with "Anomaly file <path> has no date for record
// <k>: time value <value> in "<units>"" when a value is a fill value, not
// finite, too far from the reference or no whole number of months or years
// (", which counts whole months only" follows then). Times of a file
// without a "time" variable give an empty table: the run's own lookup
// reports that.
std::vector<unsigned char> month_of_each_record(const RecordTimes& times,
                                                const char* path);

// The month (0 to 11) of each of the base's first twelve records, from the
// times of the base file: record k is month k where the base has no dates
// (or holds fewer than twelve records, which the run refuses later). Ends
// the run with status 1 on dates that cannot be read, as for the anomalies
// but ending "..., or remove them to read its records as January to
// December", on a dated record without a date ("Base file <path> has no
// date for record <k>: ..."), and:
// - without `by_date`, when the months are not January to December in
//   order: "Base file <path> starts in July 1979 (record 0: 1979-07-16);
//   its twelve records are read as January to December: use --by-date to
//   match them to the anomalies by their months", or, for a base that starts
//   in January, "Base file <path> holds its months out of order: record <k>
//   is in <Month year> (<date>), not <Month>; its twelve records ...";
// - with `by_date`, when a month is missing from the twelve records:
//   "Base file <path> holds <Month> twice (records <i> and <j>) and no
//   <Month>: --by-date needs each month once among the twelve records read".
std::vector<unsigned char> months_of_base(const RecordTimes& times,
                                          const char* path, bool by_date);

// The date of every record of a series, for climbase, where its "time"
// gives dates; an empty table where it gives none (the layout: the records
// are read by position). Ends the run with status 1 on dates that cannot be
// read, as for the anomalies, for the file `file` names ("Input file
// <path>"), the line on the units ending in `units_way` and the line on the
// calendar in `calendar_way` (each: `"; ` and the way out), and on a record
// without a date ("<file> has no date for record <k>: ...").
std::vector<DateTime> dates_of_records(const RecordTimes& times,
                                       const std::string& file,
                                       const char* units_way,
                                       const char* calendar_way);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_RECORD_MONTHS_H
