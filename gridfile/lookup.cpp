// Lookups of names in a file through the tools' own checks first, the
// checks of a data variable's dimensions and of rotated-pole coordinates,
// the reason a file does not open and the stored type behind a failed read.
// Stands on: the grid library, the ending layer, the netCDF C and legacy C++
// interfaces, POSIX.
#include "gridfile/lookup.h"

#include <netcdf.h>
#include <netcdfcpp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "grid/cf_names.h"
#include "gridfile/attributes.h"
#include "gridfile/cf_axes.h"
#include "gridfile/data_var.h"
#include "gridfile/gridfile.h"

namespace gridfile {

using ending::fail;

// The class interface keeps no reason, so the file is opened once more
// through the C library, which gives one.
std::string open_failure(const char* path, bool for_writing) {
  struct stat st {};
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return "it is a directory";
  int ncid = -1;
  const int status = nc_open(path, for_writing ? NC_WRITE : NC_NOWRITE, &ncid);
  if (status == NC_NOERR) nc_close(ncid);
  switch (status) {
    case ENOENT:
      return "no such file";
    case EACCES:
    case EROFS:
      return for_writing ? "no permission to write it"
                         : "no permission to read it";
    case NC_ENOTNC:
      return "not a netCDF file";
    default:
      return nc_strerror(status);
  }
}

namespace {

// `lacks` says what, such as ` has no variable "U"`.
[[noreturn]] void refuse_missing(const char* path, const std::string& lacks) {
  fail(std::string("File ") + path + lacks, NOT_IN_LAYOUT);
}

// Ends the run with "File <path> cannot be opened: <reason>" and status
// NOT_IN_LAYOUT unless `file`, opened from `path`, is valid. The reason is
// "no such file", "no permission to read it", "it is a directory", "not a
// netCDF file", or else the netCDF library's own text.
void refuse_unopened(const NcFile& file, const char* path) {
  if (!file.is_valid())
    fail(std::string("File ") + path +
             " cannot be opened: " + open_failure(path, false),
         NOT_IN_LAYOUT);
}

// The one dimension of `axis` in `file`, opened from `path`, after
// refuse_unopened. Ends the run with "File <path> has no dimension "lat""
// (the layout's name of the axis) or "File <path> has more than one
// latitude dimension (<a>, <b>)" and status NOT_IN_LAYOUT.
int find_dim(const NcFile& file, const char* path, CfAxis axis) {
  refuse_unopened(file, path);
  const CfAxisRule& rule = cf_rule(axis);
  const std::vector<int> dims = axis_dimensions(file.id(), axis);
  if (dims.empty())
    refuse_missing(
        path, std::string(" has no dimension \"") + rule.layout_name + "\"");
  if (dims.size() > 1) {
    std::string names;
    for (int d : dims)
      names += (names.empty() ? "" : ", ") + dimension_name(file.id(), d);
    refuse_missing(path, std::string(" has more than one ") + rule.word +
                             " dimension (" + names + ")");
  }
  return dims[0];
}

// The coordinate variable of dimension `dim` as `axis`. Ends the run with
// "File <path> has no variable "<dimension>"" and status NOT_IN_LAYOUT
// when the file has none.
NcVar* find_axis_var(const NcFile& file, const char* path, CfAxis axis,
                     int dim) {
  const int var = axis_variable(file.id(), axis, dim, true);
  if (var < 0)
    refuse_missing(
        path, " has no variable \"" + dimension_name(file.id(), dim) + "\"");
  return file.get_var(var);
}

// A variable: "File <path> has no variable "<name>"".
NcVar* find_var(const NcFile& file, const char* path, const char* name) {
  refuse_unopened(file, path);
  int varid = -1;
  if (nc_inq_varid(file.id(), name, &varid) != NC_NOERR)
    refuse_missing(path, std::string(" has no variable \"") + name + "\"");
  return file.get_var(name);
}

// Ends the run with "Variable "<name>" of <path> has the dimensions
// (<first>, <second>, ...); the tools read (time, lat, lon)" and status 1.
[[noreturn]] void refuse_dimensions(NcVar* var, const char* path) {
  std::string dims;
  for (int k = 0; k < var->num_dims(); ++k)
    dims += (k == 0 ? "" : ", ") + std::string(var->get_dim(k)->name());
  fail(std::string("Variable \"") + var->name() + "\" of " + path +
       " has the dimensions (" + dims + "); the tools read (time, lat, lon)");
}

}  // namespace

DataVar find_data_var(const NcFile& file, const char* path, const char* name) {
  return describe_data_var(file.id(), find_var(file, path, name));
}

InputGrid find_grid(const NcFile& file, const char* path, bool needs_time) {
  InputGrid grid{};
  const int lat = find_dim(file, path, CfAxis::latitude);
  const int lon = find_dim(file, path, CfAxis::longitude);
  const bool has_time =
      needs_time || !axis_dimensions(file.id(), CfAxis::time).empty();
  const int time = has_time ? find_dim(file, path, CfAxis::time) : -1;
  grid.nlat = file.get_dim(lat)->size();
  grid.nlon = file.get_dim(lon)->size();
  grid.time = has_time ? file.get_dim(time) : nullptr;
  grid.lat = find_axis_var(file, path, CfAxis::latitude, lat);
  grid.lon = find_axis_var(file, path, CfAxis::longitude, lon);
  if (has_time) find_axis_var(file, path, CfAxis::time, time);
  return grid;
}

void refuse_other_than_three_dims(NcVar* var, const char* path) {
  if (var->num_dims() != 3) refuse_dimensions(var, path);
}

bool takes_shape(NcVar* var, const NcDim* time, bool by_position) {
  const int ndims = var->num_dims();
  if (by_position) return ndims == 3 || ndims == 4;
  if (ndims == 2 || ndims == 3) return true;
  return ndims == 4 && time != nullptr && var->get_dim(0)->id() == time->id();
}

FieldShape field_shape(const NcFile& file, NcVar* var, const NcDim* time,
                       bool by_position) {
  FieldShape shape;
  if (!takes_shape(var, time, by_position)) return shape;
  const int ndims = var->num_dims();
  const GridDims axes = grid_dimensions(file.id());
  // The dimensions before the grid; one of the grid's among them is for
  // refuse_transposed.
  for (int k = 0; k < ndims - 2; ++k) {
    const int dim = var->get_dim(k)->id();
    if (dim == axes.lat || dim == axes.lon) return shape;
  }
  shape.time =
      ndims == 4 ||
      (ndims == 3 && (by_position || (time != nullptr &&
                                      var->get_dim(0)->id() == time->id())));
  if (ndims == 2 || (ndims == 3 && shape.time)) return shape;
  NcDim* level = var->get_dim(ndims - 3);
  shape.level = level->name();
  shape.levels = level->size();
  shape.ncid = file.id();
  int varid = -1;
  int dims = 0;
  int dim = -1;
  nc_type type = NC_NAT;
  if (nc_inq_varid(file.id(), shape.level.c_str(), &varid) == NC_NOERR &&
      nc_inq_varndims(file.id(), varid, &dims) == NC_NOERR && dims == 1 &&
      nc_inq_vardimid(file.id(), varid, &dim) == NC_NOERR &&
      dim == level->id() &&
      nc_inq_vartype(file.id(), varid, &type) == NC_NOERR &&
      is_number_type(type))
    shape.level_varid = varid;
  return shape;
}

void refuse_other_shapes(NcVar* var, const char* path, const NcDim* time,
                         bool by_position) {
  if (!takes_shape(var, time, by_position)) refuse_dimensions(var, path);
}

bool is_transposed(const NcFile& file, NcVar* var) {
  const int ndims = var->num_dims();
  if (ndims < 2) return false;
  const GridDims axes = grid_dimensions(file.id());
  int lat = -1, lon = -1;
  for (int k = 0; k < ndims; ++k) {
    const int dim = var->get_dim(k)->id();
    if (dim == axes.lat) lat = k;
    if (dim == axes.lon) lon = k;
  }
  return lat >= 0 && lon >= 0 && (lat != ndims - 2 || lon != ndims - 1);
}

void refuse_transposed(const NcFile& file, NcVar* var, const char* path) {
  if (is_transposed(file, var)) refuse_dimensions(var, path);
}

void refuse_rotated(const NcFile& file, const InputGrid& grid,
                    const char* path) {
  for (NcVar* var : {grid.lat, grid.lon}) {
    std::string standard_name;
    if (text_attribute(file.id(), var->id(), "standard_name", standard_name) &&
        cf_is_rotated_name(standard_name))
      fail(std::string("Variable \"") + var->name() + "\" of " + path +
           " holds rotated-pole coordinates (standard_name " + standard_name +
           "); the tools read only geographic latitude/longitude grids");
  }
}

void fail_reading(NcVar* var, const char* path, const char* line) {
  // The class interface gives the C library's type code.
  const int type = static_cast<int>(var->type());
  if (!is_number_type(type)) {
    const std::string note = std::string(path) + ": variable \"" + var->name() +
                             "\" is stored as " + type_name(type) +
                             ", which holds no numbers\n";
    std::fputs(note.c_str(), stderr);
    std::fflush(stderr);
  }
  fail(line);
}

}  // namespace gridfile
