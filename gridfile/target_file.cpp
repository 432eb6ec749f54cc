// Reading meshfit's target grid from its name, a grid description file or a
// netCDF file.
// Stands on: the grid library, the ending layer, the netCDF C interface, POSIX.
#include "gridfile/target_file.h"

#include <netcdf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "gridfile/gridfile.h"

namespace gridfile {

using ending::fail;

namespace {

// What marks an axis: its dimension names and the attribute values of a
// coordinate variable that says it is this axis.
struct AxisRule {
  const char* word;  // "latitude" or "longitude"
  const char* names[2];
  const char* standard_name;
  const char* units[6];
  const char* axis;
};

const AxisRule LATITUDE = {"latitude",
                           {"lat", "latitude"},
                           "latitude",
                           {"degrees_north", "degree_north", "degree_n",
                            "degrees_n", "degreen", "degreesn"},
                           "Y"};
const AxisRule LONGITUDE = {"longitude",
                            {"lon", "longitude"},
                            "longitude",
                            {"degrees_east", "degree_east", "degree_e",
                             "degrees_e", "degreee", "degreese"},
                            "X"};

std::string lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The text attribute `name` of variable `varid`, or "".
std::string text_att(int ncid, int varid, const char* name) {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (nc_inq_att(ncid, varid, name, &type, &length) != NC_NOERR ||
      type != NC_CHAR)
    return "";
  std::string value(length, '\0');
  if (nc_get_att_text(ncid, varid, name, &value[0]) != NC_NOERR) return "";
  return value.substr(0, std::strlen(value.c_str()));
}

// Whether the attributes of variable `varid` say it is the rule's axis.
bool says(int ncid, int varid, const AxisRule& rule) {
  if (lower(text_att(ncid, varid, "standard_name")) == rule.standard_name)
    return true;
  const std::string units = lower(text_att(ncid, varid, "units"));
  for (const char* u : rule.units)
    if (units == u) return true;
  std::string axis = text_att(ncid, varid, "axis");
  for (char& c : axis)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return axis == rule.axis;
}

// The one dimension of variable `varid`, or -1 when it has another number.
int only_dim(int ncid, int varid) {
  int ndims = 0;
  if (nc_inq_varndims(ncid, varid, &ndims) != NC_NOERR || ndims != 1) return -1;
  int dim = -1;
  nc_inq_vardimid(ncid, varid, &dim);
  return dim;
}

struct NcFileAxes {
  int ncid;
  const char* path;
  int nvars;

  [[noreturn]] void refuse(const std::string& what) const {
    fail(std::string("Target file ") + path + ": " + what);
  }

  std::string dim_name(int dim) const {
    char name[NC_MAX_NAME + 1] = "";
    nc_inq_dimname(ncid, dim, name);
    return name;
  }

  // The dimension of the rule's axis.
  int find_dim(const AxisRule& rule) const {
    int ndims = 0;
    nc_inq_ndims(ncid, &ndims);
    std::vector<int> found;
    for (int d = 0; d < ndims; ++d) {
      const std::string name = lower(dim_name(d));
      if (name == rule.names[0] || name == rule.names[1]) found.push_back(d);
    }
    if (found.empty())
      for (int v = 0; v < nvars; ++v) {
        const int d = only_dim(ncid, v);
        if (d < 0 || !says(ncid, v, rule)) continue;
        bool seen = false;
        for (int f : found) seen = seen || f == d;
        if (!seen) found.push_back(d);
      }
    if (found.empty())
      refuse(std::string("no ") + rule.word + " found: looked for a " +
             "dimension named " + rule.names[0] + " or " + rule.names[1] +
             ", or a coordinate with standard_name " + rule.standard_name +
             ", units " + rule.units[0] + " or axis " + rule.axis);
    if (found.size() > 1)
      refuse(std::string("more than one ") + rule.word + " dimension");
    return found[0];
  }

