// The cell edges of a planned source and target grid, from their
// coordinates or from their bounds.
// Stands on: the C++ standard library.
#include "grid/cell_edges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "grid/global_grid.h"

namespace {

constexpr double TURN = 360.0;
constexpr double POLE = 90.0;

using std::size_t;

// The refusals, for a source or a target grid.
struct Faults {
  const char* lon_order;
  const char* lat_order;
  const char* lat_range;
  const char* count;
};
constexpr Faults SOURCE_FAULTS = {
    "Source longitude bounds should be monotone and contiguous",
    "Source latitude bounds should be monotone and contiguous",
    "Source latitude bounds should lie within -90 and 90",
    "Source bounds should hold two values for each cell"};
constexpr Faults TARGET_FAULTS = {
    "Target longitude bounds should be monotone and contiguous",
    "Target latitude bounds should be monotone and contiguous",
    "Target latitude bounds should lie within -90 and 90",
    "Target bounds should hold two values for each cell"};

void resize(AxisCells& cells, size_t n) {
  cells.lo.assign(n, 0.0);
  cells.hi.assign(n, 0.0);
}

// Longitude cells from ascending longitudes within one turn (x[0] ..
// x[0] + 360), as the header describes; `region` when they leave a gap.
void lon_cells_from_centres(const std::vector<float>& x, bool region,
                            AxisCells& cells) {
  const size_t n = x.size();
  resize(cells, n);
  if (n == 0) return;
  if (n == 1) {
    cells.lo[0] = static_cast<double>(x[0]) - TURN / 2;
    cells.hi[0] = static_cast<double>(x[0]) + TURN / 2;
    return;
  }
  // edge[c] lies between cell c and cell c + 1 (cell 0 again, a turn
  // further east, for the last); all sums of two floats and 360 are exact.
  std::vector<double> edge(n);
  std::vector<double> gap(n);
  for (size_t c = 0; c < n; ++c) {
    const double here = static_cast<double>(x[c]);
    const double next = c + 1 < n ? static_cast<double>(x[c + 1]) : x[0] + TURN;
    edge[c] = (here + next) / 2;
    gap[c] = next - here;
  }
  for (size_t c = 0; c < n; ++c) {
    cells.lo[c] = c == 0 ? edge[n - 1] - TURN : edge[c - 1];
    cells.hi[c] = edge[c];
  }
  if (!region) return;
  // A region: its outside is the widest gap (more than twice any other),
  // and the cells beside it reach as far into it as to their other
  // neighbour.
  const size_t widest = static_cast<size_t>(
      std::max_element(gap.begin(), gap.end()) - gap.begin());
  const size_t east = widest;
  const size_t west = (widest + 1) % n;
  cells.hi[east] = 2.0 * x[east] - cells.lo[east];
  cells.lo[west] = 2.0 * x[west] - cells.hi[west];
}

// Latitude cells from ascending latitudes.
void lat_cells_from_centres(const std::vector<float>& y, AxisCells& cells) {
  const size_t n = y.size();
  resize(cells, n);
  if (n == 0) return;
  if (n == 1) {
    cells.lo[0] = -POLE;
    cells.hi[0] = POLE;
    return;
  }
  for (size_t k = 0; k + 1 < n; ++k) {
    const double edge = (static_cast<double>(y[k]) + y[k + 1]) / 2;
    cells.hi[k] = edge;
    cells.lo[k + 1] = edge;
  }
  cells.lo[0] = 2.0 * y[0] - cells.hi[0];
  cells.hi[n - 1] = 2.0 * y[n - 1] - cells.lo[n - 1];
  // An outer edge nearer to its pole than its row is high reaches the pole:
  // no sliver of the cap is left without a cell.
  if (cells.lo[0] + POLE < cells.hi[0] - cells.lo[0]) cells.lo[0] = -POLE;
  if (POLE - cells.hi[n - 1] < cells.hi[n - 1] - cells.lo[n - 1])
    cells.hi[n - 1] = POLE;
  for (size_t k = 0; k < n; ++k) {
    cells.lo[k] = std::min(POLE, std::max(-POLE, cells.lo[k]));
    cells.hi[k] = std::min(POLE, std::max(-POLE, cells.hi[k]));
  }
}

// Longitude cells from bounds: planned cell c is the given cell from[c],
// whose longitude given[from[c]] the plan holds as planned[c].
const char* lon_cells_from_bounds(const std::vector<double>& bounds,
                                  const std::vector<int>& from,
                                  const std::vector<float>& given,
                                  const std::vector<float>& planned,
                                  const Faults& faults, AxisCells& cells) {
  const size_t n = from.size();
  resize(cells, n);
  for (size_t c = 0; c < n; ++c) {
    const size_t s = static_cast<size_t>(from[c]);
    const double turns =
        std::nearbyint((static_cast<double>(planned[c]) - given[s]) / TURN);
    const double a = bounds[2 * s];
    const double b = bounds[2 * s + 1];
    cells.lo[c] = std::min(a, b) + turns * TURN;
    cells.hi[c] = std::max(a, b) + turns * TURN;
    if (!(cells.lo[c] < cells.hi[c]) ||
        cells.hi[c] - cells.lo[c] > TURN + BOUNDS_TOLERANCE)
      return faults.lon_order;
  }
  int gaps = 0;
  for (size_t c = 0; c < n; ++c) {
    const size_t next = (c + 1) % n;
    const double start = cells.lo[next] + (next == 0 ? TURN : 0.0);
    const double apart = start - cells.hi[c];
    if (std::fabs(apart) <= BOUNDS_TOLERANCE)
      cells.hi[c] = start;
    else if (apart > 0.0)
      ++gaps;
    else
      return faults.lon_order;
  }
  return gaps > 1 ? faults.lon_order : nullptr;
}

// Latitude cells from bounds: planned row m is the given row from[m].
const char* lat_cells_from_bounds(const std::vector<double>& bounds,
                                  const std::vector<int>& from,
                                  const Faults& faults, AxisCells& cells) {
  const size_t n = from.size();
  resize(cells, n);
  for (size_t m = 0; m < n; ++m) {
    const size_t s = static_cast<size_t>(from[m]);
    const double a = bounds[2 * s];
    const double b = bounds[2 * s + 1];
    cells.lo[m] = std::min(a, b);
    cells.hi[m] = std::max(a, b);
    if (!(cells.lo[m] < cells.hi[m])) return faults.lat_order;
    if (cells.lo[m] < -POLE - BOUNDS_TOLERANCE ||
        cells.hi[m] > POLE + BOUNDS_TOLERANCE)
      return faults.lat_range;
    cells.lo[m] = std::max(-POLE, cells.lo[m]);
    cells.hi[m] = std::min(POLE, cells.hi[m]);
  }
  for (size_t m = 0; m + 1 < n; ++m) {
    if (std::fabs(cells.lo[m + 1] - cells.hi[m]) > BOUNDS_TOLERANCE)
      return faults.lat_order;
    cells.hi[m] = cells.lo[m + 1];
  }
  return nullptr;
}

const char* plan_cells(const std::vector<float>& given_lon,
                       const std::vector<int>& lon_from,
                       const std::vector<float>& planned_lon, bool region,
                       const std::vector<int>& lat_from,
                       const std::vector<float>& planned_lat, size_t given_nlon,
                       size_t given_nlat, const GridBounds& bounds,
                       const Faults& faults, GridCells& cells) {
  if ((!bounds.lon.empty() && bounds.lon.size() != 2 * given_nlon) ||
      (!bounds.lat.empty() && bounds.lat.size() != 2 * given_nlat))
    return faults.count;
  if (bounds.lon.empty()) {
    lon_cells_from_centres(planned_lon, region, cells.lon);
  } else if (const char* fault =
                 lon_cells_from_bounds(bounds.lon, lon_from, given_lon,
                                       planned_lon, faults, cells.lon)) {
    return fault;
  }
  if (bounds.lat.empty()) {
    lat_cells_from_centres(planned_lat, cells.lat);
    return nullptr;
  }
  return lat_cells_from_bounds(bounds.lat, lat_from, faults, cells.lat);
}

}  // namespace

