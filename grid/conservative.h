// First-order conservative remapping on the sphere.
//
// The overlap of a source cell (longitudes lo .. hi, latitudes lo .. hi) and
// a target cell is the area of the sphere they share:
//
//   overlap = delta longitude (degrees) x delta sin(latitude),
//
// both deltas of the shared spans (longitudes on the circle: a source cell
// is also taken a turn east and a turn west). The weights therefore split
// into one list per target column (source column, longitude overlap) and one
// per target row (source row, sin-latitude overlap), planned once; a record
// is then remapped row by row.
//
// A target cell is the area-weighted mean of the non-missing source area
// under it:
//
//   value = sum_k wy_k (sum_i wx_i v_ki) / sum_k wy_k (sum_i wx_i [v_ki
//           not missing])
//
// with the sums over the source rows k ascending (outer) and the source
// columns i ascending (inner), each missing cell (one equal to the missing
// value, or not a number) left out of both, in double precision, rounded
// to single precision once. The order is fixed by the plan's arrangement of
// the source, so every layout of the same data gives the same bits. A
// target is missing where the non-missing area under it is zero, or, with a
// minimum coverage F (0 < F <= 1), where it is less than F times the
// target cell's own area (less by more than the rounding of the sums, one
// part in 1e9).
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRID_CONSERVATIVE_H
#define MONTHGRID_GRID_CONSERVATIVE_H

#include <vector>

#include "grid/cell_edges.h"

class Array;

// The weights of one axis: for target cell t, entries first[t] ..
// first[t + 1] - 1 of `cell` (source cells, ascending) and `weight` (their
// overlaps).
struct OverlapList {
  std::vector<int> first;
  std::vector<int> cell;
  std::vector<double> weight;
  // Each target cell's own extent (degrees of longitude, or the difference
  // of the sines of its latitudes).
  std::vector<double> extent;
  // The sum of the weights of each target cell, in list order.
  std::vector<double> total;
  // The most entries of any target cell.
  int widest = 0;
  // Whether some target cell has no entries (beside a region).
  bool uncovered = false;
};

struct ConservativeWeights {
  OverlapList lon;
  OverlapList lat;
  int source_nlon = 0;
  int source_nlat = 0;

  // Remaps `source` (source_nlon by source_nlat, in the plan's order) onto
  // `target` (lon target columns by lat target rows, the plan's order).
  // `min_coverage` 0 takes any non-missing area; otherwise 0 < F <= 1.
  // Holds, besides the grids, two rows of doubles per source row that a
  // target row overlaps and two target rows of doubles.
  void regrid(const Array& source, Array& target, float missing,
              double min_coverage) const;
  // The same for the band of target rows from `first_row` on: `target`
  // holds target.ny rows of the target, each getting the bits that
  // regrid() gives it.
  void regrid_rows(const Array& source, Array& target, int first_row,
                   float missing, double min_coverage) const;
};

// The weights between the cells of a source grid and of a target grid.
void plan_conservative(const GridCells& source, const GridCells& target,
                       ConservativeWeights& weights);

#endif  // MONTHGRID_GRID_CONSERVATIVE_H
