// Bilinear regridding: every target cell blends the four source cells around
// its coordinates. Both operations find the source pair of each target
// coordinate with the forward-only bracket sweep of the grid library, then
// compute the values row by row. The fractions are never clamped, so targets
// outside the span of their pair are extrapolated linearly. Missing values are
// blended like any other value.
#include <cstddef>
#include <vector>

#include "array.h"
#include "bracket.h"

namespace {

// The bracket index of the next target of a sweep that has reached
// `index`: the shared sweep, run over that one target on the source
// coordinates from `index` on, continues exactly where the sweep stood.
int next_bracket(const float* src, int bound, int index, float target) {
  int step = 0;
  grid_internal::find_brackets(&target, 1, src + index, bound - index, &step);
  return index + step;
}

// Where `target` lies between `lo` (0) and `hi` (1), in double precision.
double fraction(float target, float lo, float hi) {
  return (static_cast<double>(target) - static_cast<double>(lo)) /
         (static_cast<double>(hi) - static_cast<double>(lo));
}

// The two source rows of one target row and the row fraction between them.
struct RowPair {
  const float* a;  // the lower source row
  const float* b;  // the upper source row
  double fy;
};

RowPair row_pair(const Array& src, const float* src_y, int k, float y) {
  return {src.rows[k], src.rows[k + 1], fraction(y, src_y[k], src_y[k + 1])};
}

// The blend of columns p and q (column fraction fx) of the two rows. Each
// product is (column weight * value) * row weight; the four are added left to
// right in double precision and the sum is rounded to single precision once.
float blend(const RowPair& r, int p, int q, double fx) {
  const double gx = 1.0 - fx;
  const double gy = 1.0 - r.fy;
  const double sum = gx * static_cast<double>(r.a[p]) * gy +
                     fx * static_cast<double>(r.a[q]) * gy +
                     gx * static_cast<double>(r.b[p]) * r.fy +
                     fx * static_cast<double>(r.b[q]) * r.fy;
  return static_cast<float>(sum);
}

}  // namespace

void Array::regrid(const Array& src, const float* src_x, const float* src_y,
                   Array& dst, const float* dst_x, const float* dst_y) {
  // No index tables: the row sweep runs along the outer loop, and the column
  // sweep, whose indices are the same for every target row, is run afresh
  // along each row. The call therefore needs no storage of its own.
  const int x_bound = src.nx - 2;
  const int y_bound = src.ny - 2;
  int k = 0;
  for (int m = 0; m < dst.ny; ++m) {
    k = next_bracket(src_y, y_bound, k, dst_y[m]);
    const RowPair r = row_pair(src, src_y, k, dst_y[m]);
    float* out = dst.rows[m];
    int i = 0;
    for (int l = 0; l < dst.nx; ++l) {
      i = next_bracket(src_x, x_bound, i, dst_x[l]);
      out[l] = blend(r, i, i + 1, fraction(dst_x[l], src_x[i], src_x[i + 1]));
    }
  }
}

void Array::regrid_circular_x(const Array& src, const float* src_x,
                              const float* src_y, Array& dst,
                              const float* dst_x, const float* dst_y,
                              float x_max) {
  // The column sweep may reach the last source column, whose pair is the
  // wrap-around cell up to the first column taken again at x_max.
  const int last = src.nx - 1;
  std::vector<int> px(static_cast<std::size_t>(dst.nx));
  std::vector<int> py(static_cast<std::size_t>(dst.ny));
  grid_internal::find_brackets(dst_x, dst.nx, src_x, last, px.data());
  grid_internal::find_brackets(dst_y, dst.ny, src_y, src.ny - 2, py.data());

  for (int m = 0; m < dst.ny; ++m) {
    const RowPair r =
        row_pair(src, src_y, py[static_cast<std::size_t>(m)], dst_y[m]);
    float* out = dst.rows[m];
    for (int l = 0; l < dst.nx; ++l) {
      const int i = px[static_cast<std::size_t>(l)];
      out[l] =
          i == last
              ? blend(r, last, 0, fraction(dst_x[l], src_x[last], x_max))
              : blend(r, i, i + 1, fraction(dst_x[l], src_x[i], src_x[i + 1]));
    }
  }
}
