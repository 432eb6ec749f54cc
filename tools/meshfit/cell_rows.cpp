// Writing a record of meshfit's target grid by a cell method, a band of
// rows at a time.
// Stands on: the grid library.
#include "tools/meshfit/cell_rows.h"

#include "grid/array.h"
#include "grid/cell_remap.h"
#include "grid/global_grid.h"
#include "tools/meshfit/band_rows.h"

bool write_cell_record(NcVar* out, long record, const GlobalGridPlan& plan,
                       const Array& source, const CellRemap& remap,
                       const CellOptions& options) {
  return write_in_bands(out, record, plan, [&](Array& band, int first) {
    remap.regrid_rows(source, band, first, options);
  });
}
