// Reading a record of meshfit's source grid through the plan of the grid
// library.
// Stands on: the grid library, the ending layer, the file code, the netCDF
// legacy C++ interface.
#include "tools/meshfit/source_layout.h"

#include <algorithm>

#include "ending/ending.h"
#include "grid/array.h"
#include "grid/global_grid.h"
#include "gridfile/data_var.h"

bool read_source_record(gridfile::DataVar& var, long record,
                        const GlobalGridPlan& plan,
                        std::vector<float>& stored_row, Array& grid) {
  const bool seam = plan.stored_nlon != grid.nx;
  if (seam) stored_row.resize(static_cast<std::size_t>(plan.stored_nlon));
  for (int j = 0; j < grid.ny; ++j) {
    if (!seam) {
      if (!gridfile::read_cells(var, record, j, grid.nx, grid.rows[j]))
        return false;
    } else {
      float* stored = stored_row.data();
      if (!gridfile::read_cells(var, record, j, plan.stored_nlon, stored))
        return false;
      std::copy(stored, stored + grid.nx, grid.rows[j]);
    }
  }
  plan.arrange_source(grid);
  return true;
}
