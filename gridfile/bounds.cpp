// Finding and reading the CF bounds of a coordinate variable.
// Stands on: the grid library, the ending layer, the netCDF C and legacy
// C++ interfaces.
#include "gridfile/bounds.h"

#include <netcdf.h>
#include <netcdfcpp.h>

#include <cstddef>
#include <string>

#include "ending/ending.h"
#include "grid/cf_names.h"
#include "gridfile/attributes.h"

namespace gridfile {

namespace {

// The number of dimensions is tested before their ids are asked for, because nc_inq_vardimid
// writes one id per dimension and the array has room for two. Text types are refused here, so the
// caller's numeric read sees none.
bool has_shape(int ncid, int varid, long n) {
  int ndims = 0;
  int dims[2] = {-1, -1};
  nc_type type = NC_NAT;
  if (nc_inq_varndims(ncid, varid, &ndims) != NC_NOERR || ndims != 2 ||
      nc_inq_vardimid(ncid, varid, dims) != NC_NOERR ||
      nc_inq_vartype(ncid, varid, &type) != NC_NOERR || type == NC_CHAR ||
      type == NC_STRING)
    return false;
  std::size_t rows = 0, pair = 0;
  return nc_inq_dimlen(ncid, dims[0], &rows) == NC_NOERR &&
         nc_inq_dimlen(ncid, dims[1], &pair) == NC_NOERR &&
         rows == static_cast<std::size_t>(n) && pair == 2;
}

}  // namespace

std::vector<double> read_bounds(const NcFile& file, NcVar* coord,
                                const char* name, long n, const char* path) {
  const int ncid = file.id();
  std::string bounds;
  // A missing attribute, one that is not text and an empty one are all treated alike: the default
  // name is tried instead.
  if (!text_attribute(ncid, coord->id(), CF_BOUNDS, bounds)) bounds.clear();
  const bool named = !bounds.empty();
  if (!named) bounds = cf_default_bounds(name);
  int varid = -1;
  if (nc_inq_varid(ncid, bounds.c_str(), &varid) != NC_NOERR) {
    // Only a name that the file itself gives makes a missing variable an error; the default name
    // is a guess, and its absence just means that there are no bounds.
    if (!named) return {};
    ending::fail(std::string("Variable \"") + name + "\" of " + path +
                 " names the bounds \"" + bounds + "\", which the file lacks");
  }
  std::vector<double> values(2 * static_cast<std::size_t>(n));
  // The shape test must come first: nc_get_var_double takes no length and writes the whole
  // variable, so only a variable of n by 2 fits the buffer. For n = 3 that is 6 doubles.
  if (!has_shape(ncid, varid, n) ||
      nc_get_var_double(ncid, varid, values.data()) != NC_NOERR)
    ending::fail("Bounds \"" + bounds + "\" of \"" + name + "\" in " + path +
                 " should be numbers of the shape (" + std::to_string(n) +
                 ", 2)");
  return values;
}

}  // namespace gridfile
