// Reading meshfit's target grid from its name, a grid description file or a
// netCDF file.
// Stands on: the grid library, the ending layer, the file code, the netCDF C
// interface, POSIX.
#include "tools/meshfit/target_file.h"

#include <netcdf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "grid/cf_names.h"
#include "grid/resolution.h"
#include "gridfile/attributes.h"
#include "gridfile/cf_axes.h"
#include "gridfile/gridfile.h"
#include "gridfile/header_checks.h"

namespace meshfit {

// The file code's readers of axes, attributes and headers.
using namespace gridfile;

using ending::fail;

namespace {

// The axes of a target file, refused with "Target file <path>: <what>".
struct NcFileAxes {
  int ncid;
  const char* path;

  [[noreturn]] void refuse(const std::string& what) const {
    fail(std::string("Target file ") + path + ": " + what);
  }

  // The values of `axis`, as stored, in double precision.
  std::vector<double> values(CfAxis axis) const {
    const CfAxisRule& rule = cf_rule(axis);
    const std::vector<int> dims = axis_dimensions(ncid, axis);
    if (dims.empty())
      refuse(std::string("no ") + rule.word + " found: looked for a " +
             "dimension named " + rule.names[0] + " or " + rule.names[1] +
             ", or a coordinate with standard_name " + rule.standard_name +
             ", units " + rule.units[0] + " or axis " + rule.axis);
    if (dims.size() > 1)
      refuse(std::string("more than one ") + rule.word + " dimension");
    const int dim = dims[0];
    const int var = axis_variable(ncid, axis, dim, false);
    if (var < 0)
      refuse(std::string("the ") + rule.word + " dimension " +
             dimension_name(ncid, dim) + " has no coordinate values");
    std::size_t n = 0;
    nc_inq_dimlen(ncid, dim, &n);
    nc_type type = NC_NAT;
    nc_inq_vartype(ncid, var, &type);
    std::vector<double> v(n);
    if (!is_number_type(type) ||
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
  const NcFileAxes file{ncid, path};
  const std::vector<double> lat = file.values(CfAxis::latitude);
  const std::vector<double> lon = file.values(CfAxis::longitude);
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

}  // namespace meshfit
