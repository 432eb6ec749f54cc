// Reading the rows of an input's data variable as float cells.
// Stands on: the grid library, the netCDF C and legacy C++ interfaces.
#include "gridfile/data_var.h"

#include <netcdf.h>
#include <netcdfcpp.h>

#include <cmath>
#include <cstddef>

#include "grid/cf_names.h"
#include "gridfile/attributes.h"
#include "gridfile/gridfile.h"

namespace gridfile {

namespace {

// Whether a stored value is one of the declared missing values.
template <class T>
bool is_declared(T value, const std::vector<T>& declared) {
  for (T d : declared)
    if (value == d) return true;
  return false;
}

}  // namespace

DataVar describe_data_var(int ncid, NcVar* var) {
  DataVar data;
  data.var = var;
  data.ncid = ncid;
  data.varid = var->id();
  nc_type type = NC_NAT;
  nc_inq_vartype(ncid, data.varid, &type);
  data.type = type;
  std::vector<double> scale, offset;
  // Scale and offset are looked up apart, and each counts only when it holds exactly one number.
  // When just one is declared the other keeps its default of 1 or 0, so a single formula unpacks
  // every case.
  if (number_attribute(ncid, data.varid, CF_SCALE_FACTOR, scale) &&
      scale.size() == 1) {
    data.packed = true;
    data.scale = scale[0];
  }
  if (number_attribute(ncid, data.varid, CF_ADD_OFFSET, offset) &&
      offset.size() == 1) {
    data.packed = true;
    data.offset = offset[0];
  }
  for (const char* att : {CF_FILL_VALUE, CF_MISSING_VALUE}) {
    std::vector<double> values;
    if (!number_attribute(ncid, data.varid, att, values)) continue;
    for (double v : values) {
      // A not-a-number equals nothing, itself included, so in the lists it would never match a
      // cell; the flag makes the readers test with isnan instead.
      if (std::isnan(v)) {
        data.declares_nan = true;
        continue;
      }
      // A float cell compares with the value as it holds it; a value that
      // is -999.0 as read needs no test of its own.
      const float single = to_single(v);
      // The skip holds only for unpacked data. In a packed variable a stored -999 would be scaled
      // like a number (with scale 0.1 it becomes -99.9), so it has to stay in the lists.
      if (!data.packed && (type == NC_FLOAT ? single == MISSING : v == MISSING))
        continue;
      data.missing.push_back(v);
      data.missing_floats.push_back(single);
    }
  }
  return data;
}

bool read_cells(DataVar& data, long field, long row, long n, float* buffer) {
  return read_cell_rows(data, field, row, 1, n, buffer);
}

bool read_cell_rows(DataVar& data, long field, long row, long rows, long n,
                    float* buffer) {
  if (!is_number_type(data.type)) return false;
  const std::size_t cells =
      static_cast<std::size_t>(rows) * static_cast<std::size_t>(n);
  // This path reads straight into the caller's buffer and compares in single precision. A missing
  // value declared as the double 1e20 differs from a float cell of 1e20 widened to double, but
  // equals it once both are floats.
  if (data.type == NC_FLOAT && !data.packed) {
    if (!read_rows(data.var, field, row, rows, n, buffer)) return false;
    if (!declares_missing(data)) return true;
    for (std::size_t k = 0; k < cells; ++k) {
      const float x = buffer[k];
      if ((data.declares_nan && std::isnan(x)) ||
          is_declared(x, data.missing_floats))
        buffer[k] = MISSING;
    }
    return true;
  }
  RowCorner corner;
  if (!rows_corner(data.var, field, row, rows, n, corner)) return false;
  // The scratch row belongs to `data` and is reused by later calls, so two reads through the same
  // DataVar must not overlap.
  data.stored_row.resize(cells);
  // With no cells the transfer is skipped and the call succeeds, leaving `buffer` untouched.
  if (cells > 0 &&
      nc_get_vara_double(data.ncid, data.varid, corner.start, corner.count,
                         data.stored_row.data()) != NC_NOERR)
    return false;
  for (std::size_t k = 0; k < cells; ++k) {
    const double x = data.stored_row[k];
    // The test comes before unpacking because declared values are in stored units: -32767 with
    // scale 0.01 and offset 273.15 would otherwise pass as a plausible -54.52.
    if ((data.declares_nan && std::isnan(x)) || is_declared(x, data.missing)) {
      buffer[k] = MISSING;
      continue;
    }
    buffer[k] = to_single(data.packed ? x * data.scale + data.offset : x);
  }
  return true;
}

std::string type_name(int type) {
  switch (type) {
    case NC_BYTE:
      return "byte";
    case NC_CHAR:
      return "char";
    case NC_SHORT:
      return "short";
    case NC_INT:
      return "int";
    case NC_FLOAT:
      return "float";
    case NC_DOUBLE:
      return "double";
    case NC_UBYTE:
      return "ubyte";
    case NC_USHORT:
      return "ushort";
    case NC_UINT:
      return "uint";
    case NC_INT64:
      return "int64";
    case NC_UINT64:
      return "uint64";
    case NC_STRING:
      return "string";
    default:
      return "a type of its own";
  }
}

}  // namespace gridfile
