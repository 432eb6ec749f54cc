// The data variable of an input and how its stored values become the float
// cells of the tools: read one row at a time, whatever numeric type it is
// stored in, with every missing value that it declares made -999.0, the
// suite's missing value, as the row is read. So the grid library and the
// tools' own loops see one missing value, as they always have.
// Stands on: the C++ standard library (the netCDF legacy C++ interface by
// a declaration only).
#ifndef MONTHGRID_GRIDFILE_DATA_VAR_H
#define MONTHGRID_GRIDFILE_DATA_VAR_H

#include <string>
#include <vector>

class NcVar;

namespace gridfile {

// What the tools read of a data variable: its stored type, the missing
// values that it declares and its packing.
struct DataVar {
  NcVar* var = nullptr;  // for the checks of its dimensions
  int ncid = -1;
  int varid = -1;
  int type = 0;  // the stored nc_type
  // The values of its "_FillValue" and "missing_value" (every value of
  // each), as stored, but those that hold -999.0 already; not-a-number
  // ones are told by `declares_nan`.
  std::vector<double> missing;
  std::vector<float> missing_floats;  // the same in single precision
  bool declares_nan = false;
  // stored * scale + offset, where it declares "scale_factor" or
  // "add_offset".
  bool packed = false;
  double scale = 1.0;
  double offset = 0.0;
  std::vector<double> stored_row;  // a row as stored, for other types
};

// The reading of variable `var` (of file `ncid`) as a data variable.
DataVar describe_data_var(int ncid, NcVar* var);

// Whether `data` declares missing values other than -999.0.
inline bool declares_missing(const DataVar& data) {
  return !data.missing.empty() || data.declares_nan;
}

// Reads row `row` of field `field` (n values) of a data variable of two to
// four dimensions (gridfile.h, FieldShape: of a three-dimensional one,
// record `field`) as float cells into `buffer`: a float variable as
// stored, any other numeric type converted to double, unpacked as
// stored * scale_factor + add_offset in double and rounded to single
// precision once. A cell whose stored value is a declared missing value (a
// declared not-a-number: any not-a-number) becomes -999.0, before
// unpacking. Returns false, without reading, when the variable holds no
// numbers or has other than two to four dimensions, and when the read
// fails.
bool read_cells(DataVar& data, long field, long row, long n, float* buffer);

// The same for `rows` rows from row `row` on, one after the other in
// `buffer`, in one transfer: a band of rows or a whole field.
bool read_cell_rows(DataVar& data, long field, long row, long rows, long n,
                    float* buffer);

// The name of a stored type for messages: "byte", "short", "double", ...
std::string type_name(int type);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_DATA_VAR_H
