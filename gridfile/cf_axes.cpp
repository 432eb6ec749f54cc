// Finding the axes of a netCDF file by the CF vocabulary.
// Stands on: the grid library, the netCDF C interface.
#include "gridfile/cf_axes.h"

#include <netcdf.h>

#include <algorithm>

#include "gridfile/attributes.h"

namespace gridfile {

namespace {

// The one dimension of variable `varid`, or -1 when it has another number.
int only_dimension(int ncid, int varid) {
  int ndims = 0;
  // The number of dimensions is settled first, since the next call writes an id for each and there
  // is room for one.
  if (nc_inq_varndims(ncid, varid, &ndims) != NC_NOERR || ndims != 1) return -1;
  int dim = -1;
  if (nc_inq_vardimid(ncid, varid, &dim) != NC_NOERR) return -1;
  return dim;
}

// An attribute that is absent or not text comes back empty, so says_axis can pass all three on
// without a case for each.
std::string text_or_empty(int ncid, int varid, const char* name) {
  std::string text;
  if (!text_attribute(ncid, varid, name, text)) text.clear();
  return text;
}

// A failed inquiry counts as zero, so the loops of the callers do not run.
int count(int ncid, int (*inquire)(int, int*)) {
  int n = 0;
  if (inquire(ncid, &n) != NC_NOERR) return 0;
  return n;
}

}  // namespace

std::string dimension_name(int ncid, int dim) {
  char name[NC_MAX_NAME + 1] = "";
  if (nc_inq_dimname(ncid, dim, name) != NC_NOERR) return "";
  return name;
}

bool says_axis(int ncid, int varid, CfAxis axis) {
  return cf_attributes_say(axis, text_or_empty(ncid, varid, "standard_name"),
                           text_or_empty(ncid, varid, "units"),
                           text_or_empty(ncid, varid, "axis"));
}

// Searches in three steps, each tried only when the one before found nothing: the layout's exact
// name, the names known for the axis, then the attributes of one-dimensional variables. Several
// results mean that the file is ambiguous, and the callers below accept exactly one.
std::vector<int> axis_dimensions(int ncid, CfAxis axis) {
  int dim = -1;
  if (nc_inq_dimid(ncid, cf_rule(axis).layout_name, &dim) == NC_NOERR)
    return {dim};
  std::vector<int> found;
  const int ndims = count(ncid, nc_inq_ndims);
  for (int d = 0; d < ndims; ++d)
    if (cf_names_axis(axis, dimension_name(ncid, d))) found.push_back(d);
  if (!found.empty()) return found;
  const int nvars = count(ncid, nc_inq_nvars);
  for (int v = 0; v < nvars; ++v) {
    const int d = only_dimension(ncid, v);
    // Two variables along the same dimension must give it once: with both along dimension 3 the
    // result is {3}, while {3, 3} would look ambiguous to the callers.
    if (d >= 0 && says_axis(ncid, v, axis) &&
        std::find(found.begin(), found.end(), d) == found.end())
      found.push_back(d);
  }
  return found;
}

int axis_variable(int ncid, CfAxis axis, int dim, bool layout_variable) {
  const std::string name = dimension_name(ncid, dim);
  int var = -1;
  // A variable with the dimension's own name wins without a look at its attributes. It must lie
  // along that dimension alone, unless the caller allows any shape for the layout's name.
  if (nc_inq_varid(ncid, name.c_str(), &var) == NC_NOERR &&
      (only_dimension(ncid, var) == dim ||
       (layout_variable && name == cf_rule(axis).layout_name)))
    return var;
  var = -1;
  int along = 0;
  const int nvars = count(ncid, nc_inq_nvars);
  for (int v = 0; v < nvars; ++v)
    if (only_dimension(ncid, v) == dim && says_axis(ncid, v, axis)) {
      var = v;
      ++along;
    }
  // With two or more candidates none is picked, since nothing tells which one holds the
  // coordinates.
  return along == 1 ? var : -1;
}

bool find_time_axis(int ncid, int& dim, int& var) {
  const std::vector<int> dims = axis_dimensions(ncid, CfAxis::time);
  if (dims.size() != 1) return false;
  // This is set before the variable is looked for, so a false result can leave a dimension here
  // with a negative variable id.
  dim = dims[0];
  var = axis_variable(ncid, CfAxis::time, dim, true);
  return var >= 0;
}

GridDims grid_dimensions(int ncid) {
  GridDims dims;
  const std::vector<int> lat = axis_dimensions(ncid, CfAxis::latitude);
  const std::vector<int> lon = axis_dimensions(ncid, CfAxis::longitude);
  // Each axis is settled by itself; one with no or several candidates keeps the initial value of
  // its field.
  if (lat.size() == 1) dims.lat = lat[0];
  if (lon.size() == 1) dims.lon = lon[0];
  return dims;
}

}  // namespace gridfile
