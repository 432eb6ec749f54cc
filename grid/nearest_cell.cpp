// Nearest-cell remapping: the containing source cell of each target column
// and row, and the copying of a record.
// Stands on: the C++ standard library.
#include "grid/nearest_cell.h"

#include <algorithm>
#include <cstddef>

#include "grid/array.h"

namespace {

using std::size_t;

constexpr double TURN = 360.0;

// The cell of `cells` that holds x: the first whose span lo <= x < hi holds
// it (shifted by `shift`), then, failing that, one whose span holds it with
// its upper edge included. Cells ascend, so a point on the edge between two
// cells is found in the upper one. -1 when none holds it.
int containing(const AxisCells& cells, double x, const double* shifts,
               int nshifts) {
  const int n = cells.size();
  for (int closed = 0; closed < 2; ++closed)
    for (int i = 0; i < n; ++i)
      for (int s = 0; s < nshifts; ++s) {
        const double lo = cells.lo[static_cast<size_t>(i)] + shifts[s];
        const double hi = cells.hi[static_cast<size_t>(i)] + shifts[s];
        if (lo <= x && (x < hi || (closed && x == hi))) return i;
      }
  return -1;
}

}  // namespace

void plan_nearest_cells(const GridCells& source,
                        const std::vector<float>& target_lon,
                        const std::vector<float>& target_lat,
                        NearestCells& cells) {
  const double around[] = {0.0, -TURN, TURN};
  const double none[] = {0.0};
  cells.column.resize(target_lon.size());
  for (size_t l = 0; l < target_lon.size(); ++l)
    cells.column[l] = containing(source.lon, target_lon[l], around, 3);
  cells.row.resize(target_lat.size());
  for (size_t m = 0; m < target_lat.size(); ++m)
    cells.row[m] = containing(source.lat, target_lat[m], none, 1);
}

void NearestCells::regrid(const Array& source, Array& target,
                          float missing) const {
  regrid_rows(source, target, 0, missing);
}

void NearestCells::regrid_rows(const Array& source, Array& target,
                               int first_row, float missing) const {
  for (int m = 0; m < target.ny; ++m) {
    float* out = target.rows[m];
    const int k = row[static_cast<size_t>(first_row + m)];
    if (k < 0) {
      std::fill(out, out + target.nx, missing);
      continue;
    }
    const float* in = source.rows[k];
    for (int l = 0; l < target.nx; ++l) {
      const int i = column[static_cast<size_t>(l)];
      out[l] = i < 0 ? missing : in[i];
    }
  }
}
