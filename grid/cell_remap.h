// The remapping methods of a planned global grid (global_grid.h) besides
// the wrap-around bilinear regridding: first-order conservative
// (conservative.h) and nearest-cell (nearest_cell.h), on the cells of the
// source and the target (cell_edges.h). The plan brings every source layout
// into one order, so the cells, the weights and the bits of every result
// are the same for every layout of the same data.
//
// Missing cells are those equal to the missing value (-999.0 in the monthly
// grid files) or not a number; a target that neither method can give a
// value gets the missing value.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRID_CELL_REMAP_H
#define MONTHGRID_GRID_CELL_REMAP_H

#include <vector>

#include "grid/cell_edges.h"
#include "grid/conservative.h"
#include "grid/nearest_cell.h"

class Array;
struct GlobalGridPlan;

enum class RemapMethod {
  bilinear,      // GlobalGridPlan::regrid
  conservative,  // the area-weighted mean of the source area under a target
  nearest,       // the value of the source cell that holds the target point
};

// The name of each method, in the order of the enum and of
// REMAP_METHOD_REFUSAL, as the regridding tool's --method=<name> and the
// Python package's method="<name>" take it. A new method is added here, in
// the enum and in the refusal.
inline constexpr const char* REMAP_METHOD_NAMES[] = {"bilinear", "conservative",
                                                     "nearest"};

// Sets `method` to the method named exactly `name` and returns true; returns
// false, leaving `method` as it is, when no method has that name.
bool find_remap_method(const char* name, RemapMethod& method);

// The refusal of a method name that find_remap_method() does not know, and
// of a minimum coverage that valid_min_coverage() refuses.
extern const char REMAP_METHOD_REFUSAL[];
extern const char MIN_COVERAGE_REFUSAL[];

// What a record's remapping takes besides the plan.
struct CellOptions {
  // The conservative method's minimum coverage: 0 takes any non-missing
  // area, otherwise 0 < min_coverage <= 1.
  double min_coverage = 0.0;
  // The value of a missing cell, compared by single-precision equality (a
  // cell that is not a number is missing too), and given to missing
  // targets.
  float missing_value = -999.0f;
};

// A cell method planned for one source grid and one target grid. Read-only
// once planned: records may be remapped through it from several threads.
struct CellRemap {
  RemapMethod method = RemapMethod::conservative;
  ConservativeWeights conservative;
  NearestCells nearest;

  // Remaps an arranged record (as GlobalGridPlan::regrid takes it) onto
  // `target`, in the plan's order; GlobalGridPlan::put_back then brings it
  // into the caller's order.
  void regrid(const Array& source, Array& target,
              const CellOptions& options) const;
  // The same for the band of target rows from `first_row` on (in the
  // plan's order), each row getting the bits that regrid() gives it; the
  // columns then come into the caller's order by
  // GlobalGridPlan::put_back_columns.
  void regrid_rows(const Array& source, Array& target, int first_row,
                   const CellOptions& options) const;
  // The three steps on a stored record held in memory, as
  // GlobalGridPlan::regrid_stored.
  void regrid_stored(const GlobalGridPlan& plan, const float* stored,
                     float* out, const CellOptions& options) const;
};

// Plans `remap` for `method` (conservative or nearest) on `plan`:
// `stored_lon` and `target_lon` are the source and target longitudes as
// given to plan_global_grid(), and the bounds those read beside them (empty
// where there are none). Returns nullptr, or the refusal of the bounds
// (cell_edges.h).
const char* plan_cell_remap(const GlobalGridPlan& plan, RemapMethod method,
                            const std::vector<float>& stored_lon,
                            const GridBounds& source_bounds,
                            const std::vector<float>& target_lon,
                            const GridBounds& target_bounds, CellRemap& remap);

// Whether a minimum coverage F is one that the conservative method takes:
// 0 < F <= 1.
bool valid_min_coverage(double f);

#endif  // MONTHGRID_GRID_CELL_REMAP_H
