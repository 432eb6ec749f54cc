// The cell methods on a planned global grid.
// Stands on: the C++ standard library.
#include "grid/cell_remap.h"

#include <algorithm>
#include <cstring>

#include "grid/array.h"
#include "grid/global_grid.h"

// Plans one of the two cell methods and sends records through it. plan_cell_remap() derives the
// cells and fills only the weights of the chosen method; later calls branch on the method stored
// then, so a CellRemap has to be planned before it takes a record. regrid() is the band version
// started at row 0, and regrid_stored() wraps it in the plan's reordering of source and result.
const char REMAP_METHOD_REFUSAL[] =
    "Method should be one of bilinear, conservative or nearest";
const char MIN_COVERAGE_REFUSAL[] =
    "Minimum coverage should be a number above 0 and at most 1";

bool find_remap_method(const char* name, RemapMethod& method) {
  // k becomes the enum value, so the names must stand in enum order: "nearest" is met at k = 2,
  // the value of RemapMethod::nearest.
  int k = 0;
  for (const char* known : REMAP_METHOD_NAMES) {
    if (std::strcmp(name, known) == 0) {
      method = static_cast<RemapMethod>(k);
      return true;
    }
    ++k;
  }
  return false;
}

// NaN fails both comparisons and is refused. So is 0, which CellOptions holds as its default for
// no minimum.
bool valid_min_coverage(double f) { return f > 0.0 && f <= 1.0; }

const char* plan_cell_remap(const GlobalGridPlan& plan, RemapMethod method,
                            const std::vector<float>& stored_lon,
                            const GridBounds& source_bounds,
                            const std::vector<float>& target_lon,
                            const GridBounds& target_bounds, CellRemap& remap) {
  remap.method = method;
  GridCells source;
  // After a refusal remap.method is already set but its weights are not planned, so remap must not
  // be used.
  if (const char* fault =
          plan_source_cells(plan, stored_lon, source_bounds, source))
    return fault;
  // This method looks up target points, not cells, so target_bounds is neither used nor checked
  // here.
  if (method == RemapMethod::nearest) {
    plan_nearest_cells(source, plan.target_lon, plan.target_lat, remap.nearest);
    return nullptr;
  }
  GridCells target;
  if (const char* fault =
          plan_target_cells(plan, target_lon, target_bounds, target))
    return fault;
  plan_conservative(source, target, remap.conservative);
  return nullptr;
}

void CellRemap::regrid(const Array& source, Array& target,
                       const CellOptions& options) const {
  regrid_rows(source, target, 0, options);
}

void CellRemap::regrid_rows(const Array& source, Array& target, int first_row,
                            const CellOptions& options) const {
  if (method == RemapMethod::nearest)
    nearest.regrid_rows(source, target, first_row, options.missing_value);
  else
    conservative.regrid_rows(source, target, first_row, options.missing_value,
                             options.min_coverage);
}

void CellRemap::regrid_stored(const GlobalGridPlan& plan, const float* stored,
                              float* out, const CellOptions& options) const {
  Array source(plan.nlon(), plan.nlat(), 0.0f);
  plan.take_source(stored, source);
  Array target(plan.target_nlon(), plan.target_nlat(), 0.0f);
  regrid(source, target, options);
  plan.put_back(target);
  std::copy(target.data, target.data + target.size, out);
}
