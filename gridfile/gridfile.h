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
// Data always moves one grid row per library call: the corner (record, row, 0)
// with the edge lengths (1, 1, n).
// Stands on: the grid library, the netCDF legacy C++ interface.
#ifndef MONTHGRID_GRIDFILE_GRIDFILE_H
#define MONTHGRID_GRIDFILE_GRIDFILE_H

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

// The variables of a monthly grid file being written.
struct Layout {
  NcVar* lat;   // latitude of each row, degrees north
  NcVar* lon;   // longitude of each column, degrees east
  NcVar* time;  // month count 1..N
  NcVar* data;  // the data variable over (time, lat, lon)
};

struct Kept;

// Defines the dimensions, variables and attributes of a monthly grid file in
// `out`, which must be a valid file in define mode. With `declare_missing`
// the data variable gets "missing_value" and "_FillValue" of -999.0;
// without, it gets no attribute. With `kept`, what it keeps of the input
// (gridfile/kept.h) follows the layout's definitions; "time" then has the
// input's type and attributes instead of its long_name "month".
Layout define_layout(NcFile& out, long nlat, long nlon, const char* var_name,
                     bool declare_missing, const Kept* kept = nullptr);

// Gives the data variable `data`, still in define mode, "missing_value"
// and "_FillValue" of -999.0, as define_layout does with declare_missing:
// for a run that finds out only after the definitions that its output
// holds missing cells.
void declare_missing_value(NcVar* data);

// Reads row `row` of record `record` (n floats) of a three-dimensional float
// variable into `buffer`. Returns false, without reading, when the variable
// is not stored as float or has other than three dimensions, and when the
// positioning or the read fails.
bool read_row(NcVar* var, long record, long row, long n, float* buffer);

// Writes `buffer` (n floats) as row `row` of record `record`, with the same
// refusals as read_row.
bool write_row(NcVar* var, long record, long row, long n, const float* buffer);

// Writes every row of `grid` as record `record` of `var`, row j of the grid
// as row j of the record, through write_row. Ends the run with "Failed
// writing data" and status 1 when a row cannot be written.
void write_record(NcVar* var, long record, const Array& grid);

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
