// Missing cells in the wrap-around bilinear regridding: propagated to every
// target that they touch, or filled for the blend and kept where they are
// nearest.
// Stands on: the C++ standard library.
#include "grid/regrid_missing.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "grid/array.h"
#include "grid/bracket.h"

namespace {

using grid_internal::fraction;

// The bracket indices of the regridding: px for each target column (the
// last source column standing for the wrap-around cell), py for each target
// row, from the same sweeps that Array::regrid_circular_x runs.
struct Brackets {
  std::vector<int> px;
  std::vector<int> py;
};

Brackets find(const Array& src, const float* src_x, const float* src_y,
              const Array& dst, const float* dst_x, const float* dst_y) {
  Brackets b{std::vector<int>(static_cast<std::size_t>(dst.nx)),
             std::vector<int>(static_cast<std::size_t>(dst.ny))};
  grid_internal::find_brackets(dst_x, dst.nx, src_x, src.nx - 1, b.px.data());
  grid_internal::find_brackets(dst_y, dst.ny, src_y, src.ny - 2, b.py.data());
  return b;
}

// The number of the n values equal to `value`. Counted in an int of the
// width of the compared floats, which the compiler runs over vectors of
// cells.
int count_equal(const float* values, int n, float value) {
  // Unrolled over several vectors of cells, so that the loop's own steps
  // are spread over more cells: meshfit counts every source cell of a
  // blended run.
  int count = 0;
#pragma GCC unroll 4
  for (int k = 0; k < n; ++k) count += values[k] == value ? 1 : 0;
  return count;
}

// flags[i] = 1 where row[i] is missing, 0 elsewhere, for i < n.
void flag_missing(const float* row, int n, float missing,
                  unsigned char* flags) {
  for (int i = 0; i < n; ++i) flags[i] = row[i] == missing ? 1 : 0;
}

// pair[i] = whether a flag of columns i and i + 1 (column 0 after the last)
// is set in `lower` or `upper`, for i < n; returns whether any is.
bool pair_flags(const unsigned char* lower, const unsigned char* upper, int n,
                unsigned char* pair) {
  unsigned char seen = 0;
  for (int i = 0; i + 1 < n; ++i) {
    pair[i] = static_cast<unsigned char>(lower[i] | upper[i] | lower[i + 1] |
                                         upper[i + 1]);
    seen |= pair[i];
  }
  pair[n - 1] = static_cast<unsigned char>(lower[n - 1] | upper[n - 1] |
                                           lower[0] | upper[0]);
  return (seen | pair[n - 1]) != 0;
}

// A stretch of target columns [begin, end) whose nearest source columns
// either follow one another (column[begin] + e for the e-th target, as on
// targets as dense as the source), which makes the look-up a contiguous read
// that the compiler runs over vectors of cells, or do not.
struct Stretch {
  int begin;
  int end;
  bool contiguous;
};

std::vector<Stretch> find_stretches(const std::vector<int>& column) {
  constexpr int SHORTEST = 8;  // contiguous stretches shorter than this
                               // are looked up one by one
  std::vector<Stretch> stretches;
  const int n = static_cast<int>(column.size());
  int l = 0;
  while (l < n) {
    int end = l + 1;
    while (end < n && column[static_cast<std::size_t>(end)] ==
                          column[static_cast<std::size_t>(end - 1)] + 1)
      ++end;
    const bool contiguous = end - l >= SHORTEST;
    if (!contiguous) end = l + 1;
    if (!stretches.empty() && !contiguous && !stretches.back().contiguous)
      stretches.back().end = end;
    else
      stretches.push_back({l, end, contiguous});
    l = end;
  }
  return stretches;
}

bool any_equal(const Array& grid, float value) {
  for (int j = 0; j < grid.ny; ++j)
    if (count_equal(grid.rows[j], grid.nx, value) != 0) return true;
  return false;
}

}  // namespace

const char MISSING_MODE_REFUSAL[] =
    "Missing mode should be one of blend, propagate or fill";

bool find_missing_mode(const char* name, MissingMode& mode) {
  for (const MissingModeName& m : MISSING_MODE_NAMES)
    if (std::strcmp(name, m.name) == 0) {
      mode = m.mode;
      return true;
    }
  return false;
}

long count_cells_equal(const Array& grid, float value) {
  long n = 0;
  for (int j = 0; j < grid.ny; ++j)
    n += count_equal(grid.rows[j], grid.nx, value);
  return n;
}

void regrid_propagate_circular_x(const Array& src, const float* src_x,
                                 const float* src_y, Array& dst,
                                 const float* dst_x, const float* dst_y,
                                 float x_max, float missing) {
  Array::regrid_circular_x(src, src_x, src_y, dst, dst_x, dst_y, x_max);
  if (dst.nx == 0 || dst.ny == 0 || !any_equal(src, missing)) return;
  const Brackets b = find(src, src_x, src_y, dst, dst_x, dst_y);
  const int nx = src.nx;
  // The missing flags of the two source rows of the current pair (the upper
  // row of one pair is the lower row of the next), and pair[i]: whether a
  // cell of columns i and i + 1 (column 0 after the last) in them is
  // missing.
  std::vector<unsigned char> flags(2 * static_cast<std::size_t>(nx));
  std::vector<unsigned char> pair(static_cast<std::size_t>(nx));
  unsigned char* lower = flags.data();
  unsigned char* upper = flags.data() + nx;
  int k_done = -1;
  bool any = false;  // whether pair holds a flag
  for (int m = 0; m < dst.ny; ++m) {
    const int k = b.py[static_cast<std::size_t>(m)];
    if (k != k_done) {
      if (k_done >= 0 && k == k_done + 1) {
        std::swap(lower, upper);
      } else {
        flag_missing(src.rows[k], nx, missing, lower);
      }
      flag_missing(src.rows[k + 1], nx, missing, upper);
      any = pair_flags(lower, upper, nx, pair.data());
      k_done = k;
    }
    if (!any) continue;
    float* out = dst.rows[m];
    const int* px = b.px.data();
    for (int l = 0; l < dst.nx; ++l)
      out[l] = pair[static_cast<std::size_t>(px[l])] ? missing : out[l];
  }
}

