// Lookups of names in a file through the tools' own checks first, the
// checks of a data variable's dimensions and of rotated-pole coordinates,
// the reason a file does not open, the stored type behind a failed read,
// and the note on a declared missing value other than -999.0.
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
             " cannot be opened: " + open_failure(path, false),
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
  if (var->num_dims() != 3) refuse_dimensions(var, path);
}

bool is_transposed(NcVar* var) {
  if (var->num_dims() != 3) return false;
  int lat = -1, lon = -1;
  for (int k = 0; k < 3; ++k) {
    const std::string name = var->get_dim(k)->name();
    if (name == LAT) lat = k;
    if (name == LON) lon = k;
  }
  return lat >= 0 && lon >= 0 && (lat != 1 || lon != 2);
}

void refuse_transposed(NcVar* var, const char* path) {
  if (is_transposed(var)) refuse_dimensions(var, path);
}

void refuse_rotated(const NcFile& file, const InputGrid& grid,
                    const char* path) {
  for (NcVar* var : {grid.lat, grid.lon}) {
    char name[NC_MAX_NAME + 1] = "";
    std::size_t length = 0;
    nc_type type = NC_NAT;
    if (nc_inq_att(file.id(), var->id(), "standard_name", &type, &length) !=
            NC_NOERR ||
        type != NC_CHAR || length > NC_MAX_NAME ||
        nc_get_att_text(file.id(), var->id(), "standard_name", name) !=
            NC_NOERR)
      continue;
    const std::string standard_name(name, length);
    if (standard_name == "grid_latitude" || standard_name == "grid_longitude")
      fail(std::string("Variable \"") + var->name() + "\" of " + path +
           " holds rotated-pole coordinates (standard_name " + standard_name +
           "); the tools read only geographic latitude/longitude grids");
  }
}

void fail_reading(NcVar* var, const char* path, const char* line) {
  const char* type = nullptr;
  switch (var->type()) {
    case ncByte:
      type = "byte";
      break;
    case ncChar:
      type = "char";
      break;
    case ncShort:
      type = "short";
      break;
    case ncInt:
      type = "int";
      break;
    case ncDouble:
      type = "double";
      break;
    case ncFloat:
      break;
    default:
      type = "a type other than float";
      break;
  }
  if (type != nullptr) {
    const std::string note =
        std::string(path) + ": variable \"" + var->name() + "\" is stored as " +
        type +
        ", and the tools read float: see \"Bringing your files into the "
        "layout\" in the README\n";
    std::fputs(note.c_str(), stderr);
    std::fflush(stderr);
  }
  fail(line);
}

}  // namespace gridfile
