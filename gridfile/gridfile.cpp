// Shared file handling of the tools: the monthly grid file's definitions, the
// row access and the checks made before a file is touched.
// Stands on: the grid library, the ending layer, the netCDF legacy C++
// interface, POSIX.
#include "gridfile/gridfile.h"

#include <netcdfcpp.h>
#include <sys/stat.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "ending/ending.h"
#include "gridfile/kept.h"

namespace gridfile {

using ending::fail;

Layout define_layout(NcFile& out, long nlat, long nlon, const char* var_name,
                     bool declare_missing, const Kept* kept,
                     const FieldShape* shape) {
  const FieldShape layout_shape;
  const FieldShape& s = shape != nullptr ? *shape : layout_shape;
  NcDim* lat_dim = out.add_dim(LAT, nlat);
  NcDim* lon_dim = out.add_dim(LON, nlon);
  NcDim* time_dim = s.time ? out.add_dim(TIME) : nullptr;
  NcDim* level_dim =
      s.level.empty() ? nullptr : out.add_dim(s.level.c_str(), s.levels);

  Layout layout{};
  layout.lat = out.add_var(LAT, ncFloat, lat_dim);
  layout.lon = out.add_var(LON, ncFloat, lon_dim);
  if (s.time)
    layout.time =
        out.add_var(TIME, static_cast<NcType>(time_type(kept)), time_dim);
  if (level_dim != nullptr) layout.level = define_level(out, level_dim, s);
  // The data variable over the shape's dimensions, then the grid.
  const NcDim* dims[4] = {};
  int ndims = 0;
  if (time_dim != nullptr) dims[ndims++] = time_dim;
  if (level_dim != nullptr) dims[ndims++] = level_dim;
  dims[ndims++] = lat_dim;
  dims[ndims++] = lon_dim;
  layout.data = out.add_var(var_name, ncFloat, ndims, dims);

  layout.lat->add_att(UNITS, LAT_UNITS);
  layout.lat->add_att(LONG_NAME, LAT_LONG_NAME);
  layout.lon->add_att(UNITS, LON_UNITS);
  layout.lon->add_att(LONG_NAME, LON_LONG_NAME);
  if (s.time && (kept == nullptr || kept->time_varid < 0))
    layout.time->add_att(LONG_NAME, TIME_LONG_NAME);
  if (declare_missing) declare_missing_value(layout.data);
  if (kept != nullptr) define_kept(out, layout, *kept);
  return layout;
}

void declare_missing_value(NcVar* data) {
  data->add_att(MISSING_VALUE, MISSING);
  data->add_att(FILL_VALUE, MISSING);
}

namespace {

// The installed class interface converts between numeric types, so the row
// access refuses other types itself.
bool is_float(const NcVar* var) { return var->type() == ncFloat; }

// The corner of row_corner in the class interface's types.
struct LongCorner {
  long start[4] = {};
  long count[4] = {};
};
bool long_corner(NcVar* var, long field, long row, long rows, long n,
                 LongCorner& c) {
  RowCorner corner;
  if (!rows_corner(var, field, row, rows, n, corner)) return false;
  for (int k = 0; k < corner.ndims; ++k) {
    c.start[k] = static_cast<long>(corner.start[k]);
    c.count[k] = static_cast<long>(corner.count[k]);
  }
  return true;
}

// True when both paths name one existing file (same device and inode), also
// through links.
bool same_file(const char* a, const char* b) {
  struct stat sa {};
  struct stat sb {};
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool row_corner(NcVar* var, long field, long row, long n, RowCorner& corner) {
  return rows_corner(var, field, row, 1, n, corner);
}

bool rows_corner(NcVar* var, long field, long row, long rows, long n,
                 RowCorner& corner) {
  const int ndims = var->num_dims();
  if (ndims < 2 || ndims > 4 || field < 0 || row < 0 || rows < 0 || n < 0)
    return false;
  // The leading indices of the field: none, the record, or the record and
  // the level.
  long lead[2] = {field, 0};
  if (ndims == 2 && field != 0) return false;
  if (ndims == 4) {
    const long levels = var->get_dim(1)->size();
    if (levels <= 0) return false;
    lead[0] = field / levels;
    lead[1] = field % levels;
  }
  corner = RowCorner{};
  corner.ndims = ndims;
  for (int k = 0; k < ndims - 2; ++k) {
    corner.start[k] = static_cast<std::size_t>(lead[k]);
    corner.count[k] = 1;
  }
  corner.start[ndims - 2] = static_cast<std::size_t>(row);
  corner.count[ndims - 2] = static_cast<std::size_t>(rows);
  corner.count[ndims - 1] = static_cast<std::size_t>(n);
  return true;
}

// A variable over (time, lat, lon) moves its rows through the same calls as
// it always has: the layout's rows cost what they did.
bool read_row(NcVar* var, long field, long row, long n, float* buffer) {
  return read_rows(var, field, row, 1, n, buffer);
}

bool read_rows(NcVar* var, long field, long row, long rows, long n,
               float* buffer) {
  if (!is_float(var)) return false;
  if (var->num_dims() == 3)
    return var->set_cur(field, row, 0) && var->get(buffer, 1, rows, n);
  LongCorner c;
  return long_corner(var, field, row, rows, n, c) && var->set_cur(c.start) &&
         var->get(buffer, c.count);
}

bool write_row(NcVar* var, long field, long row, long n, const float* buffer) {
  return write_rows(var, field, row, 1, n, buffer);
}

bool write_rows(NcVar* var, long field, long row, long rows, long n,
                const float* buffer) {
  if (!is_float(var)) return false;
  if (var->num_dims() == 3)
    return var->set_cur(field, row, 0) && var->put(buffer, 1, rows, n);
  LongCorner c;
  return long_corner(var, field, row, rows, n, c) && var->set_cur(c.start) &&
         var->put(buffer, c.count);
}

void write_record(NcVar* var, long field, const Array& grid) {
  // The grid's rows follow one another in its storage: one transfer.
  if (grid.ny > 0 && !write_rows(var, field, 0, grid.ny, grid.nx, grid.data))
    fail("Failed writing data");
}

void write_axes(const Layout& layout, const std::vector<float>& lat,
                const std::vector<float>& lon) {
  if (!layout.lat->put(lat.data(), static_cast<long>(lat.size())) ||
      !layout.lon->put(lon.data(), static_cast<long>(lon.size())))
    fail("Failed writing data");
}

float to_single(double value) {
  constexpr double OVERFLOW_EDGE = 0x1.ffffffp127;  // 2^128 - 2^103
  constexpr float INF = std::numeric_limits<float>::infinity();
  if (value >= OVERFLOW_EDGE) return INF;
  if (value <= -OVERFLOW_EDGE) return -INF;
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

void read_axis(NcVar* var, long n, float* values) {
  // The class interface's value-by-value accessor reads past the end of a
  // variable that holds fewer than n values, and it knows only the six types
  // of the first format versions: a variable of another type, which the
  // library accepts even there, ends the process with a segmentation fault.
  // So the values are read in one transfer as doubles, which the C library
  // converts from any numeric type (exactly, but for 64-bit integers beyond
  // 2^53), and rounded here once.
  const int ndims = var->num_dims();
  std::vector<long> counts;
  long total = 1;
  for (int k = 0; k < ndims; ++k) {
    const long length = var->get_dim(k)->size();
    counts.push_back(length);
    total =
        length != 0 && total > LONG_MAX / length ? LONG_MAX : total * length;
  }
  const std::string name = var->name();
  if (total < n)
    fail("Coordinate variable " + name + " holds fewer than " +
         std::to_string(n) + " values");
  if (n == 0) return;
  // All of the variable: the first n values in the order of the last index.
  std::vector<double> all(static_cast<std::size_t>(ndims == 1 ? n : total));
  const bool read = ndims == 1 ? var->get(all.data(), n)
                               : var->get(all.data(), counts.data());
  if (!read) fail("Failed reading coordinate variable " + name);
  for (long k = 0; k < n; ++k)
    values[k] = to_single(all[static_cast<std::size_t>(k)]);
}

void write_time_axis(NcVar* time, long n) {
  std::vector<int> values(static_cast<std::size_t>(n));
  for (long k = 0; k < n; ++k)
    values[static_cast<std::size_t>(k)] = static_cast<int>(k + 1);
  time->put(values.data(), n);
}

void refuse_too_large(long nlat, long nlon, long layers) {
  if (!fits_containers(nlon, nlat, layers))
    fail("Grid too large: " + std::to_string(nlat) + " x " +
         std::to_string(nlon) + " cells");
}

void refuse_overwrite(const char* out, const char* in) {
  if (same_file(out, in))
    fail(std::string("Refusing to overwrite input file ") + out);
}

}  // namespace gridfile
