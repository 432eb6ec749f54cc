// First-order conservative remapping: the overlap lists of the two axes and
// the row-by-row remapping of a record.
// Stands on: the C++ standard library.
#include "grid/conservative.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "grid/array.h"

namespace {

using std::size_t;

constexpr double TURN = 360.0;
constexpr double RADIANS_PER_DEGREE = 3.14159265358979323846 / 180.0;
// How much less than the minimum coverage the non-missing area may be and
// still pass: the rounding of its sums.
constexpr double COVERAGE_SLACK = 1e-9;

void start_list(OverlapList& list, size_t targets) {
  list.first.assign(1, 0);
  list.cell.clear();
  list.weight.clear();
  list.extent.assign(targets, 0.0);
  list.total.assign(targets, 0.0);
  list.widest = 0;
  list.uncovered = false;
}

// Closes the entries of target cell t.
void end_cell(OverlapList& list, size_t t) {
  const int begin = list.first.back();
  const int end = static_cast<int>(list.cell.size());
  double total = 0.0;
  for (int e = begin; e < end; ++e)
    total += list.weight[static_cast<size_t>(e)];
  list.total[t] = total;
  list.widest = std::max(list.widest, end - begin);
  list.uncovered = list.uncovered || end == begin;
  list.first.push_back(end);
}

double shared(double a, double b, double lo, double hi) {
  return std::max(0.0, std::min(b, hi) - std::max(a, lo));
}

void plan_longitudes(const AxisCells& source, const AxisCells& target,
                     OverlapList& list) {
  const size_t nt = static_cast<size_t>(target.size());
  const size_t ns = static_cast<size_t>(source.size());
  start_list(list, nt);
  for (size_t t = 0; t < nt; ++t) {
    const double a = target.lo[t];
    const double b = target.hi[t];
    list.extent[t] = b - a;
    for (size_t i = 0; i < ns; ++i) {
      // The source cell where it is, a turn west and a turn east.
      const double w = shared(a, b, source.lo[i] - TURN, source.hi[i] - TURN) +
                       shared(a, b, source.lo[i], source.hi[i]) +
                       shared(a, b, source.lo[i] + TURN, source.hi[i] + TURN);
      if (w > 0.0) {
        list.cell.push_back(static_cast<int>(i));
        list.weight.push_back(w);
      }
    }
    end_cell(list, t);
  }
}

void sines(const AxisCells& cells, std::vector<double>& lo,
           std::vector<double>& hi) {
  const size_t n = static_cast<size_t>(cells.size());
  lo.resize(n);
  hi.resize(n);
  for (size_t k = 0; k < n; ++k) {
    lo[k] = std::sin(cells.lo[k] * RADIANS_PER_DEGREE);
    hi[k] = std::sin(cells.hi[k] * RADIANS_PER_DEGREE);
  }
}

void plan_latitudes(const AxisCells& source, const AxisCells& target,
                    OverlapList& list) {
  std::vector<double> s_lo, s_hi, t_lo, t_hi;
  sines(source, s_lo, s_hi);
  sines(target, t_lo, t_hi);
  const size_t nt = t_lo.size();
  start_list(list, nt);
  for (size_t t = 0; t < nt; ++t) {
    list.extent[t] = t_hi[t] - t_lo[t];
    for (size_t k = 0; k < s_lo.size(); ++k) {
      const double w = shared(t_lo[t], t_hi[t], s_lo[k], s_hi[k]);
      if (w > 0.0) {
        list.cell.push_back(static_cast<int>(k));
        list.weight.push_back(w);
      }
    }
    end_cell(list, t);
  }
}

bool is_missing(float v, float missing) { return v == missing || v != v; }

// The longitude pass of one source row: for each target column l, sums[l] =
// sum of weight x value and areas[l] = sum of weight over the non-missing
// cells, in list order. Returns false, without writing `areas`, when the row
// has no missing cell: the areas are then lon.total.
bool longitude_pass(const OverlapList& lon, const float* row, int nlon,
                    float missing, double* sums, double* areas) {
  bool holes = false;
  for (int i = 0; i < nlon && !holes; ++i) holes = is_missing(row[i], missing);
  const size_t nt = lon.total.size();
  const int* first = lon.first.data();
  const int* cell = lon.cell.data();
  const double* weight = lon.weight.data();
  if (!holes) {
    for (size_t l = 0; l < nt; ++l) {
      double s = 0.0;
      for (int e = first[l]; e < first[l + 1]; ++e)
        s += weight[e] * static_cast<double>(row[cell[e]]);
      sums[l] = s;
    }
    return false;
  }
  for (size_t l = 0; l < nt; ++l) {
    double s = 0.0;
    double a = 0.0;
    // A missing cell adds +0.0 to both sums, which leaves them as they
    // are (neither is ever -0.0): selects rather than a skip, which
    // missing cells scattered over a row would mispredict.
    for (int e = first[l]; e < first[l + 1]; ++e) {
      const float v = row[cell[e]];
      const bool gone = is_missing(v, missing);
      const double w = gone ? 0.0 : weight[e];
      s += w * (gone ? 0.0 : static_cast<double>(v));
      a += w;
    }
    sums[l] = s;
    areas[l] = a;
  }
  return true;
}

// A source row's longitude pass: its sums, and the areas to divide them by
// (lon.total for a row without missing cells).
struct RowPass {
  const double* sums;
  const double* areas;
  bool holes;
};

// The longitude passes of the source rows that the current target row
// overlaps: source row k in slot k % window. The rows of successive target
// rows ascend, so a row once replaced is not needed again (and would only be
// computed again, to the same bits, if it were).
class PassWindow {
 public:
  PassWindow(size_t window, size_t nt)
      : window_(window),
        nt_(nt),
        sums_(window * nt),
        areas_(window * nt),
        held_(window, -1),
        holes_(window, 0) {}

