// What an output keeps of its input beyond the monthly grid file's layout,
// for the tools' --keep-time and --keep-attributes. Without either the
// output is the layout, byte for byte.
//
// --keep-time: the output's "time" is the input's "time": its values, its
// type, all its attributes (units, calendar, ...), and the bounds variable
// that its "bounds" attribute names, with that variable's second dimension,
// type, attributes and values. A type that the classic format lacks (the
// unsigned and 64-bit integers of netCDF-4) is kept as double, exact up to
// 2^53.
//
// --keep-attributes: the data variable's descriptive attributes (units,
// long_name, standard_name, cell_methods, ...), the input's global
// attributes, and a history line "<date and time>: <command line>" put
// before the input's history, as the common netCDF operators do. Left
// behind are the attributes that no longer hold for the output: packing
// (scale_factor, add_offset, _Unsigned), valid_min, valid_max, valid_range,
// actual_range, the missing values (the tool sets its own), names of
// variables that the output lacks (coordinates, grid_mapping, cell_measures,
// ancillary_variables, bounds) and the netCDF library's own attributes
// (names that begin with "_"). Text attributes of the netCDF-4 string type
// become classic text, their strings joined by a line break.
//
// Always: the coordinate variable of a level dimension (gridfile.h,
// FieldShape), with its type (as for "time"), its attributes but "bounds"
// and the library's own, and its values.
// Stands on: the netCDF legacy C++ interface.
#ifndef MONTHGRID_GRIDFILE_KEPT_H
#define MONTHGRID_GRIDFILE_KEPT_H

#include <string>

class NcDim;
class NcFile;
class NcVar;

namespace gridfile {

struct FieldShape;
struct Layout;

// What an output keeps, as the tools' options (their tables) ask for it.
struct KeepOptions {
  bool time = false;        // --keep-time
  bool attributes = false;  // --keep-attributes
};

// What the output keeps: input variables by id in the input file.
struct Kept {
  int ncid = -1;            // the input file
  int time_varid = -1;      // the input's "time"; -1: the layout's 1..N
  int time_type = 4;        // the output's type of "time" (4: int)
  int bounds_varid = -1;    // the bounds of "time"; -1: none kept
  int bounds_type = 0;      // the output's type of the bounds
  std::string bounds_name;  // the bounds variable's name
  std::string bounds_dim;   // the name of its second dimension
  long bounds_length = 0;   // the length of that dimension
  int data_varid = -1;      // the input's data variable; -1: no attributes
  std::string history;      // the history line of this run
};

// Looks at what the options keep of the input `in`, opened from `path`,
// whose names the run has already looked up. With --keep-time, ends the
// run with status 1 and "Variable "time" of <path> is not one-dimensional
// over the dimension "time": --keep-time cannot keep it", or with "Bounds
// variable "<name>" of <path> cannot be kept: its name or its dimension's
// is one of the output's", where that is so. `argc` and `argv` give the
// command line of the history line. With neither option, keeps nothing.
// With `fields`, the shape of the output's data: without time, --keep-time
// ends the run with status 1 and "Variable "<var>" of <path> has no time
// dimension: --keep-time has no time axis to keep"; the name of its level
// dimension is one of the output's.
Kept find_kept(const NcFile& in, const char* path, const char* var_name,
               const KeepOptions& options, int argc, char** argv,
               const FieldShape* fields = nullptr);

// The output's type of "time", as an NcType value.
int time_type(const Kept* kept);

// Defines what `kept` keeps in `out`, in define mode, after the layout's
// variables of `layout`.
void define_kept(NcFile& out, const Layout& layout, const Kept& kept);

// Writes the values of "time", n records: the kept values, or 1 to n.
void write_time(const Kept* kept, NcFile& out, const Layout& layout, long n);

// Defines in `out`, in define mode, the coordinate variable of the level
// dimension `dim` of `shape` as its input holds it; nullptr, defining
// nothing, where the input has none.
NcVar* define_level(NcFile& out, NcDim* dim, const FieldShape& shape);

// Writes the values of the level coordinate variable of `layout`, if any,
// from the input of `shape`. Ends the run with "Failed writing the level
// values kept from the input" and status 1 when they cannot be copied.
void write_levels(NcFile& out, const Layout& layout, const FieldShape& shape);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_KEPT_H
