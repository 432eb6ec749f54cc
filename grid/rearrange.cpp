// Rearrangements of a grid in place: reversing the row order, and shifting
// every row circularly along x. Array, IntArray and BoolArray share one flip
// and one rotation, each written once as a template over the container.
// Stands on: the C++ standard library.
#include <algorithm>

#include "grid/array.h"

namespace {

// Shifts every row of `grid` circularly by `shift` columns, so that the new
// value of column t is the old value of column (t - shift) mod nx. Shifts of
// any size are reduced modulo nx. std::rotate works in place by exchanging
// cells, needing neither scratch storage nor heap memory however long the
// rows are, and moves every value as it is.
template <class Grid>
void rotate_rows(Grid& grid, int shift) {
  if (grid.nx == 0 || grid.ny == 0) return;
  int s = shift % grid.nx;
  if (s < 0) s += grid.nx;
  if (s == 0) return;
  for (int j = 0; j < grid.ny; ++j) {
    auto* const row = grid.rows[j];
    // The old column nx - s becomes column 0.
    std::rotate(row, row + (grid.nx - s), row + grid.nx);
  }
}

// Reverses the order of the rows of `grid`: row j exchanges its cells with
// row ny - 1 - j. The row table stays as it is.
template <class Grid>
void flip(Grid& grid) {
  if (grid.ny < 2) return;
  for (int j = 0; j < grid.ny / 2; ++j)
    std::swap_ranges(grid.rows[j], grid.rows[j] + grid.nx,
                     grid.rows[grid.ny - 1 - j]);
}

}  // namespace

void Array::flip_rows() { flip(*this); }

void IntArray::flip_rows() { flip(*this); }

void BoolArray::flip_rows() { flip(*this); }

void Array::rotate(int shift) { rotate_rows(*this, shift); }

void IntArray::rotate(int shift) { rotate_rows(*this, shift); }

void BoolArray::rotate(int shift) { rotate_rows(*this, shift); }
