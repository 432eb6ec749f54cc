// The source layouts that meshfit takes, and the reordering of each record
// into the order of the wrap-around regridding.
#include "source_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "array.h"
#include "gridfile.h"

namespace {

// One turn of longitude, degrees.
constexpr float TURN = 360.0f;

constexpr char LAT_ORDER[] =
    "Latitudes should be finite and strictly ascending";
constexpr char LON_ORDER[] = "Longitudes should be strictly ascending";
constexpr char LON_SPAN[] = "Longitudes should span at most 360 degrees";

// Whether every value is below the next; a not-a-number value, which is in
// no order, makes it false, also alone.
bool strictly_ascending(const std::vector<float>& v) {
  for (std::size_t k = 0; k < v.size(); ++k)
    if (std::isnan(v[k]) || (k > 0 && !(v[k - 1] < v[k]))) return false;
  return true;
}

bool strictly_descending(const std::vector<float>& v) {
  for (std::size_t k = 1; k < v.size(); ++k)
    if (!(v[k - 1] > v[k])) return false;
  return true;
}

bool all_finite(const std::vector<float>& v) {
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// The finite longitude x brought into 0 .. 360 by whole turns. From -360 up
// to 720 this is one single-precision addition or subtraction of 360 (a
// tiny negative x rounds to 360 itself). Farther longitudes are reduced
// exactly and rounded once: repeating the single-precision step would never
// end on a longitude so large that adding 360 leaves it unchanged.
float into_one_turn(float x) {
  if (x >= 0.0f && x < TURN) return x;
  if (x < 0.0f && x >= -TURN) return x + TURN;
  if (x >= TURN && x < 2.0f * TURN) return x - TURN;
  double r = std::fmod(static_cast<double>(x), static_cast<double>(TURN));
  if (r < 0.0) r += static_cast<double>(TURN);
  return static_cast<float>(r) + 0.0f;  // a whole number of turns gives +0
}

// The latitudes as regridded, ascending; north-to-south rows are flipped.
const char* plan_latitudes(const std::vector<float>& lat,
                           SourceLayout& layout) {
  if (!all_finite(lat)) return LAT_ORDER;
  layout.lat = lat;
  if (strictly_descending(lat)) {
    std::reverse(layout.lat.begin(), layout.lat.end());
    layout.flip = true;
  }
  if (!strictly_ascending(layout.lat)) return LAT_ORDER;
  return nullptr;
}

// The longitudes as regridded. Within 0 .. 360 they are used as stored.
// Others are brought into 0 .. 360 and rotated to ascend from the smallest;
// a last column one turn east of the first repeats its meridian and is
// dropped.
const char* plan_longitudes(const std::vector<float>& lon,
                            SourceLayout& layout) {
  if (!strictly_ascending(lon)) return LON_ORDER;
  // Exact: the difference of two floats is a double without rounding.
  const double span =
      static_cast<double>(lon.back()) - static_cast<double>(lon.front());
  if (!(span <= static_cast<double>(TURN))) return LON_SPAN;
  layout.stored_nlon = static_cast<long>(lon.size());
  layout.lon = lon;
  if (lon.front() >= 0.0f && lon.back() <= TURN) return nullptr;

  if (span == static_cast<double>(TURN)) {
    layout.lon.pop_back();
    layout.seam_row.resize(lon.size());
  }
  for (float& x : layout.lon) x = into_one_turn(x);
  // The stored columns from the first one that was brought in by a turn
  // less than its left neighbour come first.
  std::size_t start = 0;
  for (std::size_t k = 1; k < layout.lon.size() && start == 0; ++k)
    if (layout.lon[k] < layout.lon[k - 1]) start = k;
  std::rotate(layout.lon.begin(),
              layout.lon.begin() + static_cast<std::ptrdiff_t>(start),
              layout.lon.end());
  layout.column_shift = -static_cast<int>(start);
  // Two longitudes can round to one value when brought in.
  if (!strictly_ascending(layout.lon)) return LON_ORDER;
  return nullptr;
}

// The wrap-around cell runs from the last source longitude to the first one
// plus a turn. A target left of the first source longitude lies in it one
// turn further east; as the targets ascend, those form the leading run, and
// moving them behind the others keeps the order ascending.
void plan_targets(const std::vector<float>& target_lon, SourceLayout& layout) {
  const float first = layout.lon.front();
  layout.x_max = first + TURN;
  std::size_t below = 0;
  while (below < target_lon.size() && target_lon[below] < first) ++below;
  layout.target_lon.assign(
      target_lon.begin() + static_cast<std::ptrdiff_t>(below),
      target_lon.end());
  for (std::size_t l = 0; l < below; ++l)
    layout.target_lon.push_back(target_lon[l] + TURN);
  layout.target_shift = static_cast<int>(below);
}

}  // namespace

const char* plan_source_layout(const std::vector<float>& lon,
                               const std::vector<float>& lat,
                               const std::vector<float>& target_lon,
                               SourceLayout& layout) {
  if (lat.size() < 2) return "Input has fewer than two latitudes";
  if (lon.empty()) return "Input has no longitudes";
  if (const char* fault = plan_latitudes(lat, layout)) return fault;
  if (const char* fault = plan_longitudes(lon, layout)) return fault;
  plan_targets(target_lon, layout);
  return nullptr;
}

bool read_source_record(NcVar* var, long record, SourceLayout& layout,
                        Array& grid) {
  for (int j = 0; j < grid.ny; ++j) {
    if (layout.seam_row.empty()) {
      if (!gridfile::read_row(var, record, j, grid.nx, grid.rows[j]))
        return false;
    } else {
      float* stored = layout.seam_row.data();
      if (!gridfile::read_row(var, record, j, layout.stored_nlon, stored))
        return false;
      std::copy(stored, stored + grid.nx, grid.rows[j]);
    }
  }
  if (layout.flip) grid.flip_rows();
  if (layout.column_shift != 0) grid.rotate(layout.column_shift);
  return true;
}

void regrid_source_record(const Array& grid, const SourceLayout& layout,
                          Array& target, const float* target_lat) {
  Array::regrid_circular_x(grid, layout.lon.data(), layout.lat.data(), target,
                           layout.target_lon.data(), target_lat, layout.x_max);
  if (layout.target_shift != 0) target.rotate(layout.target_shift);
}
