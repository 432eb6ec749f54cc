// Area-weighted regridding of float grids, with the sign-majority rule that
// keeps a cell from blending positive and non-positive values.
// Stands on: the C++ standard library.
#include <cstddef>
#include <vector>

#include "grid/array.h"
#include "grid/bracket.h"

namespace {

// The n + 1 edges of n target cells along one axis, in single precision:
// midpoints between neighbouring centres, and the two outer edges half a
// spacing beyond the outer centres. Only the two outer edges are clipped to
// the source range source[0] .. source[ns - 1]; an inner edge outside it
// keeps its place. Needs n >= 2.
void cell_edges(const float* centres, int n, const float* source, int ns,
                float* edges) {
  for (int e = 1; e < n; ++e) edges[e] = (centres[e - 1] + centres[e]) * 0.5f;
  edges[0] = centres[0] - (edges[1] - centres[0]);
  edges[n] = centres[n - 1] + (centres[n - 1] - edges[n - 1]);
  if (source[0] > edges[0]) edges[0] = source[0];
  if (edges[n] > source[ns - 1]) edges[n] = source[ns - 1];
}

// One target cell along one axis: it runs from edge `low`, in source
// interval p, to edge `high`, in source interval q (p <= q).
struct Span {
  const float* source;  // the source coordinates of the axis
  float low;
  float high;
  int p;
  int q;

  // The factor of source interval i, p <= i <= q: the part of the interval
  // that the cell covers, formed in double precision. Inner intervals count
  // whole. When the cell lies in one interval (p == q) its factor is the sum
  // of both end terms; every value of the cell shares it, so the means and
  // the comparison of the sign groups come out as with the true overlap.
  double factor(int i) const {
    const double lo = low;
    const double hi = high;
    if (p == q) return (source[p + 1] - lo) + (hi - source[p]);
    if (i == p) return source[p + 1] - lo;
    if (i == q) return hi - source[q];
    return static_cast<double>(source[i + 1]) - source[i];
  }
};

// The six running sums of one target cell, in double precision.
struct Sums {
  double total = 0.0;
  double weight = 0.0;
  double positive = 0.0;
  double positive_weight = 0.0;
  double non_positive = 0.0;
  double non_positive_weight = 0.0;

  // Zero, negative and not-a-number values all count as non-positive.
  void add(float value, double w) {
    const double term = w * static_cast<double>(value);
    total += term;
    weight += w;
    if (value > 0.0f) {
      positive += term;
      positive_weight += w;
    } else {
      non_positive += term;
      non_positive_weight += w;
    }
  }

  // Where both sign groups contribute, the one that covers the larger area
  // decides alone, and a tie goes to the non-positive group; otherwise the
  // plain weighted mean.
  double mean() const {
    if (positive_weight > 0.0 && non_positive_weight > 0.0)
      return positive_weight > non_positive_weight
                 ? positive / positive_weight
                 : non_positive / non_positive_weight;
    return total / weight;
  }
};

}  // namespace

void Array::regrid_average(const Array& src, const float* src_x,
                           const float* src_y, Array& dst, const float* dst_x,
                           const float* dst_y) {
  const int nx = dst.nx;
  const int ny = dst.ny;
  const int sx = src.nx;
  const int sy = src.ny;
  // Edges need two centres per axis, and brackets two source coordinates.
  if (nx < 2 || ny < 2 || sx < 2 || sy < 2) return;

  std::vector<float> column_edges(static_cast<std::size_t>(nx) + 1);
  std::vector<float> row_edges(static_cast<std::size_t>(ny) + 1);
  std::vector<int> column_brackets(static_cast<std::size_t>(nx) + 1);
  std::vector<int> row_brackets(static_cast<std::size_t>(ny) + 1);
  float* ex = column_edges.data();
  float* ey = row_edges.data();
  int* px = column_brackets.data();
  int* py = row_brackets.data();

  cell_edges(dst_x, nx, src_x, sx, ex);
  cell_edges(dst_y, ny, src_y, sy, ey);
  grid_internal::find_brackets(ex, nx + 1, src_x, sx - 2, px);
  grid_internal::find_brackets(ey, ny + 1, src_y, sy - 2, py);

  for (int k = 0; k < ny; ++k) {
    const Span y{src_y, ey[k], ey[k + 1], py[k], py[k + 1]};
    const int r = y.p;
    const int s = y.q;
    for (int j = 0; j < nx; ++j) {
      const Span x{src_x, ex[j], ex[j + 1], px[j], px[j + 1]};
      const int p = x.p;
      const int q = x.q;
      Sums sums;
      const auto add = [&](int l, int i) {
        sums.add(src.rows[l][i], x.factor(i) * y.factor(l));
      };
      // The order of the contributions fixes the rounding of the sums: the
      // inner block, the edge columns, the edge rows, the corners. A column
      // or row that is both edges (p == q, r == s) is visited once.
      for (int l = r + 1; l < s; ++l)
        for (int i = p + 1; i < q; ++i) add(l, i);
      for (int l = r + 1; l < s; ++l) {
        add(l, p);
        if (q != p) add(l, q);
      }
      for (int i = p + 1; i < q; ++i) {
        add(r, i);
        if (s != r) add(s, i);
      }
      add(r, p);
      if (q != p) add(r, q);
      if (s != r) {
        add(s, p);
        if (q != p) add(s, q);
      }
      dst.rows[k][j] = static_cast<float>(sums.mean());
    }
  }
}
