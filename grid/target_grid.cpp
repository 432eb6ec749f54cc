// Target grids named by a text, and the axes of another file's grid.
// Stands on: the C++ standard library.
#include "grid/target_grid.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "grid/resolution.h"

namespace {

// first + index * step for index 0 .. n - 1, in double precision, each
// rounded once to single precision.
std::vector<float> axis(int n, double first, double step) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    v[static_cast<std::size_t>(k)] =
        static_cast<float>(first + static_cast<double>(k) * step);
  return v;
}

bool fits_library(long long nlon, long long nlat) {
  return nlon >= 1 && nlat >= 1 && nlon <= INT_MAX / nlat;
}

std::string too_large(const std::string& text) {
  return "Target grid " + text + " has more cells than the grid library holds";
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits of text[from, to) as a number, or -1 when there are none,
// another character or more than nine.
long long whole_number(const std::string& text, std::size_t from,
                       std::size_t to) {
  if (from >= to || to - from > 9) return -1;
  long long n = 0;
  for (std::size_t k = from; k < to; ++k) {
    if (!is_digit(text[k])) return -1;
    n = n * 10 + (text[k] - '0');
  }
  return n;
}

// "rNxM": CDO's global grids.
GridName read_columns_by_rows(const std::string& text, TargetGrid& grid,
                              std::string& fault) {
  const std::size_t x = text.find('x');
  if (text.size() < 4 || text[0] != 'r' || x == std::string::npos)
    return GridName::none;
  const long long nlon = whole_number(text, 1, x);
  const long long nlat = whole_number(text, x + 1, text.size());
  if (nlon < 0 || nlat < 0) return GridName::none;
  if (nlon < 1 || nlat < 1) {
    fault = GRID_FORMS;
    return GridName::refused;
  }
  if (!fits_library(nlon, nlat)) {
    fault = too_large(text);
    return GridName::refused;
  }
  const double lon_step = 360.0 / static_cast<double>(nlon);
  // An odd number of rows puts rows on both poles and the equator; one row
  // lies on the equator.
  const bool odd = nlat % 2 == 1;
  if (nlat == 1) {
    grid.lon = axis(static_cast<int>(nlon), 0.0, lon_step);
    grid.lat = {0.0f};
    return GridName::grid;
  }
  const double lat_step = odd ? 180.0 / static_cast<double>(nlat - 1)
                              : 180.0 / static_cast<double>(nlat);
  const double lat_first = odd ? -90.0 : -90.0 + lat_step / 2.0;
  grid.lon = axis(static_cast<int>(nlon), 0.0, lon_step);
  grid.lat = axis(static_cast<int>(nlat), lat_first, lat_step);
  return GridName::grid;
}

// A resolution in degrees: digits with at most one point.
GridName read_degrees(const std::string& text, TargetGrid& grid,
                      std::string& fault) {
  std::uint64_t mantissa = 0;
  int digits = 0;
  int decimals = -1;  // digits after the point, -1 before one is seen
  for (char c : text) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (is_digit(c)) {
      if (++digits > 15) return GridName::none;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (decimals >= 0) ++decimals;
    } else {
      return GridName::none;
    }
  }
  if (digits == 0) return GridName::none;
  std::uint64_t scale = 1;  // the value is mantissa / scale
  for (int k = 0; k < decimals; ++k) scale *= 10;
  if (mantissa == scale || 2 * mantissa == scale) {
    fault = "Resolution " + text +
            " names no grid as written: 0.5 and 1.0 are the tool's grids "
            "(1.0 with rows from -89.75), r360x180 the 1 degree grid with "
            "rows from -89.5";
    return GridName::refused;
  }
  // 180 / value rows, when that is a whole number.
  if (mantissa == 0 || (180 * scale) % mantissa != 0) {
    fault = GRID_FORMS;
    return GridName::refused;
  }
  const long long nlat = static_cast<long long>(180 * scale / mantissa);
  if (!fits_library(2 * nlat, nlat)) {
    fault = too_large(text);
    return GridName::refused;
  }
  const double step = std::strtod(text.c_str(), nullptr);
  grid.lon = axis(static_cast<int>(2 * nlat), step / 2.0, step);
  grid.lat = axis(static_cast<int>(nlat), -90.0 + step / 2.0, step);
  return GridName::grid;
}

// The value rounded to single precision, or false when it is not finite
// there.
bool to_float(double value, float& out) {
  if (!(std::fabs(value) <= static_cast<double>(FLT_MAX))) return false;
  out = static_cast<float>(value);
  return true;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string unread_target_fault(const std::string& text, bool exists) {
  const bool file_name = text.find('/') != std::string::npos ||
                         ends_with(text, ".txt") || ends_with(text, ".nc") ||
                         ends_with(text, ".grid");
  if (file_name && !exists)
    return "Target grid file " + text + ": no such file";
  return RESOLUTION_FAULT;
}

GridName read_grid_name(const std::string& text, TargetGrid& grid,
                        std::string& fault) {
  if (const Resolution* r = find_resolution(text.c_str())) {
    grid.lon.resize(static_cast<std::size_t>(r->nlon));
    grid.lat.resize(static_cast<std::size_t>(r->nlat));
    for (int i = 0; i < r->nlon; ++i)
      grid.lon[static_cast<std::size_t>(i)] = r->lon(i);
    for (int j = 0; j < r->nlat; ++j)
      grid.lat[static_cast<std::size_t>(j)] = r->lat(j);
    return GridName::grid;
  }
  const GridName by_size = read_columns_by_rows(text, grid, fault);
  if (by_size != GridName::none) return by_size;
  return read_degrees(text, grid, fault);
}

std::string take_grid_axes(const std::vector<double>& lon,
                           const std::vector<double>& lat, TargetGrid& grid) {
  if (lon.empty() || lat.empty())
    return "Target grid has no longitudes or no latitudes";
  if (!fits_library(static_cast<long long>(lon.size()),
                    static_cast<long long>(lat.size())))
    return too_large(std::to_string(lat.size()) + " x " +
                     std::to_string(lon.size()));
  grid.lon.resize(lon.size());
  grid.lat.resize(lat.size());
  for (std::size_t i = 0; i < lon.size(); ++i)
    if (!to_float(lon[i], grid.lon[i]))
      return "Target longitudes and latitudes should be finite";
  for (std::size_t j = 0; j < lat.size(); ++j)
    if (!to_float(lat[j], grid.lat[j]))
      return "Target longitudes and latitudes should be finite";
  return "";
}
