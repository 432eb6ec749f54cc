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
// Stands on: the netCDF legacy C++ interface.
#ifndef MONTHGRID_GRIDFILE_LOOKUP_H
#define MONTHGRID_GRIDFILE_LOOKUP_H

#include <string>

#include "gridfile/data_var.h"
#include "gridfile/gridfile.h"

class NcDim;
class NcFile;
class NcVar;

namespace gridfile {

// The exit status of a run refused for a file that did not open or lacks a
// name that the tool looks up.
inline constexpr int NOT_IN_LAYOUT = 3;

// The variable `name` of `file`, opened from `path`, for the data of a run,
// with the missing values that it declares and its packing (data_var.h).
// Ends the run with "File <path> cannot be opened: <reason>" (the reason
// "no such file", "no permission to read it", "it is a directory", "not a
// netCDF file", or else the netCDF library's own text) or "File <path> has
// no variable "<name>"", and status NOT_IN_LAYOUT.
DataVar find_data_var(const NcFile& file, const char* path, const char* name);

// What anomfold and meshfit look up in the file that gives them the grid,
// in this order: the latitude, longitude and time dimensions, then their
// coordinate variables, each found by its name or its CF attributes
// (cf_axes.h: "lat", "lon" and "time" in the layout; "latitude",
// "valid_time" or "Y" with units degrees_north elsewhere). Of a dimension
// named as in the layout the variable of that name is taken whatever its
// shape; its values are read later, and those of time never. The refusals
// are those of find_data_var, with "File <path> has no dimension "lat""
// ("lon", "time") for an axis not found, "File <path> has more than one
// latitude dimension (<a>, <b>)" for an axis found twice, and "File
// <path> has no variable "<dimension>"" for a dimension without
// coordinate values. Without `needs_time` (meshfit, whose input may be a
// field without time) a file without a time dimension is taken, with
// `time` nullptr; one that has a time dimension is looked at as above.
struct InputGrid {
  long nlat;    // the length of the latitude dimension
  long nlon;    // the length of the longitude dimension
  NcDim* time;  // the record dimension, whose length is read when needed
  NcVar* lat;   // latitude of each row
  NcVar* lon;   // longitude of each column
};
InputGrid find_grid(const NcFile& file, const char* path,
                    bool needs_time = true);

// Ends the run with status 1 and "Variable "<name>" of <path> has the
// dimensions (<first>, <second>, ...); the tools read (time, lat, lon)"
// unless `var` has three dimensions, which climbase takes by position as
// (record, row, column).
void refuse_other_than_three_dims(NcVar* var, const char* path);

// How a tool takes the dimensions of a data variable before its last two,
// the grid (gridfile.h, FieldShape):
// - by the file's axes (meshfit): none, (lat, lon); the time dimension
//   `time` of the file, (time, lat, lon); another one, a level without
//   time, (<level>, lat, lon); or the time dimension and a level, (time,
//   <level>, lat, lon);
// - by position (anomfold): the first is the records, (<record>, lat, lon),
//   and a second one the level, (<record>, <level>, lat, lon).
// A level's coordinate variable is the numeric variable of its name over it
// alone. Where a dimension before the grid is the file's latitude or
// longitude dimension, the shape is the layout's (time, lat, lon), for
// refuse_transposed to refuse.
bool takes_shape(NcVar* var, const NcDim* time, bool by_position);
FieldShape field_shape(const NcFile& file, NcVar* var, const NcDim* time,
                       bool by_position);

// Ends the run with status 1 and "Variable "<name>" of <path> has the
// dimensions (<first>, <second>, ...); the tools read (time, lat, lon)"
// unless takes_shape(var, time, by_position): a variable of one dimension
// or of five, four of which the first is not the time dimension (by the
// file's axes), two (by position).
void refuse_other_shapes(NcVar* var, const char* path, const NcDim* time,
                         bool by_position);

// Whether the dimensions of `var`, of `file`, include its latitude and
// longitude dimensions (as find_grid finds them) anywhere but as its last
// two: a variable stored over (time, lon, lat), which read by position
// would come out transposed.
bool is_transposed(const NcFile& file, NcVar* var);

// Ends the run with status 1 and "Variable "<name>" of <path> has the
// dimensions (time, lon, lat); the tools read (time, lat, lon)" (naming its
// own dimensions) when is_transposed(file, var). Dimensions that are no
// axis of the file are taken by position.
void refuse_transposed(const NcFile& file, NcVar* var, const char* path);

// Ends the run with status 1 and "Variable "<lat>" of <path> holds
// rotated-pole coordinates (standard_name grid_latitude); the tools read
// only geographic latitude/longitude grids" when the standard_name of the
// grid's latitude or longitude variable marks a rotated pole
// (cf_is_rotated_name): read as geographic, such coordinates would put
// every value in another place.
void refuse_rotated(const NcFile& file, const InputGrid& grid,
                    const char* path);

// Why `path` does not open, for reading or for writing: "no such file",
// "no permission to read it" (or "to write it"), "it is a directory", "not
// a netCDF file", or else the netCDF library's own text.
std::string open_failure(const char* path, bool for_writing);

// Ends the run with `line` and status 1, after one line on standard error
// when `var` of `path` holds no numbers ("<path>: variable "<name>" is
// stored as char, which holds no numbers"), the cause of a failed row read.
[[noreturn]] void fail_reading(NcVar* var, const char* path, const char* line);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_LOOKUP_H
