// Attributes and types through the netCDF C interface.
// Stands on: the netCDF C interface.
#include "gridfile/attributes.h"

#include <netcdf.h>

#include <vector>

namespace gridfile {

// The netCDF type codes run without a gap from NC_BYTE to NC_UINT64 with NC_CHAR among them, so
// the range test must leave that one out by name. NC_NAT lies below the range and user-defined
// types above it.
bool is_number_type(int type) {
  return type >= NC_BYTE && type <= NC_UINT64 && type != NC_CHAR &&
         type != NC_STRING;
}

bool text_attribute(int ncid, int varid, const char* name, std::string& text) {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (nc_inq_att(ncid, varid, name, &type, &length) != NC_NOERR) return false;
  if (type == NC_CHAR) {
    text.assign(length, '\0');
    // An attribute of length zero is still text: the read is passed over and the result is true
    // with an empty string.
    if (length > 0 && nc_get_att_text(ncid, varid, name, &text[0]) != NC_NOERR)
      return false;
    // A stored zero byte would spoil later comparisons: "days" written with its end has length 5
    // and is cut to 4 here.
    const std::size_t end = text.find('\0');
    if (end != std::string::npos) text.resize(end);
    return true;
  }
  if (type != NC_STRING) return false;
  std::vector<char*> strings(length);
  if (length > 0 &&
      nc_get_att_string(ncid, varid, name, strings.data()) != NC_NOERR)
    return false;
  text.clear();
  for (std::size_t k = 0; k < length; ++k) {
    if (k > 0) text += '\n';
    // A null entry counts as an empty string but keeps its line break, so the position of the
    // others still shows.
    if (strings[k] != nullptr) text += strings[k];
  }
  // The library allocated these strings, so they go back to it once they are copied.
  if (length > 0) nc_free_string(length, strings.data());
  return true;
}

bool number_attribute(int ncid, int varid, const char* name,
                      std::vector<double>& values) {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (nc_inq_att(ncid, varid, name, &type, &length) != NC_NOERR ||
      !is_number_type(type) || length == 0)
    return false;
  // The values are resized before the read, so their content means something only when the result
  // is true.
  values.resize(length);
  return nc_get_att_double(ncid, varid, name, values.data()) == NC_NOERR;
}

}  // namespace gridfile
