// The planning of meshfit's cell methods (--method=conservative|nearest) on
// the input's cells.
// Stands on: the grid library.
#ifndef MONTHGRID_TOOLS_MESHFIT_CELL_METHOD_H
#define MONTHGRID_TOOLS_MESHFIT_CELL_METHOD_H

#include <vector>

#include "grid/cell_remap.h"
#include "tools/meshfit/options.h"

class NcFile;
struct GlobalGridPlan;
namespace gridfile {
struct InputGrid;
}

// What the cell methods of a run share: the choice, the planned cells and
// the options of every record.
struct CellMethod {
  MethodChoice choice;
  CellRemap remap;
  CellOptions options;
};

// For a cell method: plans `cells` on the source cells of `plan` (from the
// CF bounds of the input `in`, opened from `path`, where it has them) and
// on the cells of the target longitudes `target_lon`, which carry no
// bounds. Ends the run with status 1 and the refusal of the bounds. Does
// nothing for bilinear.
void plan_cell_method(const NcFile& in, const gridfile::InputGrid& grid,
                      const char* path, const std::vector<float>& stored_lon,
                      const std::vector<float>& target_lon,
                      const GlobalGridPlan& plan, CellMethod& cells);

#endif  // MONTHGRID_TOOLS_MESHFIT_CELL_METHOD_H
