// Finding and reading the CF bounds of a coordinate variable.
// Stands on: the ending layer, the netCDF C and legacy C++ interfaces.
#include "gridfile/bounds.h"

#include <netcdf.h>
#include <netcdfcpp.h>

#include <cstddef>
#include <string>

#include "ending/ending.h"

namespace gridfile {

namespace {

// The name in the text attribute "bounds" of variable `varid`, or "".
std::string bounds_attribute(int ncid, int varid) {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (nc_inq_att(ncid, varid, "bounds", &type, &length) != NC_NOERR ||
      type != NC_CHAR)
    return "";
  std::string text(length, '\0');
  if (length > 0 &&
      nc_get_att_text(ncid, varid, "bounds", &text[0]) != NC_NOERR)
    return "";
  // A text attribute may carry its terminating zero.
  return text.substr(0, text.find('\0'));
}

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
  std::string bounds = bounds_attribute(ncid, coord->id());
  const bool named = !bounds.empty();
  if (!named) bounds = std::string(name) + "_bnds";
  int varid = -1;
  if (nc_inq_varid(ncid, bounds.c_str(), &varid) != NC_NOERR) {
    if (!named) return {};
    ending::fail(std::string("Variable \"") + name + "\" of " + path +
                 " names the bounds \"" + bounds + "\", which the file lacks");
  }
  std::vector<double> values(2 * static_cast<std::size_t>(n));
  if (!has_shape(ncid, varid, n) ||
      nc_get_var_double(ncid, varid, values.data()) != NC_NOERR)
    ending::fail("Bounds \"" + bounds + "\" of \"" + name + "\" in " + path +
                 " should be numbers of the shape (" + std::to_string(n) +
                 ", 2)");
  return values;
}

}  // namespace gridfile
