// The plan of a global source grid and a target grid for the wrap-around
// regridding, and the carrying of one record through it.
// Stands on: the C++ standard library.
#include "grid/global_grid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "grid/array.h"
#include "grid/longitude_circle.h"

namespace {

// One turn of longitude, degrees.
constexpr float TURN = 360.0f;

constexpr char LAT_ORDER[] =
    "Latitudes should be finite and strictly ascending";
constexpr char LON_ORDER[] = "Longitudes should be strictly ascending";
constexpr char LON_SPAN[] = "Longitudes should span at most 360 degrees";
constexpr char TARGET_FINITE[] =
    "Target longitudes and latitudes should be finite";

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

// The indices of `values` in ascending order of the values; equal values
// keep their order.
std::vector<int> ascending_order(const std::vector<float>& values) {
  std::vector<int> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return values[static_cast<std::size_t>(a)] <
           values[static_cast<std::size_t>(b)];
  });
  return order;
}

// The source latitudes as regridded, ascending; north-to-south rows are
// flipped.
const char* plan_latitudes(const std::vector<float>& lat,
                           GlobalGridPlan& plan) {
  if (!all_finite(lat)) return LAT_ORDER;
  plan.lat = lat;
  plan.flip = false;
  if (strictly_descending(lat)) {
    std::reverse(plan.lat.begin(), plan.lat.end());
    plan.flip = true;
  }
  if (!strictly_ascending(plan.lat)) return LAT_ORDER;
  return nullptr;
}

// The source longitudes as regridded. Within 0 .. 360 they are used as
// stored. Others are brought into 0 .. 360 and rotated to ascend from the
// smallest; a last column one turn east of the first repeats its meridian
// and is dropped.
const char* plan_longitudes(const std::vector<float>& lon,
                            GlobalGridPlan& plan) {
  if (!strictly_ascending(lon)) return LON_ORDER;
  // Exact: the difference of two floats is a double without rounding.
  const double span =
      static_cast<double>(lon.back()) - static_cast<double>(lon.front());
  if (!(span <= static_cast<double>(TURN))) return LON_SPAN;
  plan.stored_nlon = static_cast<int>(lon.size());
  plan.lon = lon;
  plan.column_shift = 0;
  // Within 0 .. 360 a last column at 360 is kept as a column of its own
  // (its cells are the ones that the targets next to it blend), and only
  // the gap filling leaves it out of its ring (seam_kept).
  plan.seam_kept = span == static_cast<double>(TURN);
  if (lon.front() >= 0.0f && lon.back() <= TURN) return nullptr;

  plan.seam_kept = false;
  if (span == static_cast<double>(TURN)) plan.lon.pop_back();
  for (float& x : plan.lon) x = into_one_turn(x);
  // The stored columns from the first one that was brought in by a turn
  // less than its left neighbour come first.
  std::size_t start = 0;
  for (std::size_t k = 1; k < plan.lon.size() && start == 0; ++k)
    if (plan.lon[k] < plan.lon[k - 1]) start = k;
  std::rotate(plan.lon.begin(),
              plan.lon.begin() + static_cast<std::ptrdiff_t>(start),
              plan.lon.end());
  plan.column_shift = -static_cast<int>(start);
  // Two longitudes can round to one value when brought in.
  if (!strictly_ascending(plan.lon)) return LON_ORDER;
  return nullptr;
}

}  // namespace

