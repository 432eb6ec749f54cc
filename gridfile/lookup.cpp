// Lookups of names in a file through the tools' own checks first, the
// check of a data variable's dimensions, and the note on a declared missing
// value other than -999.0.
#include "gridfile/lookup.h"

#include <netcdf.h>
#include <netcdfcpp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "gridfile/gridfile.h"

namespace gridfile {

using ending::fail;

namespace {

// Why `path` does not open. The class interface keeps no reason, so the
// file is opened once more through the C library, which gives one.
std::string open_failure(const char* path) {
  struct stat st {};
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return "it is a directory";
  int ncid = -1;
  const int status = nc_open(path, NC_NOWRITE, &ncid);
  if (status == NC_NOERR) nc_close(ncid);
  switch (status) {
    case ENOENT:
      return "no such file";
    case EACCES:
      return "no permission to read it";
    case NC_ENOTNC:
      return "not a netCDF file";
    default:
      return nc_strerror(status);
  }
}

// `lacks` says what, such as ` has no variable "U"`.
[[noreturn]] void refuse_missing(const char* path, const std::string& lacks) {
  fail(std::string("File ") + path + lacks, NOT_IN_LAYOUT);
}

// The value to name in the note for the attribute `att` of variable `varid`:
// false when the variable has no such attribute, it holds no number, or all
// its values are -999.0 in single precision.
bool declared_other_missing(int ncid, int varid, const char* att,
                            double& value) {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (nc_inq_att(ncid, varid, att, &type, &length) != NC_NOERR ||
      type == NC_CHAR || type == NC_STRING || length == 0)
    return false;
  std::vector<double> values(length);
  if (nc_get_att_double(ncid, varid, att, values.data()) != NC_NOERR)
    return false;
  for (double v : values)
    if (to_single(v) != MISSING) {
      value = v;
      return true;
    }
  return false;
}

// Ends the run with "File <path> cannot be opened: <reason>" and status
// NOT_IN_LAYOUT unless `file`, opened from `path`, is valid. The reason is
// "no such file", "no permission to read it", "it is a directory", "not a
// netCDF file", or else the netCDF library's own text.
void refuse_unopened(const NcFile& file, const char* path) {
  if (!file.is_valid())
    fail(std::string("File ") + path +
             " cannot be opened: " + open_failure(path),
         NOT_IN_LAYOUT);
}

// The dimension `name` of `file`, opened from `path`, after
// refuse_unopened. Ends the run with "File <path> has no dimension
// "<name>"" and status NOT_IN_LAYOUT when the file has none.
NcDim* find_dim(const NcFile& file, const char* path, const char* name) {
  refuse_unopened(file, path);
  int dimid = -1;
  if (nc_inq_dimid(file.id(), name, &dimid) != NC_NOERR)
    refuse_missing(path, std::string(" has no dimension \"") + name + "\"");
  return file.get_dim(name);
}

// The same for a variable: "File <path> has no variable "<name>"".
NcVar* find_var(const NcFile& file, const char* path, const char* name) {
  refuse_unopened(file, path);
  int varid = -1;
  if (nc_inq_varid(file.id(), name, &varid) != NC_NOERR)
    refuse_missing(path, std::string(" has no variable \"") + name + "\"");
  return file.get_var(name);
}

// Prints one line on standard error when `var` declares a "missing_value"
// or "_FillValue" other than -999.0 (a value that a float cell would not
// hold as -999.0): the tools take only -999.0 as missing, and the cells of
// such a value pass for data. The line names the variable, the file, the
// attributes and their values, and the README's section that turns such
// cells into -999.0. Attributes that hold no number are passed over.
void note_declared_missing(const NcFile& file, NcVar* var, const char* path) {
  std::string declared;
  for (const char* att : {MISSING_VALUE, FILL_VALUE}) {
    double value = 0;
    if (!declared_other_missing(file.id(), var->id(), att, value)) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    declared +=
        (declared.empty() ? "" : " and ") + std::string(att) + " " + text;
  }
  if (declared.empty()) return;
  const std::string line =
      std::string("Note: variable \"") + var->name() + "\" of " + path +
      " declares " + declared +
      ", but only -999.0 counts as missing; see \"Bringing your files into "
      "the layout\" in the README to turn such cells into -999.0\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

NcVar* find_data_var(const NcFile& file, const char* path, const char* name) {
  NcVar* var = find_var(file, path, name);
  note_declared_missing(file, var, path);
  return var;
}

InputGrid find_grid(const NcFile& file, const char* path) {
  InputGrid grid{};
  grid.nlat = find_dim(file, path, LAT)->size();
  grid.nlon = find_dim(file, path, LON)->size();
  grid.time = find_dim(file, path, TIME);
  grid.lat = find_var(file, path, LAT);
  grid.lon = find_var(file, path, LON);
  find_var(file, path, TIME);
  return grid;
}

void refuse_other_than_three_dims(NcVar* var, const char* path) {
  const int ndims = var->num_dims();
  if (ndims == 3) return;
  std::string dims;
  for (int k = 0; k < ndims; ++k)
    dims += (k == 0 ? "" : ", ") + std::string(var->get_dim(k)->name());
  fail(std::string("Variable \"") + var->name() + "\" of " + path +
       " has the dimensions (" + dims + "); the tools read (time, lat, lon)");
}

}  // namespace gridfile
