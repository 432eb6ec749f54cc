// Gap filling of float and int grids, and point interpolation in an int grid.
// Array and IntArray share one gap-filling algorithm, written once as a
// template over the container.
// Stands on: the C++ standard library.
#include <climits>
#include <cmath>

#include "grid/array.h"
#include "grid/bracket.h"

namespace {

// The index after k on a circle of n positions.
inline int next_on_circle(int k, int n) { return k + 1 == n ? 0 : k + 1; }

// Fills the circular runs of missing positions 0 .. n - 1, of which `count`
// are missing and at least one is not. is_missing(k) tells whether position k
// is missing; copy(from, to) gives position `to` the value of position
// `from`. A run takes the value of the position before it in its first
// floor(L / 2) positions and of the position after it in the others.
//
// Runs are taken from the highest start downwards. A start is a missing
// position whose predecessor is not missing; position 0 is a start only when
// no start remains in 1 .. n - 1 (it then begins a run while n - 1 holds a
// value). Filling a run only removes missing positions, so it never makes a
// new start, and the search for the next start can go on below the last one
// instead of beginning again at n - 1.
template <class IsMissing, class Copy>
void fill_circular_runs(int n, int count, IsMissing is_missing, Copy copy) {
  int below = n - 1;  // the next start lies at or below this position
  while (count > 0) {
    int start = 0;
    for (int k = below; k >= 1; --k) {
      if (is_missing(k) && !is_missing(k - 1)) {
        start = k;
        break;
      }
    }
    below = start - 1;

    int end = next_on_circle(start, n);
    int length = 1;
    while (is_missing(end)) {
      end = next_on_circle(end, n);
      ++length;
    }
    const int left = start == 0 ? n - 1 : start - 1;

    int k = start;
    for (int filled = 0; filled < length; ++filled) {
      copy(filled < length / 2 ? left : end, k);
      k = next_on_circle(k, n);
    }
    count -= length;
  }
}

// Fills every missing cell of `grid` from its neighbours: along the rows
// first, then wholly missing rows from the rows around them, both circularly.
// A grid without any value, or without columns, is left as it is.
template <class Grid>
void fill_missing_cells(Grid& grid) {
  if (grid.ny == 0 || grid.nx == 0) return;

  int missing_rows = 0;
  for (int j = 0; j < grid.ny; ++j) {
    if (grid.all_missing(j)) {
      ++missing_rows;
      continue;
    }
    auto* const row = grid.rows[j];
    fill_circular_runs(
        grid.nx, grid.count_missing(j),
        [&](int i) { return row[i] == grid.missing; },
        [&](int from, int to) { row[to] = row[from]; });
  }

  // Rows that still hold a missing cell are now exactly the wholly missing
  // ones, so column 0 tells them apart. With no row left to copy from, the
  // grid stays as it is.
  if (missing_rows == 0 || missing_rows == grid.ny) return;
  fill_circular_runs(
      grid.ny, missing_rows,
      [&](int j) { return grid.rows[j][0] == grid.missing; },
      [&](int from, int to) { grid.copy_row(from, to); });
}

}  // namespace

void Array::fix_missing() { fill_missing_cells(*this); }

void IntArray::fix_missing() { fill_missing_cells(*this); }

int IntArray::interpolate(float x, float y, const float* src_x,
                          const float* src_y) const {
  // The bracket indices of the point are those of the regridding's forward
  // sweep run over the one target: the first pair (src_x[i], src_x[i + 1])
  // with x <= src_x[i + 1], else the last pair, and likewise for y; a
  // not-a-number coordinate gets 0.
  int i = 0;
  int k = 0;
  grid_internal::find_brackets(&x, 1, src_x, nx - 2, &i);
  grid_internal::find_brackets(&y, 1, src_y, ny - 2, &k);
  const double x0 = static_cast<double>(src_x[i]);
  const double x1 = static_cast<double>(src_x[i + 1]);
  const double y0 = static_cast<double>(src_y[k]);
  const double y1 = static_cast<double>(src_y[k + 1]);
  const double fx = (static_cast<double>(x) - x0) / (x1 - x0);
  const double fy = (static_cast<double>(y) - y0) / (y1 - y0);

  const double sum = static_cast<double>(rows[k][i]) * (1.0 - fx) * (1.0 - fy) +
                     static_cast<double>(rows[k][i + 1]) * fx * (1.0 - fy) +
                     static_cast<double>(rows[k + 1][i]) * (1.0 - fx) * fy +
                     static_cast<double>(rows[k + 1][i + 1]) * fx * fy;

  // Converting a double outside the int range (or not a number) to int is
  // undefined, so those sums get fixed results instead.
  if (std::isnan(sum)) return missing;
  if (sum >= 2147483648.0) return INT_MAX;
  if (sum <= -2147483649.0) return INT_MIN;
  return static_cast<int>(sum);
}
