// Writing a record of meshfit's target grid by a cell method, a band of
// rows at a time.
// Stands on: the grid library, the file code.
#include "tools/meshfit/cell_rows.h"

#include <algorithm>
#include <cstddef>

#include "grid/array.h"
#include "grid/cell_remap.h"
#include "grid/global_grid.h"
#include "gridfile/gridfile.h"
#include "tools/meshfit/target_rows.h"

bool write_cell_record(NcVar* out, long record, const GlobalGridPlan& plan,
                       const Array& source, const CellRemap& remap,
                       const CellOptions& options) {
  const int nlon = plan.target_nlon();
  const int nlat = plan.target_nlat();
  const int band_rows = static_cast<int>(
      std::min<long>(nlat, std::max<long>(1, BAND_CELLS / std::max(nlon, 1))));
  for (int first = 0; first < nlat; first += band_rows) {
    Array band(nlon, std::min(band_rows, nlat - first), 0.0f);
    remap.regrid_rows(source, band, first, options);
    plan.put_back_columns(band);
    for (int m = 0; m < band.ny; ++m) {
      const long row = plan.target_row[static_cast<std::size_t>(first + m)];
      if (!gridfile::write_row(out, record, row, nlon, band.rows[m]))
        return false;
    }
  }
  return true;
}
