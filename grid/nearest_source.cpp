// Nearest-source regridding (Array::regrid_discrete and its int and flag
// forms): every target cell receives an unchanged copy of the source point
// with the largest bilinear weight, on the grid's points. One algorithm
// serves the float, int and flag grids. The nearest-cell remapping of a
// planned global grid, on cells and their edges, is nearest_cell.cpp's.
// Stands on: the C++ standard library.
#include <cstddef>
#include <vector>

#include "grid/array.h"
#include "grid/bracket.h"

namespace {

// Copies into every target cell the source element whose bilinear weight is
// the largest of the four around the target point. The weights are
// considered in the order (l, i), (l, i + 1), (l + 1, i), (l + 1, i + 1),
// and a later one wins only when strictly greater, so a target half-way
// between two source coordinates takes the lower index. The fractions are
// not clamped: a target before the first source coordinate takes the first
// column or row, one beyond the last takes the last. Only nx, ny and rows
// are used; the element moves by plain assignment.
template <class Grid>
void regrid_nearest(const Grid& src, const float* src_x, const float* src_y,
                    Grid& dst, const float* dst_x, const float* dst_y) {
  // Every bracket is a pair of source coordinates.
  if (src.nx < 2 || src.ny < 2) return;

  std::vector<int> column_brackets(static_cast<std::size_t>(dst.nx));
  std::vector<int> row_brackets(static_cast<std::size_t>(dst.ny));
  int* px = column_brackets.data();
  int* py = row_brackets.data();
  grid_internal::find_brackets(dst_x, dst.nx, src_x, src.nx - 2, px);
  grid_internal::find_brackets(dst_y, dst.ny, src_y, src.ny - 2, py);

  for (int k = 0; k < dst.ny; ++k) {
    const int l = py[k];
    const double fy = (static_cast<double>(dst_y[k]) - src_y[l]) /
                      (static_cast<double>(src_y[l + 1]) - src_y[l]);
    for (int j = 0; j < dst.nx; ++j) {
      const int i = px[j];
      const double fx = (static_cast<double>(dst_x[j]) - src_x[i]) /
                        (static_cast<double>(src_x[i + 1]) - src_x[i]);
      int row = l;
      int column = i;
      double best = (1.0 - fx) * (1.0 - fy);
      const double upper_column = fx * (1.0 - fy);
      if (upper_column > best) {
        best = upper_column;
        column = i + 1;
      }
      const double upper_row = (1.0 - fx) * fy;
      if (upper_row > best) {
        best = upper_row;
        row = l + 1;
        column = i;
      }
      if (fx * fy > best) {
        row = l + 1;
        column = i + 1;
      }
      dst.rows[k][j] = src.rows[row][column];
    }
  }
}

}  // namespace

void Array::regrid_discrete(const Array& src, const float* src_x,
                            const float* src_y, Array& dst, const float* dst_x,
                            const float* dst_y) {
  regrid_nearest(src, src_x, src_y, dst, dst_x, dst_y);
}

void IntArray::regrid_discrete(const IntArray& src, const float* src_x,
                               const float* src_y, IntArray& dst,
                               const float* dst_x, const float* dst_y) {
  regrid_nearest(src, src_x, src_y, dst, dst_x, dst_y);
}

void BoolArray::regrid_discrete(const BoolArray& src, const float* src_x,
                                const float* src_y, BoolArray& dst,
                                const float* dst_x, const float* dst_y) {
  regrid_nearest(src, src_x, src_y, dst, dst_x, dst_y);
}
