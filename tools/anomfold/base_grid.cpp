// anomfold's checks of its base against the anomaly grid.
// Stands on: the grid library, the ending layer, the file code, the netCDF C
// and legacy C++ interfaces.
#include "tools/anomfold/base_grid.h"

#include <netcdf.h>
#include <netcdfcpp.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "grid/cf_names.h"
#include "gridfile/attributes.h"
#include "gridfile/cf_axes.h"
#include "gridfile/gridfile.h"
#include "gridfile/lookup.h"

namespace anomfold {

// The file code's readers of axes, attributes and coordinates.
using namespace gridfile;

using ending::fail;

namespace {

// The coordinate variable of `axis` in `file`, found as the tools find
// their inputs' axes (or, in a file without such a dimension, the variable
// of the layout's name, "lat" or "lon"), when it is a one-dimensional
// numeric variable, with the length of its dimension in `length` and of
// the axis dimension in `dim_length`; or nullptr.
NcVar* one_dim_axis(NcFile& file, CfAxis axis, long& length, long& dim_length) {
  const std::vector<int> dims = axis_dimensions(file.id(), axis);
  int varid = -1;
  if (dims.size() == 1) {
    varid = axis_variable(file.id(), axis, dims[0], true);
  } else if (dims.empty() && nc_inq_varid(file.id(), cf_rule(axis).layout_name,
                                          &varid) != NC_NOERR) {
    varid = -1;
  }
  if (varid < 0) return nullptr;
  NcVar* var = file.get_var(varid);
  if (var == nullptr || var->num_dims() != 1 ||
      !is_number_type(static_cast<int>(var->type())))
    return nullptr;
  length = var->get_dim(0)->size();
  dim_length = dims.empty() ? length : file.get_dim(dims[0])->size();
  return var;
}

// The first `n` values of `var`, each converted to single precision as the
// tools read coordinates. False when they cannot be read.
bool axis_values(NcVar* var, long n, std::vector<float>& values) {
  std::vector<double> stored(static_cast<std::size_t>(n));
  // Read as doubles, which the C library converts from every numeric type.
  if (n > 0 && !var->get(stored.data(), n)) return false;
  values.resize(stored.size());
  for (std::size_t k = 0; k < stored.size(); ++k)
    values[k] = to_single(stored[k]);
  return true;
}

// Two coordinates are the same when they are within the tolerance, equal
// (infinities of one sign) or both not a number.
bool same_coordinate(float a, float b) {
  if (a == b || (std::isnan(a) && std::isnan(b))) return true;
  return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <=
         COORDINATE_TOLERANCE;
}

// The shortest decimal text that reads back as `value`.
std::string text_of(float value) {
  char text[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits,
                  static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

// The coordinate variable of the level dimension (the second) of a data
// variable over four dimensions: the numeric variable of its name over it
// alone; or nullptr.
NcVar* level_axis(NcFile& file, NcVar* data) {
  if (data == nullptr || data->num_dims() != 4) return nullptr;
  NcDim* dim = data->get_dim(1);
  NcVar* var = file.get_var(dim->name());
  if (var == nullptr || var->num_dims() != 1 ||
      var->get_dim(0)->id() != dim->id() ||
      !is_number_type(static_cast<int>(var->type())))
    return nullptr;
  return var;
}

// "<b>" and "<a>" at the first index where the values of two axes differ,
// as the refusals name them; empty when they agree.
std::string first_difference(const std::vector<float>& base,
                             const std::vector<float>& anom) {
  for (std::size_t k = 0; k < anom.size() && k < base.size(); ++k)
    if (!same_coordinate(base[k], anom[k]))
      return text_of(base[k]) + " and " + text_of(anom[k]) + " at index " +
             std::to_string(k);
  return "";
}

void note(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

void check_base_grid(NcFile& base, const char* base_path, NcFile& anom,
                     const char* anom_path, const char* var_name) {
  if (!base.is_valid() || !anom.is_valid()) return;
  // The lookups return nothing instead of ending the run; the previous
  // setting comes back when this object goes.
  NcError quiet(NcError::silent_nonfatal);

  std::string base_lengths, anom_lengths;
  for (const CfAxis axis_kind : {CfAxis::latitude, CfAxis::longitude}) {
    const char* axis = cf_rule(axis_kind).layout_name;
    long anom_length = 0, base_length = 0, n = 0, base_dim = 0;
    NcVar* anom_var = one_dim_axis(anom, axis_kind, anom_length, n);
    NcVar* base_var = one_dim_axis(base, axis_kind, base_length, base_dim);
    // A grid beyond the containers' sizes is refused by the run itself; a
    // base axis shorter than the grid has no value for some of its cells.
    if (anom_var == nullptr || base_var == nullptr || n > anom_length ||
        n > INT_MAX || base_length < n)
      continue;
    if (base_length != n) {
      const std::string separator = base_lengths.empty() ? "" : " and ";
      base_lengths += separator + std::to_string(base_length) + " " + axis;
      anom_lengths += separator + std::to_string(n);
    }
    // The base's first n values are the ones that the run reads.
    std::vector<float> anom_values, base_values;
    if (!axis_values(anom_var, n, anom_values) ||
        !axis_values(base_var, n, base_values))
      continue;
    const std::string differs = first_difference(base_values, anom_values);
    if (!differs.empty())
      fail(std::string("Base file ") + base_path + " and anomaly file " +
           anom_path + " have different " + axis + " values (" + differs + ")");
  }

  // The levels of data over (time, level, lat, lon), where both files have
  // as many and coordinates of them: each level is added to its own.
  NcVar* anom_levels = level_axis(anom, anom.get_var(var_name));
  NcVar* base_levels = level_axis(base, base.get_var(var_name));
  std::vector<float> anom_values, base_values;
  if (anom_levels != nullptr && base_levels != nullptr) {
    const long n = anom_levels->get_dim(0)->size();
    if (base_levels->get_dim(0)->size() == n && n <= INT_MAX &&
        axis_values(anom_levels, n, anom_values) &&
        axis_values(base_levels, n, base_values)) {
      const std::string differs = first_difference(base_values, anom_values);
      if (!differs.empty())
        fail(std::string("Base file ") + base_path + " and anomaly file " +
             anom_path + " have different " + anom_levels->name() +
             " values (" + differs + ")");
    }
  }
  if (!base_lengths.empty())
    note(std::string("Note: base file ") + base_path + " has " + base_lengths +
         " values, anomaly file " + anom_path + " " + anom_lengths +
         "; the base is read on the anomaly grid, through its first rows and "
         "columns");

  NcVar* data = base.get_var(var_name);
  if (data != nullptr && data->num_dims() >= 1) {
    const long records = data->get_dim(0)->size();
    if (records > MONTHS)
      note(std::string("Note: base file ") + base_path + " holds " +
           std::to_string(records) + " records of " + var_name +
           "; only the first 12 are read as the base climatology (are the "
           "base and anomaly files swapped?)");
  }
}

void refuse_other_levels(NcVar* base_var, const char* base_path,
                         NcVar* anom_var, const char* anom_path) {
  const auto levels = [](NcVar* var) -> std::string {
    if (var->num_dims() != 4) return "none";
    NcDim* dim = var->get_dim(1);
    return std::to_string(dim->size()) + " (" + dim->name() + ")";
  };
  const auto count = [](NcVar* var) {
    return var->num_dims() == 4 ? var->get_dim(1)->size() : -1;
  };
  if (count(base_var) != count(anom_var))
    fail(std::string("Base file ") + base_path + " and anomaly file " +
         anom_path + " have different levels of " + anom_var->name() + ": " +
         levels(base_var) + " and " + levels(anom_var));
}

void refuse_smaller_base(NcVar* base_var, const char* base_path, long nlat,
                         long nlon) {
  // A variable over (time, lon, lat) is refused before this check.
  const int ndims = base_var->num_dims();
  if (ndims != 3 && ndims != 4) return;
  const std::string held = std::string("Base file ") + base_path + " holds ";
  const long records = base_var->get_dim(0)->size();
  if (records < MONTHS)
    fail(held + std::to_string(records) +
         (records == 1 ? " record of " : " records of ") + base_var->name() +
         "; the base climatology needs 12");
  const struct {
    const char* one;
    const char* many;
    long needed;
  } sizes[] = {{" row of ", " rows of ", nlat},
               {" column of ", " columns of ", nlon}};
  for (int k = 0; k < 2; ++k) {
    const long n = base_var->get_dim(ndims - 2 + k)->size();
    if (n < sizes[k].needed)
      fail(held + std::to_string(n) + (n == 1 ? sizes[k].one : sizes[k].many) +
           base_var->name() + "; the anomaly grid needs " +
           std::to_string(sizes[k].needed));
  }
}

}  // namespace anomfold
