// Bilinear regridding: every target cell blends the four source cells around
// its coordinates. Both operations find the source pair of each target
// coordinate with the forward-only bracket sweep of the grid library, then
// compute the values row by row. The fractions are never clamped, so targets
// outside the span of their pair are extrapolated linearly. Missing values are
// blended like any other value.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "grid/array.h"
#include "grid/bracket.h"

namespace {

using grid_internal::fraction;

// The bracket index of the next target of a sweep that has reached
// `index`: the shared sweep, run over that one target on the source
// coordinates from `index` on, continues exactly where the sweep stood.
int next_bracket(const float* src, int bound, int index, float target) {
  int step = 0;
  grid_internal::find_brackets(&target, 1, src + index, bound - index, &step);
  return index + step;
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

// The two source columns of one target column, its column fraction fx and
// the complement gx = 1 - fx.
struct ColumnPair {
  int p;
  int q;
  double fx;
  double gx;
};

ColumnPair column_pair(int p, int q, double fx) { return {p, q, fx, 1.0 - fx}; }

// The number of target columns whose column pairs are held at a time.
constexpr int COLUMN_BLOCK = 1024;

// The column-weighted values of one source row for a block of target
// columns: for target column e with the source columns p and q,
// p[e] = gx * row[p] and q[e] = fx * row[q], in double precision.
struct RowProducts {
  double p[COLUMN_BLOCK];
  double q[COLUMN_BLOCK];

  void form(const float* row, const ColumnPair* columns, int n) {
    for (int e = 0; e < n; ++e) {
      const ColumnPair& c = columns[e];
      p[e] = c.gx * static_cast<double>(row[c.p]);
      q[e] = c.fx * static_cast<double>(row[c.q]);
    }
  }
};

// The blend of each column of a block at the row fraction fy from the
// products of the lower source row a and the upper source row b, into
// out[0 .. n - 1]: each product times its row weight, the four added left to
// right, the sum rounded to single precision once.
void blend_block(const RowProducts& a, const RowProducts& b, double fy,
                 float* out, int n) {
  const double gy = 1.0 - fy;
  for (int e = 0; e < n; ++e)
    out[e] = static_cast<float>(a.p[e] * gy + a.q[e] * gy + b.p[e] * fy +
                                b.q[e] * fy);
}

// Whether all n values are finite (neither infinite nor not a number).
bool all_finite(const float* values, int n) {
  unsigned non_finite = 0;  // a plain or, which the compiler vectorises
  for (int k = 0; k < n; ++k)
    non_finite |= static_cast<unsigned>(!(std::fabs(values[k]) <= FLT_MAX));
  return non_finite == 0;
}

// x * y and x + y, passing on x where both are not a number, as the
// processor passes on its first operand.
double times_first(double x, double y) { return std::isnan(x) ? x : x * y; }
double plus_first(double x, double y) { return std::isnan(x) ? x : x + y; }

// The blend of one column as blend(), with the operands of every product
// and sum in a fixed order. Which of two not-a-number operands an operation
// passes on depends on their order, and the compiler may swap the operands
// of a product or sum; it does so in the vectorised blend. The cells that
// come out not a number are therefore formed again here, in the operand
// order of the grid library's scalar blend on x86-64 (value times column
// weight, except fx * b[q]), so that they keep their bits.
float blend_in_order(const RowPair& r, double gy, const ColumnPair& c) {
  const double ap = times_first(static_cast<double>(r.a[c.p]), c.gx);
  const double aq = times_first(static_cast<double>(r.a[c.q]), c.fx);
  const double bp = times_first(static_cast<double>(r.b[c.p]), c.gx);
  const double bq = times_first(c.fx, static_cast<double>(r.b[c.q]));
  const double sum = plus_first(
      plus_first(plus_first(times_first(ap, gy), times_first(aq, gy)),
                 times_first(bp, r.fy)),
      times_first(bq, r.fy));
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

  // The columns and the column fraction of a target column are the same in
  // every target row, and so are the products (column weight * value) of a
  // source row. They are worked out once, for a block of target columns at a
  // time in storage of the call's own: the columns and fractions once per
  // block, the products of a source row when the first row pair that uses
  // it is reached (the upper row of one pair is the lower row of the next).
  // Each target row of the block then only weights and adds them, in the
  // order of the blend, in a loop without branches that the compiler runs
  // over vectors of cells. Every cell gets the same operations on the same
  // values as when all its terms are formed beside it, and no cell depends
  // on another, so the values do not change; both targets of the regridding
  // tool fit in one block, which keeps the order of rows and columns too.
  //
  // A cell can come out not a number only where a source value or a
  // fraction is not finite: fractions of finite single-precision
  // coordinates stay below 2^279 in magnitude, so the products and sums of
  // finite values stay far inside the double range. Only such rows are
  // searched for cells to form again in order (blend_in_order).
  bool source_finite = true;
  for (int j = 0; j < src.ny; ++j)
    source_finite = all_finite(src.rows[j], src.nx) && source_finite;
  ColumnPair columns[COLUMN_BLOCK];
  RowProducts products[2];
  for (int first = 0; first < dst.nx; first += COLUMN_BLOCK) {
    const int n = dst.nx - first < COLUMN_BLOCK ? dst.nx - first : COLUMN_BLOCK;
    bool fractions_finite = true;
    for (int e = 0; e < n; ++e) {
      const int l = first + e;
      const int i = px[static_cast<std::size_t>(l)];
      columns[e] =
          i == last
              ? column_pair(last, 0, fraction(dst_x[l], src_x[last], x_max))
              : column_pair(i, i + 1,
                            fraction(dst_x[l], src_x[i], src_x[i + 1]));
      fractions_finite = std::isfinite(columns[e].fx) && fractions_finite;
    }
    const bool block_finite = source_finite && fractions_finite;
    RowProducts* lower = &products[0];
    RowProducts* upper = &products[1];
    int k_done = -1;  // the source row pair whose products are held
    for (int m = 0; m < dst.ny; ++m) {
      const int k = py[static_cast<std::size_t>(m)];
      const RowPair r = row_pair(src, src_y, k, dst_y[m]);
      if (k != k_done) {
        // The next pair up shares a source row with the pair before it.
        if (k_done >= 0 && k == k_done + 1) {
          std::swap(lower, upper);
        } else {
          lower->form(r.a, columns, n);
        }
        upper->form(r.b, columns, n);
        k_done = k;
      }
      float* out = dst.rows[m] + first;
      blend_block(*lower, *upper, r.fy, out, n);
      if (!block_finite || !std::isfinite(r.fy)) {
        const double gy = 1.0 - r.fy;
        for (int e = 0; e < n; ++e)
          if (std::isnan(out[e])) out[e] = blend_in_order(r, gy, columns[e]);
      }
    }
  }
}