namespace {

// The classification of the source by its longitudes in the plan's order
// and, for a regional one, the gap: the widest step round the circle,
// which lies between the stored last and first columns, or inside the
// stored order when a box across 0 is stored from 0 (0 .. 10, 350 .. 359).
// The box's west and east are the stored longitudes beside the gap.
void plan_box(const std::vector<float>& lon, GlobalGridPlan& plan) {
  plan.regional = !widest_gap_closes(plan.lon);
  plan.west = lon.front();
  plan.east = lon.back();
  plan.south = plan.lat.front();
  plan.north = plan.lat.back();
  if (!plan.regional) return;
  const std::size_t n = plan.lon.size();
  const std::size_t from = circle_steps(plan.lon).at;
  const std::size_t to = (from + 1) % n;
  plan.gap_from = plan.lon[from];
  plan.gap_to = to == 0 ? plan.lon.front() + TURN : plan.lon[to];
  // Plan column c is stored column c - column_shift (mod n).
  const auto stored = [&](std::size_t c) {
    const long k = static_cast<long>(c) - plan.column_shift;
    const long nn = static_cast<long>(n);
    return static_cast<std::size_t>(((k % nn) + nn) % nn);
  };
  plan.east = lon[stored(from)];
  plan.west = lon[stored(to)];
}

// For a regional source: target_outside[c] for every regridded target
// column, 1 where the column lies in the gap (strictly between its edges).
void plan_outside_columns(GlobalGridPlan& plan) {
  plan.target_outside.clear();
  if (!plan.regional) return;
  plan.target_outside.resize(plan.target_lon.size());
  for (std::size_t c = 0; c < plan.target_lon.size(); ++c) {
    const float x = plan.target_lon[c];
    plan.target_outside[c] = plan.gap_from < x && x < plan.gap_to ? 1 : 0;
  }
}

// The target longitudes as regridded. The wrap-around cell runs from the
// last source longitude to the first one plus a turn. A target left of the
// first source longitude lies in it one turn further east; in ascending
// order those form the leading run, and moving them behind the others keeps
// the order ascending.
void plan_target_columns(const std::vector<float>& target_lon,
                         GlobalGridPlan& plan) {
  std::vector<float> turned(target_lon);
  for (float& x : turned)
    if (!(x >= 0.0f && x <= TURN)) x = into_one_turn(x);
  const std::vector<int> order = ascending_order(turned);
  const float first = plan.lon.front();
  plan.x_max = first + TURN;
  std::size_t below = 0;
  while (below < order.size() &&
         turned[static_cast<std::size_t>(order[below])] < first)
    ++below;
  const std::size_t n = order.size();
  plan.target_lon.resize(n);
  plan.target_column.resize(n);
  for (std::size_t c = 0; c < n; ++c) {
    const std::size_t e = (c + below) % n;  // the place in ascending order
    const int l = order[e];
    const float x = turned[static_cast<std::size_t>(l)];
    plan.target_lon[c] = e < below ? x + TURN : x;
    plan.target_column[c] = l;
  }
  // Any target ascending within one turn comes back by one rotation.
  plan.target_shift = n == 0 ? 0 : plan.target_column[0];
  plan.columns_rotate = true;
  for (std::size_t c = 0; c < n && plan.columns_rotate; ++c)
    plan.columns_rotate = static_cast<std::size_t>(plan.target_column[c]) ==
                          (c + static_cast<std::size_t>(plan.target_shift)) % n;
  if (!plan.columns_rotate) plan.target_shift = 0;
}

void plan_target_rows(const std::vector<float>& target_lat,
                      GlobalGridPlan& plan) {
  plan.target_row = ascending_order(target_lat);
  plan.target_lat.resize(target_lat.size());
  for (std::size_t m = 0; m < target_lat.size(); ++m)
    plan.target_lat[m] =
        target_lat[static_cast<std::size_t>(plan.target_row[m])];
}

bool rows_in_order(const std::vector<int>& row) {
  for (std::size_t m = 0; m < row.size(); ++m)
    if (static_cast<std::size_t>(row[m]) != m) return false;
  return true;
}

bool rows_reversed(const std::vector<int>& row) {
  for (std::size_t m = 0; m < row.size(); ++m)
    if (static_cast<std::size_t>(row[m]) != row.size() - 1 - m) return false;
  return true;
}

}  // namespace

const char* plan_global_grid(const std::vector<float>& lon,
                             const std::vector<float>& lat,
                             const std::vector<float>& target_lon,
                             const std::vector<float>& target_lat,
                             GlobalGridPlan& plan) {
  if (lat.size() < 2) return "Input has fewer than two latitudes";
  if (lon.empty()) return "Input has no longitudes";
  if (const char* fault = plan_latitudes(lat, plan)) return fault;
  if (const char* fault = plan_longitudes(lon, plan)) return fault;
  if (!all_finite(target_lon) || !all_finite(target_lat)) return TARGET_FINITE;
  plan_box(lon, plan);
  plan_target_columns(target_lon, plan);
  plan_target_rows(target_lat, plan);
  plan_outside_columns(plan);
  return nullptr;
}

bool GlobalGridPlan::column_outside(int c) const {
  return regional && target_outside[static_cast<std::size_t>(c)] != 0;
}

bool GlobalGridPlan::row_outside(int m) const {
  const float y = target_lat[static_cast<std::size_t>(m)];
  return regional && (y < south || y > north);
}

std::string GlobalGridPlan::extrapolation_note(
    const RegridOptions& options) const {
  if (!options.extrapolate || regional) return "";
  return rows_beyond_note(lat.data(), nlat(), target_lat.data(), target_nlat());
}