  // The pass of source row k, computed unless its slot holds it already.
  RowPass pass(const OverlapList& lon, const Array& source, int k,
               float missing) {
    const size_t slot = static_cast<size_t>(k) % window_;
    double* s = sums_.data() + slot * nt_;
    double* a = areas_.data() + slot * nt_;
    if (held_[slot] != k) {
      holes_[slot] =
          longitude_pass(lon, source.rows[k], source.nx, missing, s, a);
      held_[slot] = k;
    }
    const bool holes = holes_[slot] != 0;
    return RowPass{s, holes ? a : lon.total.data(), holes};
  }

 private:
  size_t window_;
  size_t nt_;
  std::vector<double> sums_;
  std::vector<double> areas_;
  std::vector<int> held_;
  std::vector<char> holes_;
};

}  // namespace

void plan_conservative(const GridCells& source, const GridCells& target,
                       ConservativeWeights& weights) {
  plan_longitudes(source.lon, target.lon, weights.lon);
  plan_latitudes(source.lat, target.lat, weights.lat);
  weights.source_nlon = source.lon.size();
  weights.source_nlat = source.lat.size();
}

void ConservativeWeights::regrid(const Array& source, Array& target,
                                 float missing, double min_coverage) const {
  regrid_rows(source, target, 0, missing, min_coverage);
}

void ConservativeWeights::regrid_rows(const Array& source, Array& target,
                                      int first_row, float missing,
                                      double min_coverage) const {
  const size_t nt = static_cast<size_t>(target.nx);
  if (nt == 0 || target.ny == 0) return;
  PassWindow passes(static_cast<size_t>(std::max(1, lat.widest)), nt);
  std::vector<double> num(nt);
  std::vector<double> den(nt);
  for (int m = 0; m < target.ny; ++m) {
    const size_t mm = static_cast<size_t>(first_row + m);
    float* out = target.rows[m];
    const int begin = lat.first[mm];
    const int end = lat.first[mm + 1];
    if (begin == end) {
      std::fill(out, out + nt, missing);
      continue;
    }
    if (end == begin + 1 && min_coverage == 0.0) {
      // A target row within one source row: its sums are that row's terms,
      // and the quotients are formed as they come, the same bits as below.
      const size_t e = static_cast<size_t>(begin);
      const double wy = lat.weight[e];
      const RowPass p = passes.pass(lon, source, lat.cell[e], missing);
      const double* s = p.sums;
      const double* area = p.areas;
      for (size_t l = 0; l < nt; ++l)
        out[l] = static_cast<float>((wy * s[l]) / (wy * area[l]));
      if (p.holes || lon.uncovered)
        for (size_t l = 0; l < nt; ++l)
          if (!(area[l] > 0.0)) out[l] = missing;
      continue;
    }
    bool row_holes = false;
    for (int e = begin; e < end; ++e) {
      const double wy = lat.weight[static_cast<size_t>(e)];
      const RowPass p =
          passes.pass(lon, source, lat.cell[static_cast<size_t>(e)], missing);
      const double* s = p.sums;
      const double* area = p.areas;
      row_holes = row_holes || p.holes;
      // The first source row's terms start the sums.
      if (e == begin) {
        for (size_t l = 0; l < nt; ++l) {
          num[l] = wy * s[l];
          den[l] = wy * area[l];
        }
      } else {
        for (size_t l = 0; l < nt; ++l) {
          num[l] += wy * s[l];
          den[l] += wy * area[l];
        }
      }
    }
    if (min_coverage == 0.0) {
      // Every quotient is formed, those of no area too, in a loop without
      // branches; then the targets of no area become missing, which only
      // rows with missing cells or targets beside a region can hold.
      for (size_t l = 0; l < nt; ++l)
        out[l] = static_cast<float>(num[l] / den[l]);
      if (row_holes || lon.uncovered)
        for (size_t l = 0; l < nt; ++l)
          if (!(den[l] > 0.0)) out[l] = missing;
      continue;
    }
    const double row_need =
        min_coverage * lat.extent[mm] * (1 - COVERAGE_SLACK);
    for (size_t l = 0; l < nt; ++l) {
      const bool covered = den[l] > 0.0 && den[l] >= row_need * lon.extent[l];
      out[l] = covered ? static_cast<float>(num[l] / den[l]) : missing;
    }
  }
}
