// The planning of meshfit's cell methods on the input's cells.
// Stands on: the grid library, the ending layer, the file code, the netCDF
// legacy C++ interface.
#include "tools/meshfit/cell_method.h"

#include <netcdfcpp.h>

#include "ending/ending.h"
#include "grid/global_grid.h"
#include "gridfile/bounds.h"
#include "gridfile/gridfile.h"
#include "gridfile/lookup.h"

void plan_cell_method(const NcFile& in, const gridfile::InputGrid& grid,
                      const char* path, const std::vector<float>& stored_lon,
                      const std::vector<float>& target_lon,
                      const GlobalGridPlan& plan, CellMethod& cells) {
  if (cells.choice.method == RemapMethod::bilinear) return;
  GridBounds bounds;
  // The bounds of the coordinate variables as they are named.
  bounds.lon =
      gridfile::read_bounds(in, grid.lon, grid.lon->name(), grid.nlon, path);
  bounds.lat =
      gridfile::read_bounds(in, grid.lat, grid.lat->name(), grid.nlat, path);
  cells.options.min_coverage = cells.choice.min_coverage;
  cells.options.missing_value = gridfile::MISSING;
  if (const char* fault = plan_cell_remap(plan, cells.choice.method, stored_lon,
                                          bounds, target_lon, {}, cells.remap))
    ending::fail(fault);
}
