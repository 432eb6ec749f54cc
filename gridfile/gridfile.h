// The monthly grid file: the one file layout that the tools read and write,
// and the shared helpers through which every tool opens, defines and moves
// data in such a file.
//
// A monthly grid file is a netCDF classic-format file holding, in this order,
// the dimensions "lat" (nlat rows), "lon" (nlon columns) and the record
// dimension "time"; the float variables "lat" and "lon", the int variable
// "time" (1, 2, ..., N) and one float data variable over ("time", "lat",
// "lon"). A cell holding exactly -999.0 is missing. There are no global
// attributes.
//
// Data moves a run of whole grid rows per library call: the corner (record,
// row, 0) with the edge lengths (1, rows, n), one row or a whole record (the
// bytes of the file are the same either way; fewer calls cost less).
// Stands on: the grid library, the netCDF legacy C++ interface.
#ifndef MONTHGRID_GRIDFILE_GRIDFILE_H
#define MONTHGRID_GRIDFILE_GRIDFILE_H

#include <cstddef>
#include <string>
#include <vector>

#include "grid/array.h"
#include "grid/cf_names.h"
#include "grid/regrid_missing.h"

class NcFile;
class NcVar;

namespace gridfile {

// Names of the dimensions and coordinate variables.
inline constexpr char LAT[] = "lat";
inline constexpr char LON[] = "lon";
inline constexpr char TIME[] = "time";

// Attribute names and the text values of the coordinate attributes.
inline constexpr char UNITS[] = "units";
inline constexpr char LONG_NAME[] = "long_name";
// (the missing-value attributes are the CF vocabulary's: grid/cf_names.h)
inline constexpr const char* MISSING_VALUE = CF_MISSING_VALUE;
inline constexpr const char* FILL_VALUE = CF_FILL_VALUE;
inline constexpr char LAT_UNITS[] = "degrees_north";
inline constexpr char LAT_LONG_NAME[] = "latitude";
inline constexpr char LON_UNITS[] = "degrees_east";
inline constexpr char LON_LONG_NAME[] = "longitude";
inline constexpr char TIME_LONG_NAME[] = "month";

// The missing value of a data cell, compared by exact equality: the suite's
// (-999.0).
inline constexpr float MISSING = DEFAULT_MISSING;
// Records per year of a monthly series.
inline constexpr int MONTHS = 12;

// The dimensions of a data variable beside its grid, its last two. The
// layout's data variable is over (time, lat, lon); the tools also take
// variables over (lat, lon), over (<level>, lat, lon) and over (time,
// <level>, lat, lon), where <level> is one more dimension: a level, a
// depth, a member of an ensemble. A field is one grid of such a variable,
// one level of one record. Fields are counted as the file stores them,
// record by record and within a record level by level: field = record *
// levels + level.
struct FieldShape {
  bool time = true;      // over a record dimension, its first
  long levels = 1;       // the length of the level dimension; 1 without one
  std::string level;     // the name of the level dimension; empty without
  int ncid = -1;         // the input that holds the level's coordinates
  int level_varid = -1;  // its coordinate variable there; -1 for none
};

// The variables of a monthly grid file being written.
struct Layout {
  NcVar* lat;   // latitude of each row, degrees north
  NcVar* lon;   // longitude of each column, degrees east
  NcVar* time;  // month count 1..N; nullptr in a field without time
  NcVar* data;  // the data variable over (time, lat, lon), or the shape's
  // The coordinate variable of the level dimension of the shape, where the
  // output has one and the input gives its values; else nullptr.
  NcVar* level = nullptr;
};

struct Kept;

// Defines the dimensions, variables and attributes of a monthly grid file in
// `out`, which must be a valid file in define mode. With `declare_missing`
// the data variable gets "missing_value" and "_FillValue" of -999.0;
// without, it gets no attribute. With `kept`, what it keeps of the input
// (gridfile/kept.h) follows the layout's definitions; "time" then has the
// input's type and attributes instead of its long_name "month". With
// `shape`, the data variable is over the shape's dimensions and the grid:
// without time there is no "time", and a level dimension follows "time"
// (or "lon") with the input's coordinate variable of it, its type and
// attributes (gridfile/kept.h); the layout's dimensions, variables and
// attributes stay as they are. Without, the layout's (time, lat, lon).
Layout define_layout(NcFile& out, long nlat, long nlon, const char* var_name,
                     bool declare_missing, const Kept* kept = nullptr,
                     const FieldShape* shape = nullptr);

// Gives the data variable `data`, still in define mode, "missing_value"
// and "_FillValue" of -999.0, as define_layout does with declare_missing:
// for a run that finds out only after the definitions that its output
// holds missing cells.
void declare_missing_value(NcVar* data);

// The netCDF corner and edge lengths of row `row` (its first n values) of
// field `field` of a variable of two to four dimensions whose last two are
// the grid's rows and columns, its fields counted as FieldShape says (the
// levels of a four-dimensional variable are its second dimension).
struct RowCorner {
  int ndims = 0;
  std::size_t start[4] = {};
  std::size_t count[4] = {};
};
// False for a variable of other than two to four dimensions, and for a
// field beyond the one of a two-dimensional variable.
bool row_corner(NcVar* var, long field, long row, long n, RowCorner& corner);
// The same for `rows` rows from row `row` on, in one transfer.
bool rows_corner(NcVar* var, long field, long row, long rows, long n,
                 RowCorner& corner);

// Reads row `row` of field `field` (n floats) of a float variable of two to
// four dimensions (a three-dimensional one: of record `field`) into
// `buffer`. Returns false, without reading, when the variable is not stored
// as float or row_corner refuses it, and when the positioning or the read
// fails.
bool read_row(NcVar* var, long field, long row, long n, float* buffer);

// Writes `buffer` (n floats) as row `row` of field `field`, with the same
// refusals as read_row.
bool write_row(NcVar* var, long field, long row, long n, const float* buffer);

// The same for `rows` rows of n floats from row `row` on, one after the
// other in `buffer`, in one transfer.
bool read_rows(NcVar* var, long field, long row, long rows, long n,
               float* buffer);
bool write_rows(NcVar* var, long field, long row, long rows, long n,
                const float* buffer);

// Writes every row of `grid` as field `field` of `var` (of a variable over
// (time, lat, lon): record `field`), row j of the grid as row j of the
// field, in one transfer (write_rows). Ends the run with "Failed writing
// data" and status 1 when the grid cannot be written.
void write_record(NcVar* var, long field, const Array& grid);

// Writes the coordinates of a layout: one latitude per row and one
// longitude per column, as many as the vectors hold. Ends the run with
// "Failed writing data" and status 1 when a write fails.
void write_axes(const Layout& layout, const std::vector<float>& lat,
                const std::vector<float>& lon);

// Rounds to the nearest single-precision value as the hardware conversion
// does, without handing it a double beyond the float range (undefined in
// C++): from halfway between FLT_MAX and 2^128 on, the result is an infinity
// of that sign; a smaller magnitude above FLT_MAX rounds to FLT_MAX.
float to_single(double value);

// Reads the first n values of a coordinate variable, each converted to
// single precision, whatever numeric type the variable is stored in. Ends
// the run with "Coordinate variable <name> holds fewer than <n> values" and
// status 1 when the variable is too short.
void read_axis(NcVar* var, long n, float* values);

// Writes the time values 1, 2, ..., n into `time`.
void write_time_axis(NcVar* time, long n);

// True when a grid of nx * ny * nz cells fits the containers' int sizes
// (fits_int_sizes of the grid library).
inline bool fits_containers(long nx, long ny, long nz) {
  return fits_int_sizes(nx, ny, nz);
}

// Ends the run with "Grid too large: <nlat> x <nlon> cells" and status 1
// unless `layers` grids of nlat rows by nlon columns fit the containers.
void refuse_too_large(long nlat, long nlon, long layers);

// Ends the run with "Refusing to overwrite input file <out>" and status 1
// when `out` names the same file as `in` (the same device and inode, also
// through links).
void refuse_overwrite(const char* out, const char* in);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_GRIDFILE_H
