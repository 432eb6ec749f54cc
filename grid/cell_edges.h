// The cells of a source grid and of a target grid planned by
// plan_global_grid(): the edges of each column and row, in the plan's order,
// for the remappings that work on cells rather than on points
// (conservative.h, nearest_cell.h).
//
// Edges come from the coordinates, or from bounds that the caller read
// beside them (CF bounds: two values per cell, in the stored order of the
// cells):
//
//   - from coordinates, an edge lies halfway between two neighbouring
//     coordinates; the outer edge of an outermost row lies as far beyond it
//     as the edge on its other side (2 lat0 - edge1), or at the pole when
//     that leaves less than the row's own height between it and the pole
//     (a global grid's polar rows reach the poles, whatever their offset;
//     a regional grid's stop half a row beyond their latitude), and every
//     latitude edge is clipped to -90 .. 90. Longitudes lie
//     on a circle: a global grid (as plan_global_grid() classifies the
//     source, and widest_gap_closes() the target) closes on
//     itself, and the edge across the wrap lies halfway in that gap too;
//     a regional grid's widest gap is its outside: the two cells beside it
//     reach as far into it as into the side they have a neighbour on. A single
//     column is the whole circle, a single row -90 .. 90.
//   - from bounds, each cell spans its two bounds (in either order),
//     brought into the plan's longitudes by the same whole turns as its
//     coordinate. They are checked: every cell wider than zero, latitudes
//     within -90 .. 90, longitude cells at most a turn wide, and
//     neighbours (in ascending order of their coordinates) meeting: the
//     upper bound of one equal to the lower bound of the next within
//     BOUNDS_TOLERANCE degrees, after which both take the lower bound of
//     the next. Longitudes may leave one gap, the outside of a region;
//     overlapping cells are refused.
//
// All edges are double precision, degrees. A cell's edges are computed once
// and shared bit for bit with its neighbour, so cells tile their axis.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRID_CELL_EDGES_H
#define MONTHGRID_GRID_CELL_EDGES_H

#include <vector>

struct GlobalGridPlan;

// Bounds of a grid as read beside its coordinates: two values per cell, in
// the stored order of the cells (cell s has lon[2 s] and lon[2 s + 1]).
// Empty when the grid carries none on that axis.
struct GridBounds {
  std::vector<double> lon;
  std::vector<double> lat;
};

// How far apart, in degrees, the bounds of two neighbouring cells may be and
// still meet.
constexpr double BOUNDS_TOLERANCE = 1e-4;

// The edges of the cells of one axis: cell c spans lo[c] .. hi[c], lo[c] <
// hi[c] (or equal, for a latitude cell clipped away beyond a pole).
struct AxisCells {
  std::vector<double> lo;
  std::vector<double> hi;
  int size() const { return static_cast<int>(lo.size()); }
};

// The cells of a grid in the plan's order: columns (longitudes as the plan
// has them, a turn added where it brings a column behind the others) and
// rows (latitudes ascending).
struct GridCells {
  AxisCells lon;
  AxisCells lat;
};

// The cells of the plan's source grid. `stored_lon` holds the source
// longitudes as stored (plan.stored_nlon values), from which the whole turns
// between a stored column and the plan's column are taken. Returns nullptr,
// or the refusal of the bounds, one of
//   "Source longitude bounds should be monotone and contiguous"
//   "Source latitude bounds should be monotone and contiguous"
//   "Source latitude bounds should lie within -90 and 90"
//   "Source bounds should hold two values for each cell"
const char* plan_source_cells(const GlobalGridPlan& plan,
                              const std::vector<float>& stored_lon,
                              const GridBounds& bounds, GridCells& cells);

// The cells of the plan's target grid; `target_lon` holds the target
// longitudes as the caller gave them, and `bounds` follows the caller's
// order too. The refusals are those of plan_source_cells() with "Target" in
// place of "Source".
const char* plan_target_cells(const GlobalGridPlan& plan,
                              const std::vector<float>& target_lon,
                              const GridBounds& bounds, GridCells& cells);

#endif  // MONTHGRID_GRID_CELL_EDGES_H
