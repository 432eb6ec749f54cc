// The lookups of the names that the tools read in a file, each made first
// through a check of the tools' own, so that a file from outside the
// layout is refused with one line that names the file (as given on the
// command line) and what it lacks, instead of the netCDF library's own
// text. The library's fatal error mode would end these runs with status 3,
// and scripts rely on that status: the refusals keep it.
//
// The lookups follow the tools' order: the first name that is missing is
// the one reported, and a file that did not open is reported at its first
// lookup.
#ifndef MONTHGRID_GRIDFILE_LOOKUP_H
#define MONTHGRID_GRIDFILE_LOOKUP_H

#include <string>

class NcDim;
class NcFile;
class NcVar;

namespace gridfile {

// The exit status of a run refused for a file that did not open or lacks a
// name that the tool looks up.
inline constexpr int NOT_IN_LAYOUT = 3;

// The variable `name` of `file`, opened from `path`, for the data of a run.
// Ends the run with "File <path> cannot be opened: <reason>" (the reason
// "no such file", "no permission to read it", "it is a directory", "not a
// netCDF file", or else the netCDF library's own text) or "File <path> has
// no variable "<name>"", and status NOT_IN_LAYOUT. Prints one line on
// standard error when the variable declares a "missing_value" or
// "_FillValue" other than -999.0 (a value that a float cell would not hold
// as -999.0): the tools take only -999.0 as missing, and the cells of such
// a value pass for data. The line names the variable, the file, the
// attributes and their values, and the README's section that turns such
// cells into -999.0.
NcVar* find_data_var(const NcFile& file, const char* path, const char* name);

// What anomfold and meshfit look up in the monthly grid file that gives
// them the grid, in this order: the dimensions "lat", "lon" and "time",
// then the variables "lat", "lon" and "time". The variable "time" must
// exist, but its values are never read. The refusals are those of
// find_data_var, with "File <path> has no dimension "<name>"" for a
// missing dimension.
struct InputGrid {
  long nlat;    // the length of "lat"
  long nlon;    // the length of "lon"
  NcDim* time;  // the record dimension, whose length is read when needed
  NcVar* lat;   // latitude of each row
  NcVar* lon;   // longitude of each column
};
InputGrid find_grid(const NcFile& file, const char* path);

// Ends the run with status 1 and "Variable "<name>" of <path> has the
// dimensions (<first>, <second>, ...); the tools read (time, lat, lon)"
// unless `var` has three dimensions, which anomfold and meshfit take by
// position as (record, row, column).
void refuse_other_than_three_dims(NcVar* var, const char* path);

// Whether the three dimensions of `var` include dimensions named "lat"
// and "lon" anywhere but as its second and third: a variable stored over
// (time, lon, lat), which read by position would come out transposed.
bool is_transposed(NcVar* var);

// Ends the run with status 1 and "Variable "<name>" of <path> has the
// dimensions (time, lon, lat); the tools read (time, lat, lon)" (naming its
// own dimensions) when is_transposed(var). Dimensions of other names are
// taken by position.
void refuse_transposed(NcVar* var, const char* path);

// Ends the run with status 1 and "Variable "<lat>" of <path> holds
// rotated-pole coordinates (standard_name grid_latitude); the tools read
// only geographic latitude/longitude grids" when the standard_name of the
// grid's "lat" or "lon" variable is grid_latitude or grid_longitude: read
// as geographic, such coordinates would put every value in another place.
void refuse_rotated(const NcFile& file, const InputGrid& grid,
                    const char* path);

// Why `path` does not open, for reading or for writing: "no such file",
// "no permission to read it" (or "to write it"), "it is a directory", "not
// a netCDF file", or else the netCDF library's own text.
std::string open_failure(const char* path, bool for_writing);

// Ends the run with `line` and status 1, after one line on standard error
// when `var` of `path` is not stored as float ("<path>: variable "<name>"
// is stored as double, and the tools read float: see "Bringing your files
// into the layout" in the README"), the cause of a failed row read.
[[noreturn]] void fail_reading(NcVar* var, const char* path, const char* line);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_LOOKUP_H