void GlobalGridPlan::mask_outside_source(Array& band, int first,
                                         float missing) const {
  if (!regional) return;
  const unsigned char* outside = target_outside.data();
  for (int m = 0; m < band.ny; ++m) {
    float* row = band.rows[m];
    if (row_outside(first + m)) {
      std::fill(row, row + band.nx, missing);
      continue;
    }
    for (int c = 0; c < band.nx; ++c)
      row[c] = outside[c] != 0 ? missing : row[c];
  }
}

void GlobalGridPlan::arrange_source(Array& grid) const {
  if (flip) grid.flip_rows();
  if (column_shift != 0) grid.rotate(column_shift);
}

void GlobalGridPlan::take_source(const float* stored, Array& grid) const {
  for (int j = 0; j < grid.ny; ++j) {
    const float* row = stored + static_cast<std::ptrdiff_t>(j) * stored_nlon;
    std::copy(row, row + grid.nx, grid.rows[j]);
  }
  arrange_source(grid);
}

void GlobalGridPlan::regrid_rows(const Array& source, const Array* filled,
                                 Array& band, int first,
                                 const RegridOptions& options) const {
  const float* x = lon.data();
  const float* y = lat.data();
  const float* tx = target_lon.data();
  const float* ty = target_lat.data() + first;
  const float missing = options.missing_value;
  switch (options.missing) {
    case MissingMode::blend:
      Array::regrid_circular_x(source, x, y, band, tx, ty, x_max);
      break;
    case MissingMode::propagate:
      regrid_propagate_circular_x(source, x, y, band, tx, ty, x_max, missing);
      break;
    case MissingMode::fill:
      // As regrid_fill_circular_x (or its seam form), with the filled copy
      // made once per record rather than once per band.
      if (filled == nullptr) {
        Array::regrid_circular_x(source, x, y, band, tx, ty, x_max);
      } else {
        Array::regrid_circular_x(*filled, x, y, band, tx, ty, x_max);
        mask_nearest_missing_circular_x(source, x, y, band, tx, ty, x_max,
                                        missing);
      }
      break;
  }
  if (!options.extrapolate) mask_rows_beyond(y, nlat(), band, ty, missing);
  mask_outside_source(band, first, missing);
}

bool GlobalGridPlan::fill_source(const Array& source, Array& filled,
                                 const RegridOptions& options) const {
  if (options.missing != MissingMode::fill ||
      count_cells_equal(source, options.missing_value) == 0)
    return false;
  fill_missing_copy(source, seam_kept, filled);
  return true;
}

void GlobalGridPlan::regrid(const Array& source, Array& target,
                            const RegridOptions& options) const {
  if (options.missing == MissingMode::fill &&
      count_cells_equal(source, options.missing_value) != 0) {
    Array filled(source.nx, source.ny, options.missing_value);
    fill_missing_copy(source, seam_kept, filled);
    regrid_rows(source, &filled, target, 0, options);
  } else {
    regrid_rows(source, nullptr, target, 0, options);
  }
}

void GlobalGridPlan::put_back_columns(Array& rows) const {
  if (rows.nx == 0 || rows.ny == 0) return;
  if (columns_rotate) {
    if (target_shift != 0) rows.rotate(target_shift);
    return;
  }
  const std::size_t nx = static_cast<std::size_t>(rows.nx);
  std::vector<float> scratch(nx);
  for (int m = 0; m < rows.ny; ++m) {
    float* row = rows.rows[m];
    std::copy(row, row + nx, scratch.begin());
    for (std::size_t c = 0; c < nx; ++c) row[target_column[c]] = scratch[c];
  }
}

void GlobalGridPlan::put_back(Array& target) const {
  if (target.nx == 0 || target.ny == 0) return;
  const std::size_t nx = static_cast<std::size_t>(target.nx);
  put_back_columns(target);
  if (rows_in_order(target_row)) return;
  if (rows_reversed(target_row)) {
    target.flip_rows();
    return;
  }
  // Any other order (latitudes given unsorted): regridded row m goes to
  // row target_row[m], through a copy of the grid.
  std::vector<float> moved(static_cast<std::size_t>(target.size));
  for (std::size_t m = 0; m < target_row.size(); ++m) {
    const std::size_t to = static_cast<std::size_t>(target_row[m]) * nx;
    std::copy(target.rows[m], target.rows[m] + nx,
              moved.begin() + static_cast<std::ptrdiff_t>(to));
  }
  std::copy(moved.begin(), moved.end(), target.data);
}

void GlobalGridPlan::regrid_stored(const float* stored, float* out,
                                   const RegridOptions& options) const {
  Array source(nlon(), nlat(), 0.0f);
  take_source(stored, source);
  Array target(target_nlon(), target_nlat(), 0.0f);
  regrid(source, target, options);
  put_back(target);
  std::copy(target.data, target.data + target.size, out);
}
