// Nearest-cell remapping: every target cell takes the value of the source
// cell whose edges (cell_edges.h) contain the target's point, its
// longitude and latitude, with the wrap: a source cell is also taken a turn
// east and a turn west. A point on the edge between two cells belongs to
// the cell east of it (north of it); a point on the outer edge of an
// outermost cell (the pole edge of the last row, the east edge of a
// region) belongs to that cell. A target point in no source cell (beyond
// a region, or beyond the outermost rows' edges) is missing.
//
// Values are copied bit for bit, never computed: a field of integer codes
// stays those codes, and a missing source cell (-999.0, or not a number)
// gives a missing target.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRID_NEAREST_CELL_H
#define MONTHGRID_GRID_NEAREST_CELL_H

#include <vector>

#include "grid/cell_edges.h"

class Array;

struct NearestCells {
  // The source column of each target column and the source row of each
  // target row, in the plan's order; -1 where the point lies in none.
  std::vector<int> column;
  std::vector<int> row;

  // Copies the containing cells of `source` (in the plan's order) into
  // `target` (column.size() by row.size(), the plan's order); `missing`
  // where there is none.
  void regrid(const Array& source, Array& target, float missing) const;
  // The same for the band of target rows from `first_row` on.
  void regrid_rows(const Array& source, Array& target, int first_row,
                   float missing) const;
};

// The source cell of every target point: `target_lon` and `target_lat` are
// the target coordinates in the plan's order (GlobalGridPlan::target_lon,
// target_lat).
void plan_nearest_cells(const GridCells& source,
                        const std::vector<float>& target_lon,
                        const std::vector<float>& target_lat,
                        NearestCells& cells);

#endif  // MONTHGRID_GRID_NEAREST_CELL_H