const char* plan_source_cells(const GlobalGridPlan& plan,
                              const std::vector<float>& stored_lon,
                              const GridBounds& bounds, GridCells& cells) {
  const int n = plan.nlon();
  const int ny = plan.nlat();
  // Planned column c is stored column c - column_shift (mod n): the columns
  // are rotated by column_shift; a dropped seam column is the last stored.
  std::vector<int> lon_from(static_cast<size_t>(n));
  for (int c = 0; c < n; ++c)
    lon_from[static_cast<size_t>(c)] = ((c - plan.column_shift) % n + n) % n;
  std::vector<int> lat_from(static_cast<size_t>(ny));
  for (int m = 0; m < ny; ++m)
    lat_from[static_cast<size_t>(m)] = plan.flip ? ny - 1 - m : m;
  return plan_cells(stored_lon, lon_from, plan.lon, plan.regional, lat_from,
                    plan.lat, static_cast<size_t>(plan.stored_nlon),
                    static_cast<size_t>(ny), bounds, SOURCE_FAULTS, cells);
}

const char* plan_target_cells(const GlobalGridPlan& plan,
                              const std::vector<float>& target_lon,
                              const GridBounds& bounds, GridCells& cells) {
  return plan_cells(target_lon, plan.target_column, plan.target_lon,
                    !widest_gap_closes(plan.target_lon), plan.target_row,
                    plan.target_lat, target_lon.size(), plan.target_row.size(),
                    bounds, TARGET_FAULTS, cells);
}