  // The values of the rule's axis, as stored, in double precision.
  std::vector<double> values(const AxisRule& rule) const {
    const int dim = find_dim(rule);
    const std::string name = dim_name(dim);
    int var = -1;
    if (nc_inq_varid(ncid, name.c_str(), &var) != NC_NOERR ||
        only_dim(ncid, var) != dim) {
      var = -1;
      int count = 0;
      for (int v = 0; v < nvars; ++v)
        if (only_dim(ncid, v) == dim && says(ncid, v, rule)) {
          var = v;
          ++count;
        }
      if (count != 1) var = -1;
    }
    if (var < 0)
      refuse(std::string("the ") + rule.word + " dimension " + name +
             " has no coordinate values");
    std::size_t n = 0;
    nc_inq_dimlen(ncid, dim, &n);
    nc_type type = NC_NAT;
    nc_inq_vartype(ncid, var, &type);
    std::vector<double> v(n);
    if (type == NC_CHAR || type == NC_STRING || type > NC_STRING ||
        (n > 0 && nc_get_var_double(ncid, var, v.data()) != NC_NOERR))
      refuse(std::string("the ") + rule.word + "s cannot be read as numbers");
    return v;
  }
};

TargetGrid read_netcdf(const char* path) {
  // A header that the netCDF library does not refuse safely, or a file cut
  // short (whose axes it would read as zeros), is refused as an input is.
  refuse_damaged_input(path);
  int ncid = -1;
  const int status = nc_open(path, NC_NOWRITE, &ncid);
  if (status != NC_NOERR)
    fail(std::string("Target file ") + path +
         " cannot be opened: " + nc_strerror(status));
  int nvars = 0;
  nc_inq_nvars(ncid, &nvars);
  const NcFileAxes file{ncid, path, nvars};
  const std::vector<double> lat = file.values(LATITUDE);
  const std::vector<double> lon = file.values(LONGITUDE);
  nc_close(ncid);
  TargetGrid grid;
  const std::string fault = take_grid_axes(lon, lat, grid);
  if (!fault.empty()) file.refuse(fault);
  return grid;
}

// Descriptions longer than this are not read: a description of the
// largest grid the library holds, in xvals and yvals, is far shorter.
constexpr std::size_t LONGEST_DESCRIPTION = 64L << 20;

// Up to `limit` bytes from the start of a regular file that opens for
// reading into `text`, or false. `whole` says whether that was all of it.
bool read_file(const char* path, std::size_t limit, std::string& text,
               bool& whole) {
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  char buffer[65536];
  text.clear();
  while (text.size() < limit) {
    const std::size_t want = std::min(sizeof buffer, limit - text.size());
    const std::size_t n = std::fread(buffer, 1, want, f);
    text.append(buffer, n);
    if (n < want) break;
  }
  whole = std::fgetc(f) == EOF;
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// Whether no file of the name `path` exists: stat() finds no entry on its
// way, as against one that it may not look at.
bool no_such_file(const char* path) {
  struct stat st {};
  return stat(path, &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool is_netcdf(const std::string& head) {
  return head.compare(0, 3, "CDF") == 0 || head.compare(0, 4, "\x89HDF") == 0;
}

}  // namespace

TargetGrid read_target_grid(const char* res) {
  TargetGrid grid;
  std::string fault;
  switch (read_grid_name(res, grid, fault)) {
    case GridName::grid:
      return grid;
    case GridName::refused:
      fail(fault);
    case GridName::none:
      break;
  }
  std::string text;
  bool whole = false;
  if (!read_file(res, 4, text, whole))
    fail(unread_target_fault(res, !no_such_file(res)));
  if (is_netcdf(text)) return read_netcdf(res);
  if (!read_file(res, LONGEST_DESCRIPTION, text, whole) || !whole ||
      text.find('\0') != std::string::npos || !is_grid_description(text))
    fail(GRID_FORMS);
  fault = read_grid_description(text, grid);
  if (!fault.empty()) fail(std::string(res) + ": " + fault);
  return grid;
}

}  // namespace gridfile