void mask_nearest_missing_circular_x(const Array& src, const float* src_x,
                                     const float* src_y, Array& dst,
                                     const float* dst_x, const float* dst_y,
                                     float x_max, float missing) {
  if (dst.nx == 0 || dst.ny == 0) return;
  const Brackets b = find(src, src_x, src_y, dst, dst_x, dst_y);
  const int last = src.nx - 1;
  // The nearest source column of each target column, and row of each row.
  std::vector<int> column(static_cast<std::size_t>(dst.nx));
  for (int l = 0; l < dst.nx; ++l) {
    const int i = b.px[static_cast<std::size_t>(l)];
    const bool wrap = i == last;
    const double fx = wrap ? fraction(dst_x[l], src_x[last], x_max)
                           : fraction(dst_x[l], src_x[i], src_x[i + 1]);
    column[static_cast<std::size_t>(l)] = fx <= 0.5 ? i : wrap ? 0 : i + 1;
  }
  const std::vector<Stretch> stretches = find_stretches(column);
  for (int m = 0; m < dst.ny; ++m) {
    const int k = b.py[static_cast<std::size_t>(m)];
    const double fy = fraction(dst_y[m], src_y[k], src_y[k + 1]);
    const float* near = src.rows[fy <= 0.5 ? k : k + 1];
    float* out = dst.rows[m];
    const int* nearest = column.data();
    for (const Stretch& s : stretches) {
      if (s.contiguous) {
        const float* from = near + nearest[s.begin];
        float* to = out + s.begin;
        for (int e = 0; e < s.end - s.begin; ++e)
          to[e] = from[e] == missing ? missing : to[e];
      } else {
        for (int l = s.begin; l < s.end; ++l)
          out[l] = near[nearest[l]] == missing ? missing : out[l];
      }
    }
  }
}

void fill_missing_copy(const Array& src, bool seam_kept, Array& filled) {
  if (!seam_kept) {
    std::copy(src.data, src.data + src.size, filled.data);
    filled.fix_missing();
    return;
  }
  const float missing = filled.missing;
  const int ring_nx = src.nx - 1;
  Array ring(ring_nx, src.ny, missing);
  for (int j = 0; j < src.ny; ++j)
    std::copy(src.rows[j], src.rows[j] + ring_nx, ring.rows[j]);
  ring.fix_missing();
  for (int j = 0; j < src.ny; ++j) {
    std::copy(ring.rows[j], ring.rows[j] + ring_nx, filled.rows[j]);
    const float seam = src.rows[j][ring_nx];
    filled.rows[j][ring_nx] = seam == missing ? ring.rows[j][0] : seam;
  }
}

namespace {

// The fill mode's regridding, over the whole row or, when `seam_kept`, over
// the ring of the columns before the repeated meridian.
void regrid_fill(const Array& src, const float* src_x, const float* src_y,
                 Array& dst, const float* dst_x, const float* dst_y,
                 float x_max, float missing, bool seam_kept) {
  if (!any_equal(src, missing)) {
    Array::regrid_circular_x(src, src_x, src_y, dst, dst_x, dst_y, x_max);
    return;
  }
  Array filled(src.nx, src.ny, missing);
  fill_missing_copy(src, seam_kept, filled);
  Array::regrid_circular_x(filled, src_x, src_y, dst, dst_x, dst_y, x_max);
  mask_nearest_missing_circular_x(src, src_x, src_y, dst, dst_x, dst_y, x_max,
                                  missing);
}

}  // namespace

void regrid_fill_circular_x(const Array& src, const float* src_x,
                            const float* src_y, Array& dst, const float* dst_x,
                            const float* dst_y, float x_max, float missing) {
  regrid_fill(src, src_x, src_y, dst, dst_x, dst_y, x_max, missing, false);
}

void regrid_fill_seam_circular_x(const Array& src, const float* src_x,
                                 const float* src_y, Array& dst,
                                 const float* dst_x, const float* dst_y,
                                 float x_max, float missing) {
  regrid_fill(src, src_x, src_y, dst, dst_x, dst_y, x_max, missing, true);
}

void mask_rows_beyond(const float* src_y, int src_ny, Array& dst,
                      const float* dst_y, float missing) {
  if (src_ny < 1) return;
  const float low = src_y[0];
  const float high = src_y[src_ny - 1];
  for (int m = 0; m < dst.ny; ++m)
    if (dst_y[m] < low || dst_y[m] > high)
      std::fill(dst.rows[m], dst.rows[m] + dst.nx, missing);
}

std::string rows_beyond_note(const float* src_y, int src_ny, const float* dst_y,
                             int dst_ny) {
  if (src_ny < 1) return "";
  const float low = src_y[0];
  const float high = src_y[src_ny - 1];
  int south = 0;
  int north = 0;
  for (int m = 0; m < dst_ny; ++m) {
    south += dst_y[m] < low ? 1 : 0;
    north += dst_y[m] > high ? 1 : 0;
  }
  if (south + north == 0) return "";
  char note[256];
  std::snprintf(note, sizeof note,
                "target rows extrapolated beyond the source's outermost "
                "latitudes %g and %g from its two outermost rows: %d of %d "
                "(%d south, %d north)",
                static_cast<double>(low), static_cast<double>(high),
                south + north, dst_ny, south, north);
  return note;
}
